// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/keys/KeyTables.h"
#include "core/lighting/LightRecord.h"
#include "core/lighting/LightState.h"
#include "core/profiles/ProfileRecords.h"
#include "core/protocol/CommandSet.h"
#include "core/protocol/RecordLayout.h"

// The mouse's and the mouse pad's data blocks: the mouse's key table and key slots, its 71-byte
// profile record, the scale between DPI slider positions and DPI, and the light part both kinds'
// profile records share. Pure functions: the models feed them what they read and send what they
// build.

namespace tavro {

inline constexpr size_t kMouseRecordSize = 71;
inline constexpr uint32_t kMouseRecordStride = mouse_record::kStride;
inline constexpr size_t kMouseKeyTableMax = 512;  // the key table buffer
inline constexpr int kMouseMaxSlots = 170;        // slots that fit the buffer (3 bytes each)
inline constexpr uint8_t kMouseNoSlot = 170;      // a key position without a slot
inline constexpr int kDpiStages = 5;              // stages the record and the page hold
inline constexpr int kPollingRates = 5;           // polling-rate options 0-4
inline constexpr int kMouseCustomModeBase = 12;   // modes from here on: the user's effects
inline constexpr uint16_t kTwoRateSensor = 0x3325;

inline constexpr size_t kPadRecordSize = 21;
inline constexpr uint32_t kPadRecordStride = pad_record::kStride;
inline constexpr uint32_t kPadReadBackStride = pad_record::kReadBackStride;
inline constexpr size_t kPadReadBackSize = 42;

using MouseRecord = std::array<uint8_t, kMouseRecordSize>;
using PadRecord = std::array<uint8_t, kPadRecordSize>;

// Key position -> slot of the mouse's key table: the first of the `slotCount` slots (at most
// kMouseMaxSlots) holding the position's default code (MouseKeyCodes), kMouseNoSlot when none
// does. `table` holds 3 bytes per slot.
std::array<uint8_t, kMouseKeyCount> BuildMouseKeySlots(const uint8_t* table, int slotCount);

// The firmware code of a light mode index (the "value" list of the default light document); an
// index outside the list is sent as it is.
uint8_t ModeCodeOf(int modeIndex, const std::vector<int>& modeCodes);

// The 71-byte record of a download, built from zero: the light settings (a custom effect, mode
// 12 and above, is sent as the first mode's code), the polling rate (bits 16-23 of `words[2]`),
// the active stage, the first five DPI stages (zeros for stages the profile does not have),
// byte 59, the screen size and the first selected correction preset.
struct MouseRecordInput {
    LightRecord light;
    std::vector<int> modeCodes;
    std::vector<DpiStage> stages;
    int activeStage = 0;
    MouseSystemWords words{};
    std::vector<CorrectPreset> presets;
    uint8_t byte0 = 0;
    uint8_t byte59 = 1;
    uint16_t width = 0;
    uint16_t height = 0;
};
MouseRecord EncodeMouseRecord(const MouseRecordInput& input);

// The light part of the mouse's and the pad's profile records, bytes 1-8 (mode index,
// brightness, speed 0-4, direction, multicolour, red, green, blue), as the light state keeps it.
DeviceLight RecordLight(const uint8_t* record);
void PutRecordLight(uint8_t* record, const DeviceLight& light);
// The device counts the speed the other way round (4 - speed); a byte above 4 counts as 4.
constexpr uint8_t FlipSpeed(uint8_t speed) {
    return static_cast<uint8_t>(4 - (speed > 4 ? 4 : speed));
}

// The pad's record as sent: the mode index becomes its code and the speed is flipped.
PadRecord EncodePadRecord(const PadRecord& record, const std::vector<int>& modeCodes);

// DPI slider positions and DPI. With the two-rate sensor (0x3325) positions above 48 add 200
// DPI each; otherwise every position adds `step`.
struct DpiScale {
    uint16_t sensor = 0;       // information block bytes 9-10
    uint8_t step = 0;          // byte 11: DPI per slider position
    uint16_t maxPosition = 0;  // bytes 12-13: the slider's highest position
    uint16_t base = 0;         // bytes 14-15: DPI at position 0

    static DpiScale FromInfo(const std::array<uint8_t, kDeviceInfoSize>& info);
    // The DPI shown for a slider position.
    int DpiOf(int position) const;
    // The slider position of a typed DPI value: at least position 0, at most the highest
    // position, rounded down, and the position whose DPI it is when there is one. A scale without
    // a step has only position 0.
    int PositionOf(int dpi) const;
    // The ranges of the stage sliders and DPI edits: the edit goes up to the DPI of the
    // highest position (with the two-rate sensor more than `maxPosition` x `step`).
    int SliderMax() const { return maxPosition; }
    int EditMin() const { return base; }
    int EditMax() const { return DpiOf(maxPosition); }
};

// The pointer settings the mouse's profile keeps in its system words: the pointer speed and
// double-click time in word 0, pointer precision and scrolling by pages in word 1, the lines a
// wheel step scrolls in word 2 (whose high half is the polling rate).
enum class PointerSetting { Speed, Precision, ScrollPage, WheelLines, DoubleClick };
inline constexpr PointerSetting kPointerSettings[] = {
    PointerSetting::Speed, PointerSetting::Precision, PointerSetting::ScrollPage,
    PointerSetting::WheelLines, PointerSetting::DoubleClick};
struct PointerRange {
    int min = 0, max = 0;
};
// The values each setting takes: speed 1-20, precision and scroll page 0-1 (off, on), wheel
// lines 1-100, double-click time 200-900 ms.
PointerRange RangeOf(PointerSetting setting);
// The command-line name of a setting ("speed", "precision", "scroll-page", "wheel-lines",
// "double-click").
const char* NameOf(PointerSetting setting);
int PointerValue(const MouseSystemWords& words, PointerSetting setting);
// The words with one setting replaced (the value is stored as given: check it with RangeOf).
MouseSystemWords WithPointerValue(MouseSystemWords words, PointerSetting setting, int value);

}  // namespace tavro
