// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse's and the pad's data blocks, built from plain values.

#include <gtest/gtest.h>

#include "core/devices/KeyAssignments.h"
#include "core/devices/MouseData.h"

using namespace tavro;

namespace {

// Sensor 0x3325, step 100, highest position 153, base 200; positions up to 48 add 100 each (48
// gives 5000) and later ones 200, so 153 gives 5000 + 105 * 200 = 26000.
const DpiScale kTwoRate{0x3325, 100, 153, 200};
// A single rate: position 10 gives 100 + 10 * 50 = 600.
const DpiScale kOther{0x1234, 50, 100, 100};

// Copies count bytes starting at from, so from + count must stay inside the record.
std::vector<uint8_t> Slice(const MouseRecord& r, size_t from, size_t count) {
    return {r.begin() + long(from), r.begin() + long(from + count)};
}

}  // namespace

TEST(MouseData, DpiScaleBothWays) {
    struct Case {
        const char* name;
        const DpiScale& scale;
        int position, dpi;
    } shown[] = {
        {"two-rate, last fine position", kTwoRate, 48, 5000},
        {"two-rate, first coarse position", kTwoRate, 49, 5200},
        {"two-rate, position 0 is the base", kTwoRate, 0, 200},
        {"two-rate, highest", kTwoRate, 153, 26000},
        {"other sensor", kOther, 10, 600},
    };
    for (const Case& c : shown)
        EXPECT_EQ(c.scale.DpiOf(c.position), c.dpi) << c.name;

    struct Typed {
        const char* name;
        const DpiScale& scale;
        int dpi, position;
    } typed[] = {
        {"other sensor", kOther, 650, 11},
        {"below the base", kOther, 50, 0},
        {"above the highest position", kOther, 99999, 100},
        {"two-rate, fine", kTwoRate, 5000, 48},
        {"two-rate, coarse", kTwoRate, 5200, 49},
        {"two-rate, between two positions", kTwoRate, 5399, 49},
    };
    // PositionOf rounds down: 5399 is 399 above 5000, less than one 200 step, so it stays at 49;
    // below the base gives 0, and above the top gives the highest position.
    for (const Typed& t : typed)
        EXPECT_EQ(t.scale.PositionOf(t.dpi), t.position) << t.name;

    // Every value the slider shows gives its own position back.
    for (int p = 0; p <= kTwoRate.maxPosition; ++p)
        ASSERT_EQ(kTwoRate.PositionOf(kTwoRate.DpiOf(p)), p) << p;

    // A mouse reporting no step: nothing to divide by.
    const DpiScale noStep{0x1234, 0, 100, 400};
    // With step 0 PositionOf returns 0 instead of dividing, and DpiOf returns the base for any
    // position.
    EXPECT_EQ(noStep.PositionOf(5000), 0);
    EXPECT_EQ(noStep.DpiOf(7), 400);

    std::array<uint8_t, kDeviceInfoSize> info{};
    // The sensor sits low byte first in bytes 9-10, the step in 11, the highest position in 12 and
    // the base in 14.
    info[9] = 0x25, info[10] = 0x33, info[11] = 100, info[12] = 153, info[14] = 200;
    const DpiScale read = DpiScale::FromInfo(info);
    EXPECT_EQ(read.sensor, 0x3325);
    EXPECT_EQ(read.SliderMax(), 153);
    EXPECT_EQ(read.EditMax(), 26000);  // the DPI of the highest position
    EXPECT_EQ(read.DpiOf(49), 5200);
}

TEST(MouseData, RecordFromTheProfile) {
    MouseRecordInput in;
    in.light.SelectItem = 14;  // a custom effect of the user's light list
    in.light.Light = 3;
    in.light.Speed = 1;
    in.light.Fx = 1;
    in.light.Red = 1, in.light.Green = 2, in.light.Blue = 3;
    // Mode 5 sends modeCodes[5] = 12, while custom effect 14 sends 7, the first entry.
    in.modeCodes = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    in.stages = {{1, 0, 3, 3, 255, 0, 0}, {1, 1, 0x1234, 7, 0, 255, 0}};
    in.activeStage = 1;
    in.words = {0x000A01F4, 0x00000001, 0x00030003};
    in.presets = {{0, 0, 0, "Off"}, {4, 2, 1, "Low"}, {8, 4, 1, "Medium"}};
    in.width = 1920;
    in.height = 1080;
    const MouseRecord r = EncodeMouseRecord(in);
    // Byte 1 is the mode code, 2 the brightness, 3 speed 1 sent as 3, 4 the effect, 5 the
    // multicolour flag, and 6 to 8 the colour.
    EXPECT_EQ(Slice(r, 0, 9), (std::vector<uint8_t>{0, 7, 3, 3, 1, 0, 1, 2, 3}));
    EXPECT_EQ(r[11], 3);  // polling rate
    EXPECT_EQ(r[12], 1);  // active stage
    // Each stage takes 9 bytes from byte 14: two single bytes, two 16-bit values low byte first,
    // then three colour bytes, so 0x1234 becomes 34 12.
    EXPECT_EQ(Slice(r, 14, 9), (std::vector<uint8_t>{1, 0, 3, 0, 3, 0, 255, 0, 0}));
    EXPECT_EQ(Slice(r, 23, 9), (std::vector<uint8_t>{1, 1, 0x34, 0x12, 7, 0, 0, 255, 0}));
    // Five stage slots run from 14 to 58; those the input lacks stay zero.
    EXPECT_EQ(Slice(r, 32, 27), std::vector<uint8_t>(27, 0)) << "stages the profile lacks";
    // Width 1920 = 0x0780 and height 1080 = 0x0438 go out low byte first in bytes 60 to 63.
    EXPECT_EQ(Slice(r, 59, 7), (std::vector<uint8_t>{1, 0x80, 0x07, 0x38, 0x04, 2, 4}));
    for (size_t b : {9, 10, 13, 66, 67, 68, 69, 70})
        EXPECT_EQ(r[b], 0) << b;

    in.light.SelectItem = 5;
    in.light.Speed = 9;  // a speed past the levels counts as the fastest
    const MouseRecord mode5 = EncodeMouseRecord(in);
    EXPECT_EQ(mode5[1], 12);
    EXPECT_EQ(mode5[3], 0);
}

