// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/lighting/LightState.h"

// Band levels of the music lighting: each spectrum block from the audio capture helper becomes
// 25 keyboard and 10 mouse band levels, which feed the current keyboard and mouse.

namespace tavro {

// Receiver of band levels (a device's FeedAudioLevels).
class AudioLevelSink {
  public:
    virtual ~AudioLevelSink() = default;
    virtual void FeedAudioLevels(const int32_t* levels, size_t count) = 0;
};

// Feeds a keyboard's light state.
class LightStateAudioSink final : public AudioLevelSink {
  public:
    explicit LightStateAudioSink(LightState& state) : state_(state) {}
    void FeedAudioLevels(const int32_t* levels, size_t count) override;

  private:
    LightState& state_;
};

class BandLevels {
  public:
    static constexpr size_t kSpectrumValues = 500;
    static constexpr size_t kKeyboardBands = 25;
    static constexpr size_t kMouseBands = 10;

    // Processes one spectrum block (up to 500 signed 32-bit values; longer data is cut, a short
    // block overwrites only the start of the previous one; an empty block is ignored). For every
    // slot kind code of the slot list in order (1 and 9 keyboard, 2 and 6 mouse) the levels of
    // that device kind are updated; each kind is fed on every third block, right after its first
    // update. Either sink may be null: no device of that kind is current.
    void ProcessSpectrum(std::span<const uint8_t> block, std::span<const uint16_t> slotKinds,
                         AudioLevelSink* keyboard, AudioLevelSink* mouse);

    std::span<const int32_t, kKeyboardBands> KeyboardLevels() const { return keyboard_; }
    std::span<const int32_t, kMouseBands> MouseLevels() const { return mouse_; }

  private:
    template <size_t N>
    void Update(int32_t (&levels)[N]);

    int32_t spectrum_[kSpectrumValues] = {};
    int32_t previous_[kSpectrumValues] = {};
    int64_t diff_[kSpectrumValues] = {};
    int32_t out_[kSpectrumValues] = {};
    int32_t keyboard_[kKeyboardBands] = {};
    int32_t mouse_[kMouseBands] = {};
    int keyboardBlocks_ = 0;
    int mouseBlocks_ = 0;
};

}  // namespace tavro
