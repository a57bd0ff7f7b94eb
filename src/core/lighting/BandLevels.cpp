// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/BandLevels.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/lighting/MusicEffects.h"

namespace tavro {

void LightStateAudioSink::FeedAudioLevels(const int32_t* levels, size_t count) {
    // Hands the levels to the MusicEffects function along with the light state this sink holds.
    tavro::FeedAudioLevels(state_, levels, count);
}

namespace {
int32_t Saturate(int64_t v) {
    // Clamps to the int32 range.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

template <size_t N>
void BandLevels::Update(int32_t (&levels)[N]) {
    // The fifth value of each group of five is not used.
    for (size_t b = 0; b < N; ++b) {
        // Band b sums the absolute changes of values 5b to 5b+3.
        const int64_t sum = diff_[5 * b] + diff_[5 * b + 1] + diff_[5 * b + 2] + diff_[5 * b + 3];
        // Each new level is a quarter of the old level plus the sum: old 8 with sum 40 gives (8 +
        // 40) / 4 = 12. Division truncates.
        levels[b] = Saturate((levels[b] + sum) / 4);
    }
    // Levels land at the start of out_; the rest stays as it is.
    std::copy_n(levels, N, out_);
}

void BandLevels::ProcessSpectrum(std::span<const uint8_t> block,
                                 std::span<const uint16_t> slotKinds, AudioLevelSink* keyboard,
                                 AudioLevelSink* mouse) {
    if (block.empty()) return;
    // memcpy copies bytes, so at most 2000 bytes fill the 500 values. A short block leaves the
    // tail from earlier blocks.
    std::memcpy(spectrum_, block.data(), std::min(block.size(), sizeof spectrum_));
    // Both counters advance on every block, whatever the slot list holds.
    ++keyboardBlocks_;
    ++mouseBlocks_;
    for (size_t i = 0; i < kSpectrumValues; ++i) {
        // Absolute change from the previous block, taken before previous_ is overwritten.
        const int64_t d = int64_t(spectrum_[i]) - previous_[i];
        diff_[i] = d < 0 ? -d : d;
    }
    std::memcpy(previous_, spectrum_, sizeof previous_);
    std::memset(out_, 0, sizeof out_);

    // Each matching slot updates its kind again, so two keyboard slots smooth twice per block.
    // Only the first of them feeds, because the counter is reset right after.
    for (uint16_t kind : slotKinds) {
        if (kind == 1 || kind == 9) {
            Update(keyboard_);
            if (keyboardBlocks_ > 2) {
                if (keyboard) keyboard->FeedAudioLevels(out_, kSpectrumValues);
                keyboardBlocks_ = 0;
            }
        } else if (kind == 2 || kind == 6) {
            Update(mouse_);
            if (mouseBlocks_ > 2) {
                // The mouse reads from the second value on, so its count is one less.
                if (mouse) mouse->FeedAudioLevels(out_ + 1, kSpectrumValues - 1);
                mouseBlocks_ = 0;
            }
        }
    }
}

}  // namespace tavro
