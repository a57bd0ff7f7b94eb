// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/audio-capture/FftAnalyzer.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace tavro::tools {

// Owns the kiss_fftr state and its buffers. bins holds the kFftSize / 2 + 1 = 513 complex outputs
// of a real FFT.
struct SpectrumAnalyzer::Fft {
    kiss_fftr_cfg config = kiss_fftr_alloc(int(kFftSize), 0, nullptr, nullptr);
    std::vector<kiss_fft_scalar> frame = std::vector<kiss_fft_scalar>(kFftSize);
    std::vector<kiss_fft_cpx> bins = std::vector<kiss_fft_cpx>(kFftSize / 2 + 1);
    ~Fft() { kiss_fftr_free(config); }
};

namespace {

// Each sent value needs a real bin: 500 ≤ 513.
static_assert(kSpectrumValues <= SpectrumAnalyzer::kFftSize / 2 + 1);

// Below this power a bin is silence (far under the floor), so that log10 never sees 0.
constexpr double kSilentPower = 1e-30;

}  // namespace

SpectrumAnalyzer::SpectrumAnalyzer()
    : fft_(std::make_unique<Fft>()), history_(kFftSize, 0.0f), window_(kFftSize) {
    // kiss_fftr_alloc returns null on failure.
    if (!fft_->config) throw std::bad_alloc();
    // The periodic Hann window: its sum is kFftSize / 2.
    for (size_t i = 0; i < kFftSize; ++i)
        window_[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / kFftSize));
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::Push(std::span<const float> samples) {
    // Only the latest kFftSize samples matter.
    if (samples.size() > kFftSize) samples = samples.last(kFftSize);
    for (float s : samples) {
        // A NaN or infinity becomes 0; otherwise it would spoil every bin for the next kFftSize
        // samples.
        history_[next_] = std::isfinite(s) ? s : 0.0f;
        next_ = (next_ + 1) % kFftSize;
    }
}

void SpectrumAnalyzer::Reset() {
    std::fill(history_.begin(), history_.end(), 0.0f);
    next_ = 0;
}

SpectrumBlock SpectrumAnalyzer::Compute() {
    for (size_t i = 0; i < kFftSize; ++i)
        fft_->frame[i] = history_[(next_ + i) % kFftSize] * window_[i];
    kiss_fftr(fft_->config, fft_->frame.data(), fft_->bins.data());

    // A full-scale sine in the middle of a bin gives |X| = kFftSize / 4 through the Hann
    // window: that is 0 dB.
    const double fullScale = double(kFftSize) / 4;
    const double reference = fullScale * fullScale;
    SpectrumBlock block{};
    for (size_t k = 0; k < kSpectrumValues; ++k) {
        const double re = fft_->bins[k].r, im = fft_->bins[k].i;
        // Power relative to a full-scale sine, so such a sine gives 1, that is 0 dB.
        const double power = (re * re + im * im) / reference;
        // Written as a negation so that NaN is also skipped; skipped bins stay 0 from the zeroed
        // block.
        if (!(power > kSilentPower)) continue;
        const double db = 10.0 * std::log10(power);
        // The floor maps to 0 and 0 dB to kMaxValue: -36 dB gives 36 / 72 × 8192 = 4096, and below
        // -72 dB is clamped to 0.
        const double scaled = (db - kFloorDb) / -kFloorDb * kMaxValue;
        block[k] = int32_t(std::lround(std::clamp(scaled, 0.0, double(kMaxValue))));
    }
    return block;
}

void ApplySensitivity(SpectrumBlock& block, const std::array<int, 3>& percent, int sampleRate) {
    if (sampleRate <= 0) return;
    for (size_t k = 0; k < kSpectrumValues; ++k) {
        // At 48000 Hz, bin 5 is 5 × 48000 / 1024 = 234 Hz (bass) and bin 6 is 281 Hz (middle).
        const int64_t hz = int64_t(k) * sampleRate / int64_t(SpectrumAnalyzer::kFftSize);
        const int range = hz < kBassTopHz ? 0 : hz < kMiddleTopHz ? 1 : 2;
        const int64_t scaled =
            int64_t(block[k]) * std::clamp(percent[size_t(range)], 0, kSensitivityMax) / 100;
        // Percent is clamped to 0..200 and the result capped at kMaxValue: 6000 at 200 % gives
        // 12000, sent as 8192.
        block[k] = int32_t(std::min<int64_t>(scaled, SpectrumAnalyzer::kMaxValue));
    }
}

std::string EncodeValues(std::span<const int32_t> values) {
    std::string bytes;
    bytes.reserve(values.size() * 4);
    for (int32_t v : values) {
        // Bytes go lowest first (little-endian) whatever the host order: 500 values make 2000
        // bytes.
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((u >> (8 * i)) & 0xFF));
    }
    return bytes;
}

}  // namespace tavro::tools
