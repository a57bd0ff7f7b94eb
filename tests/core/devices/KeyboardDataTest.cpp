// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard's data blocks, built from plain tables.

#include <gtest/gtest.h>

#include "core/devices/KeyboardData.h"

using namespace tavro;

namespace {

// A key table holding the default code of key position slotKeys[s] in slot s (-1: 20 00 00).
KeyTable TableOf(const std::vector<int>& slotKeys) {
    // Each slot takes three bytes (type, high, low), so slot s starts at byte 3 x s; slots past
    // the given list are filled with 20 00 00.
    KeyTable t{};
    for (size_t s = 0; s < size_t(kKeyboardSlots); ++s) {
        const int k = s < slotKeys.size() ? slotKeys[s] : -1;
        const AssignmentCode c = k < 0 ? AssignmentCode{0x20, 0, 0} : DefaultKeyCodes[k];
        t[3 * s] = c.type, t[3 * s + 1] = c.high, t[3 * s + 2] = c.low;
    }
    return t;
}

// In this light map, slot s lights position s, so a key's light position equals its slot unless
// the key is a fixed one.
std::array<uint8_t, kKeyboardSlots> IdentityLights() {
    std::array<uint8_t, kKeyboardSlots> l{};
    for (int s = 0; s < kKeyboardSlots; ++s)
        l[size_t(s)] = uint8_t(s);
    return l;
}

// One entry per key position, with both of its codes set to that key's default code.
std::vector<KeyListEntry> DefaultKeys() {
    std::vector<KeyListEntry> keys;
    for (int k = 0; k < kKeyboardKeyCount; ++k)
        keys.push_back(KeyListEntry::Make(uint16_t(k), DefaultKeyCodes[k].Value(),
                                          DefaultKeyCodes[k].Value()));
    return keys;
}

}  // namespace

TEST(KeyboardData, KeyMapsFindSlotsByDefaultCodeWithTheFixedKeys) {
    // Slot 3 holds key 22, slot 7 key 0 (Esc); nothing holds key 23; slot 0 holds 20 00 00.
    std::vector<int> slots(kKeyboardSlots, 5);
    slots[0] = -1, slots[3] = 22, slots[7] = 0, slots[8] = 22;
    const auto lights = IdentityLights();
    const KeyMaps maps = BuildKeyMaps(TableOf(slots), lights.data());
    EXPECT_EQ(maps.slot[22], 3);  // the first slot holding the code
    EXPECT_EQ(maps.led[22], 3);
    EXPECT_EQ(maps.slot[23], kNoSlot);
    EXPECT_EQ(maps.led[23], kNoSlot);
    EXPECT_EQ(maps.slot[5], 1);
    EXPECT_EQ(maps.slot[0], 7);
    EXPECT_EQ(maps.led[0], 17);  // Esc always lights position 17
    // Keys coded 20 00 00 share its first slot; the right-hand modifiers are fixed.
    EXPECT_EQ(maps.slot[104], 0);
    EXPECT_EQ(maps.slot[169], 0);
    for (int i = 0; i < 4; ++i) {
        // Keys 109 to 112 always map to slots 95, 98, 96 and 97, whatever the table holds, and
        // their light positions equal those slots.
        EXPECT_EQ(maps.slot[size_t(109 + i)], (std::array<int, 4>{95, 98, 96, 97})[size_t(i)]);
        EXPECT_EQ(maps.led[size_t(109 + i)], maps.slot[size_t(109 + i)]);
    }
}

TEST(KeyboardData, KeyTableRemapsMacrosInKeyOrder) {
    std::vector<int> slots;
    for (int k = 0; k < kKeyboardSlots; ++k)
        slots.push_back(k);  // slot s holds key s
    const KeyTable device = TableOf(slots);
    const auto lights = IdentityLights();
    KeyMaps maps = BuildKeyMaps(device, lights.data());
    maps.slot[11] = kNoSlot;  // a key without slot is skipped

    std::vector<KeyListEntry> keys = DefaultKeys();
    keys[10].SetCode(PackAssignment(0x70, 7, 1));
    keys[11].SetCode(PackAssignment(0x70, 4, 1));
    keys[20].SetCode(PackAssignment(0x71, 2, 9));
    keys[30].SetCode(PackAssignment(0x70, 7, 3));
    keys[40].SetCode(PackAssignment(0x70, 8, 1));   // vanished macro
    keys[126].SetCode(PackAssignment(0x70, 2, 1));  // never downloaded

    // UsedMacros lists each macro index once, in key order: 7 from keys 10 and 30, then 2 from key
    // 20. Key 11 has no slot, and macro 8 is not below the count of 8.
    EXPECT_EQ(UsedMacros(maps, keys, 8), (std::vector<int>{7, 2}));
    const KeyTable t = BuildKeyTable(device, maps, keys, 8);
    auto at = [&](int slot) {
        return std::array<uint8_t, 3>{t[3 * size_t(slot)], t[3 * size_t(slot) + 1],
                                      t[3 * size_t(slot) + 2]};
    };
    // Macros are renumbered by their place in that list, so 7 becomes 0 and 2 becomes 1, while the
    // repeat byte (1, 9, 3) stays.
    EXPECT_EQ(at(10), (std::array<uint8_t, 3>{0x70, 0, 1}));
    EXPECT_EQ(at(20), (std::array<uint8_t, 3>{0x71, 1, 9}));
    EXPECT_EQ(at(30), (std::array<uint8_t, 3>{0x70, 0, 3}));
    // A macro past the count is replaced by the key's default code.
    const AssignmentCode d = DefaultKeyCodes[40];
    EXPECT_EQ(at(40), (std::array<uint8_t, 3>{d.type, d.high, d.low}));
    // Key 11 has no slot, so slot 11's bytes 33 to 35 stay as the device had them.
    EXPECT_EQ(at(11), (std::array<uint8_t, 3>{device[33], device[34], device[35]}));
    // An empty key list changes nothing.
    EXPECT_EQ(BuildKeyTable(device, maps, {}, 8), device);
}

