// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/keys/KeyTables.h"
#include "core/lighting/LightRecord.h"
#include "core/lighting/LightState.h"
#include "core/profiles/ProfileRecords.h"
#include "core/protocol/RecordLayout.h"

// The keyboard's data blocks and the mappings between its key positions, the slots of its own
// key table and the positions of its light frame. Pure functions: the keyboard model feeds them
// what it read from the keyboard and the profile and sends what they build.

namespace tavro {

inline constexpr int kKeyboardSlots = 114;       // slots of the keyboard's key table
inline constexpr size_t kKeyTableBytes = 342;    // 114 slots x 3 bytes
inline constexpr size_t kLightFrameBytes = 342;  // 114 positions x red, green, blue
inline constexpr size_t kSwatchTableBytes = 64;  // 128 positions x 4 bits
inline constexpr size_t kKeyboardRecordSize = keyboard_record::kStride;  // one profile record
inline constexpr int kKeyboardDownloadKeys = 126;  // key positions a key table carries
inline constexpr uint8_t kNoSlot = 255;            // key position without slot or light
inline constexpr int kPcDrivenModeMusic = 29;      // modes whose colours the PC streams
inline constexpr int kPcDrivenModeScreen = 30;
inline constexpr uint8_t kPcDrivenModeCode = 0xFE;  // what the keyboard is told for them
inline constexpr int kPerKeyColourMode = 19;
inline constexpr int kRainMode = 24;
inline constexpr int kCustomGroups = 8;  // the keyboard's tables of per-key colours

using KeyTable = std::array<uint8_t, kKeyTableBytes>;
using KeyboardRecord = std::array<uint8_t, kKeyboardRecordSize>;
using LightFrame = std::array<uint8_t, kLightFrameBytes>;
using SwatchTable = std::array<uint8_t, kSwatchTableBytes>;

// Key position -> key-table slot, and key position -> light-frame position (kNoSlot: none).
struct KeyMaps {
    std::array<uint8_t, kKeyboardKeyCount> slot;
    std::array<uint8_t, kKeyboardKeyCount> led;
    KeyMaps() {
        slot.fill(kNoSlot);
        led.fill(kNoSlot);
    }
};

// Finds every key position's slot by its default code in the keyboard's own key table (the
// first slot holding it), and its light through the light map. Right Alt, menu, right Ctrl and
// Fn (positions 109-112) always get slots 95, 98, 96 and 97, and Esc light position 17.
KeyMaps BuildKeyMaps(const KeyTable& keyTable, const uint8_t* lightMap /* 114 bytes */);

// The macros the key list refers to, once each in order of first use along key positions
// 0-125 that have a slot; indexes not below `macroCount` (macros that vanished) are left out.
std::vector<int> UsedMacros(const KeyMaps& maps, const std::vector<KeyListEntry>& keys,
                            size_t macroCount);

// The key table to download: the keyboard's own table with the slot of every key position 0-125
// that has one set to its assignment. A macro assignment refers to the macro's position in the
// macro block (UsedMacros order); one on a vanished macro is sent as the key's default.
KeyTable BuildKeyTable(const KeyTable& deviceTable, const KeyMaps& maps,
                       std::vector<KeyListEntry> keys, size_t macroCount);
// The second key layer: positions with a slot take their entry as it is.
KeyTable BuildFnKeyTable(const KeyTable& templateTable, const KeyMaps& maps,
                         const std::vector<KeyListEntry>& keys);

// Sleep time: option 0-4 <-> minutes 1, 3, 5, 30 and 0xFFFF (never).
inline constexpr int kSleepOptions = 5;
int SleepMinutesOfOption(int option);  // -1 for an option outside 0-4
int SleepOptionOfMinutes(int minutes);

// The keyboard's switches and rates as the profile's "SystemStages" holds them.
struct KeyboardSettings {
    uint16_t Repeat = 0;
    uint16_t RepeatDelay = 0;
    uint16_t Key6Flag = 0;
    uint16_t PollingRate = 0;
    uint16_t WFlag = 0;
    uint16_t WinFlag = 0;
    uint16_t Sleep = 0;

    KeyboardSystemWords ToWords() const;
    static KeyboardSettings FromWords(const KeyboardSystemWords& words);
    bool operator==(const KeyboardSettings&) const = default;
};

// Option groups of the settings page: an index outside the group selects its first option.
inline constexpr int kPollingRateOptions = 4;
inline constexpr int kRepeatDelayOptions = 4;
int PollingRateOption(int index);
int RepeatDelayOption(int index);
// 250, 500, 750 or 1000 ms (the option clamped to 0-3), and the label text: the translated
// "Repeat_Delay_Time" followed by the number and "ms".
int RepeatDelayMs(int option);
std::string RepeatDelayText(const std::string& translatedLabel, int option);

// The firmware code of a light mode index (the "value" list of the default light document),
// 0xFE for the PC-driven modes; an index outside the list is sent as it is.
uint8_t LightModeCode(int modeIndex, const std::vector<int>& modeCodes);
// The index of the first mode with this code; a code not in the list stays as it is.
uint8_t LightModeIndex(uint8_t code, const std::vector<int>& modeCodes);

// The 42-byte record of a download: `kept` (the record as last read) with the byte 0 value,
// the light settings and the switches filled in. Bytes the program does not own stay as read.
KeyboardRecord EncodeKeyboardRecord(const KeyboardRecord& kept, uint8_t byte0,
                                    const LightRecord& light, const KeyboardSettings& settings,
                                    const std::vector<int>& modeCodes);

// The light frame: every key with a light position gets its colour scaled by its alpha
// (value x alpha / 256); positions no key maps to are dark.
LightFrame BuildLightFrame(std::span<const LightColor> colors, const KeyMaps& maps);

// Per-key colours as the profile keeps them and as the light state shows them.
std::vector<LightColor> ToLightColors(const std::vector<CustomColor>& colors);
std::vector<CustomColor> ToCustomColors(std::span<const LightColor> colors);

// The swatch table holds one 4-bit swatch number per light position: the low nibble of byte
// p / 2 for even p, the high nibble for odd p. Positions outside the table are ignored.
void SetSwatchNibble(SwatchTable& table, int position, uint8_t value);
uint8_t GetSwatchNibble(const SwatchTable& table, int position);

// The keyboard's thirteen swatch colours (red, green, blue), which a swatch number n + 1 of the
// table shows; the lighting editor offers the same.
inline constexpr int kSwatchCount = 13;
inline constexpr std::array<std::array<uint8_t, 3>, kSwatchCount> kSwatchColours = {{
    {0xFF, 0x3B, 0x3B},
    {0xFF, 0x7A, 0x1A},
    {0xFF, 0xC8, 0x1A},
    {0x9B, 0xEA, 0x2E},
    {0x2E, 0xE6, 0x6B},
    {0x22, 0xD3, 0xEE},
    {0x1E, 0x9B, 0xFF},
    {0x3D, 0x5B, 0xFF},
    {0x7C, 0x4D, 0xFF},
    {0xC0, 0x4D, 0xFF},
    {0xFF, 0x3D, 0xC8},
    {0xFF, 0x8F, 0xB1},
    {0xFF, 0xFF, 0xFF},
}};
// The swatch of a colour among `swatches` (0-12), 0 also when none has it.
int FindSwatchOf(std::span<const std::array<uint8_t, 3>> swatches, uint8_t red, uint8_t green,
                 uint8_t blue);

}  // namespace tavro
