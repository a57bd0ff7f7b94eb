// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/KeyboardData.h"

#include <algorithm>
#include <cstring>

#include "core/devices/KeyAssignments.h"
#include "core/keys/AssignmentCode.h"
#include "core/protocol/RecordLayout.h"

namespace tavro {

namespace {

// Keys whose slots and lights the firmware fixes, whatever its table says.
constexpr int kFixedKeys[4] = {109, 110, 111, 112};
// Paired by index with kFixedKeys: key 109 gets slot 95, key 110 gets slot 98, and so on.
constexpr uint8_t kFixedSlots[4] = {95, 98, 96, 97};
constexpr int kEscPosition = 0;
constexpr uint8_t kEscLight = 17;

// The slot is not bounds-checked: callers must pass a slot below kKeyboardSlots so the three bytes
// stay inside the table.
void PutEntry(KeyTable& table, uint8_t slot, const KeyListEntry& e) {
    table[3 * size_t(slot)] = e.Type;
    table[3 * size_t(slot) + 1] = e.High;
    table[3 * size_t(slot) + 2] = e.Low;
}

}  // namespace

// `lightMap` is read only at slots below kKeyboardSlots, so it must hold at least 114 bytes. A key
// whose default code matches no slot keeps kNoSlot in both maps unless it is one of the fixed
// keys.
KeyMaps BuildKeyMaps(const KeyTable& keyTable, const uint8_t* lightMap) {
    KeyMaps maps;
    for (int k = 0; k < kKeyboardKeyCount; ++k) {
        const AssignmentCode& code = DefaultKeyCodes[k];
        // Stops at the first matching slot, so when two slots hold the same code the lower one
        // wins.
        for (int s = 0; s < kKeyboardSlots; ++s) {
            const uint8_t* slot = &keyTable[3 * size_t(s)];
            if (slot[0] == code.type && slot[1] == code.high && slot[2] == code.low) {
                maps.slot[size_t(k)] = uint8_t(s);
                break;
            }
        }
    }
    // The fixed keys are set after the search so they override whatever the table matched.
    for (int i = 0; i < 4; ++i)
        maps.slot[size_t(kFixedKeys[i])] = kFixedSlots[i];
    for (int k = 0; k < kKeyboardKeyCount; ++k) {
        const uint8_t s = maps.slot[size_t(k)];
        // The light position is looked up through the key's slot, so a key without a slot also
        // gets no light here.
        if (s != kNoSlot && s < kKeyboardSlots) maps.led[size_t(k)] = lightMap[s];
    }
    // Esc and the fixed keys are overridden after the lookup. The fixed keys' light positions are
    // their slot numbers.
    maps.led[kEscPosition] = kEscLight;
    for (int i = 0; i < 4; ++i)
        maps.led[size_t(kFixedKeys[i])] = kFixedSlots[i];
    return maps;
}

std::vector<int> UsedMacros(const KeyMaps& maps, const std::vector<KeyListEntry>& keys,
                            size_t macroCount) {
    // Only the first kKeyboardDownloadKeys positions of the slot map take part, matching what
    // BuildKeyTable writes.
    return UsedMacroList(std::span(maps.slot).first(kKeyboardDownloadKeys), kNoSlot, keys,
                         macroCount);
}

KeyTable BuildKeyTable(const KeyTable& deviceTable, const KeyMaps& maps,
                       std::vector<KeyListEntry> keys, size_t macroCount) {
    // Starting from the keyboard's own table keeps the content of every slot no key position maps
    // to.
    KeyTable table = deviceTable;
    FillKeyTable(table, std::span(maps.slot).first(kKeyboardDownloadKeys), kNoSlot, kKeyboardSlots,
                 std::move(keys), macroCount);
    return table;
}

KeyTable BuildFnKeyTable(const KeyTable& templateTable, const KeyMaps& maps,
                         const std::vector<KeyListEntry>& keys) {
    KeyTable table = templateTable;
    // Unlike BuildKeyTable, macro entries are not renumbered or reset here, and all
    // kKeyboardKeyCount positions are used.
    for (size_t k = 0; k < keys.size() && k < size_t(kKeyboardKeyCount); ++k) {
        const uint8_t s = maps.slot[k];
        if (s != kNoSlot && s < kKeyboardSlots) PutEntry(table, s, keys[k]);
    }
    return table;
}

int SleepMinutesOfOption(int option) {
    // The last option, 0xFFFF, stands for "never".
    static constexpr int kMinutes[kSleepOptions] = {1, 3, 5, 30, 0xFFFF};
    return option >= 0 && option < kSleepOptions ? kMinutes[option] : -1;
}

int SleepOptionOfMinutes(int minutes) {
    // The last option is excluded from the search so that any unmatched value falls through to
    // "never". Example: 30 gives 3, while 10 or 0xFFFF give 4.
    for (int option = 0; option < kSleepOptions - 1; ++option)
        if (SleepMinutesOfOption(option) == minutes) return option;
    return kSleepOptions - 1;  // anything else is "never"
}

KeyboardSystemWords KeyboardSettings::ToWords() const {
    // Two 16-bit fields per word, the first in the low half. Example: Repeat 3 and RepeatDelay 2
    // give 0x00020003. Sleep fills word 3 alone.
    return {uint32_t(Repeat) | uint32_t(RepeatDelay) << 16,
            uint32_t(Key6Flag) | uint32_t(PollingRate) << 16,
            uint32_t(WFlag) | uint32_t(WinFlag) << 16, Sleep};
}

KeyboardSettings KeyboardSettings::FromWords(const KeyboardSystemWords& w) {
    KeyboardSettings s;
    s.Repeat = uint16_t(w[0]);
    s.RepeatDelay = uint16_t(w[0] >> 16);
    s.Key6Flag = uint16_t(w[1]);
    s.PollingRate = uint16_t(w[1] >> 16);
    s.WFlag = uint16_t(w[2]);
    s.WinFlag = uint16_t(w[2] >> 16);
    // The upper half of word 3 is dropped, which is the inverse of ToWords leaving it zero.
    s.Sleep = uint16_t(w[3]);
    return s;
}

int PollingRateOption(int index) {
    // Example: 2 stays 2, while -1 or 4 give 0.
    return index >= 0 && index < kPollingRateOptions ? index : 0;
}

int RepeatDelayOption(int index) {
    return index >= 0 && index < kRepeatDelayOptions ? index : 0;
}

int RepeatDelayMs(int option) {
    // Example: option 2 gives 750, and option 7 is clamped to 3 and gives 1000.
    return std::clamp(option, 0, kRepeatDelayOptions - 1) * 250 + 250;
}

std::string RepeatDelayText(const std::string& translatedLabel, int option) {
    return translatedLabel + std::to_string(RepeatDelayMs(option)) + "ms";
}

uint8_t LightModeCode(int modeIndex, const std::vector<int>& modeCodes) {
    // An out-of-range index is truncated to a byte, so -1 is sent as 0xFF.
    if (modeIndex < 0 || size_t(modeIndex) >= modeCodes.size()) return uint8_t(modeIndex);
    const int code = modeCodes[size_t(modeIndex)];
    // Both PC-driven modes share one firmware code, so LightModeIndex maps 0xFE back only if the
    // list itself holds 0xFE.
    if (code == kPcDrivenModeMusic || code == kPcDrivenModeScreen) return kPcDrivenModeCode;
    return uint8_t(code);
}

uint8_t LightModeIndex(uint8_t code, const std::vector<int>& modeCodes) {
    for (size_t i = 0; i < modeCodes.size(); ++i)
        if (modeCodes[i] == code) return uint8_t(i);
    return code;
}

KeyboardRecord EncodeKeyboardRecord(const KeyboardRecord& kept, uint8_t byte0,
                                    const LightRecord& light, const KeyboardSettings& settings,
                                    const std::vector<int>& modeCodes) {
    // Copying `kept` keeps every byte not assigned below as it was last read.
    KeyboardRecord r = kept;
    using namespace keyboard_record;
    r[profile_record::kByte0] = byte0;
    r[profile_record::kLightMode] = LightModeCode(light.SelectItem, modeCodes);
    r[profile_record::kBrightness] = light.Light;
    // The speed scale is inverted and capped: profile speed 0 gives 4, 1 gives 3, and 4 or more
    // gives 0.
    r[profile_record::kSpeed] = uint8_t(4 - std::min<int>(light.Speed, 4));
    r[profile_record::kDirection] = light.Fx;
    r[profile_record::kMultiColour] = light.MultiColor;
    r[profile_record::kRed] = light.Red;
    r[profile_record::kGreen] = light.Green;
    r[profile_record::kBlue] = light.Blue;
    const int minutes = SleepMinutesOfOption(settings.Sleep);
    // An invalid sleep option leaves the kept bytes unchanged. Otherwise minutes are stored low
    // byte first, for example 30 as 0x1E, 0x00 and 0xFFFF as 0xFF, 0xFF.
    if (minutes >= 0) {
        r[kSleepMinutes] = uint8_t(minutes);
        r[kSleepMinutes + 1] = uint8_t(minutes >> 8);
    }
    r[kCleared] = 0;
    r[kZoneMode] = light.ZZCCLedMode;
    r[kWFlag] = uint8_t(settings.WFlag);
    r[kKey6Flag] = uint8_t(settings.Key6Flag);
    r[kWinFlag] = uint8_t(settings.WinFlag);
    r[kPollingRate] = uint8_t(settings.PollingRate);
    r[kCustomGroup] = light.CustomGroup;
    return r;
}

LightFrame BuildLightFrame(std::span<const LightColor> colors, const KeyMaps& maps) {
    LightFrame frame{};
    // Colours past the key count are ignored, and the frame starts zeroed, so unmapped positions
    // stay dark.
    for (size_t i = 0; i < colors.size() && i < size_t(kKeyboardKeyCount); ++i) {
        const uint8_t p = maps.led[i];
        // The light map comes from the keyboard: a position past the frame is not written.
        if (p == kNoSlot || p >= kKeyboardSlots) continue;
        const LightColor& c = colors[i];
        // Example: red 200 with alpha 128 gives 200*128>>8 = 100. Alpha 255 gives 199, not 200.
        frame[3 * size_t(p)] = uint8_t(c.r * c.a >> 8);
        frame[3 * size_t(p) + 1] = uint8_t(c.g * c.a >> 8);
        frame[3 * size_t(p) + 2] = uint8_t(c.b * c.a >> 8);
    }
    return frame;
}

std::vector<LightColor> ToLightColors(const std::vector<CustomColor>& colors) {
    std::vector<LightColor> out;
    out.reserve(colors.size());
    for (const CustomColor& c : colors)
        out.push_back({c.Red, c.Green, c.Blue, c.Alpha});
    return out;
}

std::vector<CustomColor> ToCustomColors(std::span<const LightColor> colors) {
    std::vector<CustomColor> out;
    out.reserve(colors.size());
    for (const LightColor& c : colors)
        out.push_back({c.r, c.g, c.b, c.a});
    return out;
}

void SetSwatchNibble(SwatchTable& table, int position, uint8_t value) {
    // Example: position 5 is the high nibble of byte 2. Only the low four bits of `value` are
    // kept.
    if (position < 0 || size_t(position) >= 2 * table.size()) return;
    uint8_t& byte = table[size_t(position) / 2];
    if (position % 2 == 0)
        byte = uint8_t((byte & 0xF0) | (value & 0x0F));
    else
        byte = uint8_t((byte & 0x0F) | (value & 0x0F) << 4);
}

uint8_t GetSwatchNibble(const SwatchTable& table, int position) {
    if (position < 0 || size_t(position) >= 2 * table.size()) return 0;
    const uint8_t byte = table[size_t(position) / 2];
    // Positions outside the table read as 0, the same as an empty swatch.
    return position % 2 == 0 ? byte & 0x0F : byte >> 4;
}

int FindSwatchOf(std::span<const std::array<uint8_t, 3>> swatches, uint8_t red, uint8_t green,
                 uint8_t blue) {
    for (size_t i = 0; i < swatches.size(); ++i)
        if (swatches[i] == std::array<uint8_t, 3>{red, green, blue}) return int(i);
    // A colour with no match returns 0, which cannot be told apart from a match on the first
    // swatch.
    return 0;
}

}  // namespace tavro