TEST(MouseData, KeySlotsByDefaultCode) {
    // Slot s holds the default code of key 10 - s, except that no slot holds key 4's.
    std::vector<uint8_t> table(3 * 12, 0);
    for (int s = 0; s < 11; ++s) {
        const AssignmentCode c = MouseKeyCodes[10 - s];
        // The check comes after the code is read but before it is written, so slot 6 stays all
        // zeros.
        if (10 - s == 4) continue;
        table[size_t(3 * s)] = c.type, table[size_t(3 * s + 1)] = c.high,
                         table[size_t(3 * s + 2)] = c.low;
    }
    // The result maps key to slot: key 0's code sits in slot 10, key 10's in slot 0, and key 4's
    // is in no slot.
    const auto slots = BuildMouseKeySlots(table.data(), 11);
    EXPECT_EQ(slots[0], 10);
    EXPECT_EQ(slots[10], 0);
    EXPECT_EQ(slots[4], kMouseNoSlot);
    // Slots past the reported count are not searched.
    EXPECT_EQ(BuildMouseKeySlots(table.data(), 5)[0], kMouseNoSlot);
}

TEST(MouseData, TheLastLeftButtonStays) {
    // Position k holds codes[k], with MouseKeyCodes[k] as its default.
    auto keys = [](std::vector<uint32_t> codes) {
        std::vector<KeyListEntry> list;
        for (size_t k = 0; k < codes.size(); ++k)
            list.push_back(KeyListEntry::Make(uint16_t(k), codes[k], MouseKeyCodes[k].Value()));
        return list;
    };
    const struct {
        const char* name;
        std::vector<KeyListEntry> keys;
        int position;
        uint32_t code;
        bool only, takes;
    } cases[] = {
        {"the factory left button", keys({0x100100, 0x100200}), 0, 0x100200, true, true},
        {"kept as left", keys({0x100100, 0x100200}), 0, 0x100100, true, false},
        {"another key changes", keys({0x100100, 0x100200}), 1, 0x200004, false, false},
        {"a second left button", keys({0x100100, 0x100100}), 0, 0x100200, false, false},
        {"moved to another key", keys({0x100200, 0x100100}), 1, 0x130100, true, true},
        {"none left already", keys({0x100200, 0x100400}), 0, 0x100400, false, false},
        {"left with another button", keys({0x100300, 0x100200}), 0, 0x200004, true, true},
        {"left as a keyboard key", keys({0x200100, 0x100200}), 0, 0x100200, false, false},
        {"outside the list", keys({0x100100}), 5, 0x100200, false, false},
    };
    // Left is judged by code, not position: the same lower bytes under type 0x20 do not count, a
    // second left button clears both flags, and a position outside the list gives false for both.
    for (const auto& c : cases) {
        EXPECT_EQ(IsOnlyLeftButton(c.keys, c.position), c.only) << c.name;
        EXPECT_EQ(TakesLastLeftButton(c.keys, c.position, c.code), c.takes) << c.name;
    }
}

TEST(MouseData, PadRecordIsSentWithTheModeCodeAndTheSpeedFlipped) {
    PadRecord kept{};
    kept[1] = 2;
    kept[3] = 1;
    kept[20] = 0x5A;
    // Mode index 2 goes out as the third mode code, 12, and speed 1 as 3, as in the keyboard
    // record; other bytes such as 20 pass through unchanged.
    const PadRecord sent = EncodePadRecord(kept, {10, 11, 12});
    EXPECT_EQ(sent[1], 12);
    EXPECT_EQ(sent[3], 3);
    EXPECT_EQ(sent[20], 0x5A);
    // The kept record still holds mode index 2 after encoding, and RecordLight reads it from
    // there.
    EXPECT_EQ(RecordLight(kept.data()).mode, 2);
}
