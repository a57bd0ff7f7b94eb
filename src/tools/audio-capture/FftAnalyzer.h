// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The spectrum the music lighting is drawn from: the magnitudes of the latest stretch of sound,
// one value per frequency bin, on a loudness scale that the program's band levels and level
// display expect.

namespace tavro::tools {

// A spectrum block as the program takes it: 500 signed 32-bit little-endian values.
inline constexpr size_t kSpectrumValues = 500;
inline constexpr uint64_t kSpectrumDwData = 1;
// The audio parameters describing the blocks that follow, six signed 32-bit values: sample
// rate, FFT size, samples per block, values per block, top value, floor in dB.
inline constexpr size_t kAudioParamValues = 6;
inline constexpr uint64_t kAudioParamsDwData = 2;

using SpectrumBlock = std::array<int32_t, kSpectrumValues>;

// Keeps the latest kFftSize mono samples and turns them into a spectrum block: a Hann window,
// a real FFT, and per bin the level above a floor of kFloorDb relative to a full-scale sine,
// scaled so that the floor is 0 and full scale is kMaxValue. Value i is bin i, that is
// i x sample rate / kFftSize Hz; bins above value 499 are not sent. Bins are linear because
// the keyboard's 25 bands read the first 125 values: up to about 6 kHz, where the beat and
// most of the melody change.
class SpectrumAnalyzer {
  public:
    static constexpr size_t kFftSize = 1024;
    // A level of 8192 fills the height of the program's level display.
    static constexpr int32_t kMaxValue = 8192;
    static constexpr double kFloorDb = -72.0;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // Adds samples (nominally -1..1; louder ones are taken as they are). Only the latest
    // kFftSize count; at the start the window is silence.
    void Push(std::span<const float> samples);
    // The spectrum of the window now: every value within 0..kMaxValue, all 0 for silence.
    SpectrumBlock Compute();
    // Back to silence.
    void Reset();

  private:
    struct Fft;
    std::unique_ptr<Fft> fft_;
    std::vector<float> history_;  // ring of the latest kFftSize samples
    size_t next_ = 0;             // where the next sample goes (also the oldest one)
    std::vector<float> window_;   // the Hann window
};

// The sensitivity of three ranges of the spectrum, in percent: the bass (below 250 Hz), the
// middle (to 2 kHz) and the treble. 100 leaves a range as it is, 0 silences it; the values
// stay within 0..kMaxValue.
inline constexpr int kBassTopHz = 250, kMiddleTopHz = 2000;
inline constexpr int kSensitivityMax = 200;
void ApplySensitivity(SpectrumBlock& block, const std::array<int, 3>& percent, int sampleRate);

// The bytes of a spectrum block or of the audio parameters on the wire.
std::string EncodeValues(std::span<const int32_t> values);

}  // namespace tavro::tools