TEST(KeyboardData, RecordEncodingAndTheOptionMappings) {
    KeyboardRecord kept;
    // Each kept byte is distinct (0xC0 + i), so a byte carried over can be told from one that was
    // written.
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = uint8_t(0xC0 + i);
    std::vector<int> codes;
    // The mode list is 0 to 30, so a mode's index and its code are the same.
    for (int i = 0; i < 31; ++i)
        codes.push_back(i);
    LightRecord light{};
    light.SelectItem = 29;
    light.Speed = 7;  // beyond the scale: counted as 4
    KeyboardSettings settings;
    settings.Sleep = 9;  // no such option: bytes 13-14 stay
    const KeyboardRecord r = EncodeKeyboardRecord(kept, 3, light, settings, codes);
    // Byte 0 takes the profile argument 3, and mode 29 goes out as 0xFE in byte 1.
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(r[1], 0xFE);
    EXPECT_EQ(r[3], 0);
    EXPECT_EQ(r[13], kept[13]);
    EXPECT_EQ(r[16], 0);
    EXPECT_EQ(r[41], kept[41]);
    light.SelectItem = 40;  // outside the mode list: sent as it is
    EXPECT_EQ(EncodeKeyboardRecord(kept, 0, light, settings, codes)[1], 40);

    // LightModeIndex returns the first position holding the code, so 7 in {0, 3, 7, 7} gives 2; a
    // code not in the list, such as 0xFE, comes back unchanged.
    EXPECT_EQ(LightModeIndex(0xFE, codes), 0xFE);
    EXPECT_EQ(LightModeIndex(7, {0, 3, 7, 7}), 2);
    for (int option = 0; option < kSleepOptions; ++option)
        EXPECT_EQ(SleepOptionOfMinutes(SleepMinutesOfOption(option)), option);
    EXPECT_EQ(SleepOptionOfMinutes(2), 4);
    // Out-of-range inputs fall back: polling rate 7 and repeat delay -1 give option 0, and repeat
    // delay 9 gives 1000 ms. Option 2 reads as 750ms.
    EXPECT_EQ(PollingRateOption(7), 0);
    EXPECT_EQ(RepeatDelayOption(-1), 0);
    EXPECT_EQ(RepeatDelayText("Delay ", 2), "Delay 750ms");
    EXPECT_EQ(RepeatDelayMs(9), 1000);
    // Converting a full settings value to words and back gives the same value.
    const KeyboardSettings s{31, 2, 1, 3, 0, 1, 4};
    EXPECT_EQ(KeyboardSettings::FromWords(s.ToWords()), s);
}

TEST(KeyboardData, LightFrameScalesByAlphaAndIgnoresPositionsPastTheFrame) {
    KeyMaps maps;
    maps.led[0] = 17;
    maps.led[1] = 113;
    maps.led[2] = 200;  // a light map byte past the frame
    std::vector<LightColor> colors(170, LightColor{255, 255, 255, 255});
    colors[1] = {200, 100, 2, 128};
    const LightFrame f = BuildLightFrame(colors, maps);
    // Each channel is scaled by alpha / 256 and stored at 3 x light position. White at alpha 255
    // gives 254 at bytes 51-53 (position 17); 200, 100, 2 at alpha 128 give 100, 50, 1 at bytes
    // 339-341 (position 113).
    EXPECT_EQ((std::array<uint8_t, 3>{f[51], f[52], f[53]}),
              (std::array<uint8_t, 3>{254, 254, 254}));
    EXPECT_EQ((std::array<uint8_t, 3>{f[339], f[340], f[341]}),
              (std::array<uint8_t, 3>{100, 50, 1}));
    // Only those six bytes are non-zero: position 200 and every other entry of the default-built
    // map write nothing.
    EXPECT_EQ(std::count(f.begin(), f.end(), 0), long(f.size() - 6));

    SwatchTable t{};
    // Swatch numbers are four-bit nibbles, two to a byte with the low nibble first, so entries 4
    // and 5 share byte 2 and make 0x3B.
    SetSwatchNibble(t, 4, 0xB);
    SetSwatchNibble(t, 5, 3);
    SetSwatchNibble(t, 128, 1);  // outside: ignored
    EXPECT_EQ(t[2], 0x3B);
    EXPECT_EQ(GetSwatchNibble(t, 5), 3);
}
