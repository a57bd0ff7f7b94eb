// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "core/keys/AssignmentCode.h"
#include "core/keys/KeyTables.h"

using namespace tavro;

namespace {
// Walks every row of the key table and compares its code for equality; false when no row matches.
bool InKeyTable(AssignmentCode c) {
    for (const KeyTableRow& row : kKeyTable)
        if (row.code == c) return true;
    return false;
}
}  // namespace

// Left and right variants of a key share a scan code and differ only in the extended flag, so both
// are part of the lookup key.
TEST(KeyTables, ScanCodesFindTheirRows) {
    struct Case {
        uint8_t scan;
        bool extended;
        int row;
    } cases[] = {
        {0x1D, false, 0},   // left Ctrl
        {0x1D, true, 4},    // right Ctrl: same scan code, extended
        {0x1E, false, 8},   // A
        {0x45, false, 75},  // Pause
        {0x45, true, 86},   // Num Lock
        {0x1C, true, 91},   // keypad Enter
        {0x72, false, 112}, {0x1E, true, -1},
        {0x00, false, -1},  // rows without a scan code are never found
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindKeyRowByScan(c.scan, c.extended), c.row) << int(c.scan);

    // No two scan-code rows share a key, so a key event finds exactly one row.
    std::set<std::pair<int, int>> keys;
    // Only the first kScanCodeRows rows carry scan codes; the set of (scan, extended) pairs
    // reaches that size only if no pair repeats.
    for (int i = 0; i < kScanCodeRows; ++i)
        keys.insert({kKeyTable[i].scan, kKeyTable[i].extended});
    EXPECT_EQ(keys.size(), static_cast<size_t>(kScanCodeRows));
    // Rows past the scan-code rows are reached by index alone.
    EXPECT_STREQ(kKeyTable[130].name, "wed_stop");
    EXPECT_STREQ(kKeyTable[113].name, "keyboard_key_K42");
}

TEST(KeyTables, PickerAndDefaultCodesAreNamedKeys) {
    for (int i = 0; i < kKeyPickerRows; ++i) {
        // The code 0x200000 is skipped here and in the default list, so it need not be a row of
        // the key table.
        if (kKeyPicker[i] == AssignmentCode{0x20, 0, 0}) continue;
        EXPECT_TRUE(InKeyTable(kKeyPicker[i])) << "picker row " << i;
    }
    for (int k = 0; k < kKeyboardKeyCount; ++k) {
        if (DefaultKeyCodes[k] == AssignmentCode{0x20, 0, 0}) continue;
        EXPECT_TRUE(InKeyTable(DefaultKeyCodes[k])) << "key position " << k;
    }
    // Default codes at chosen key positions, written as 24-bit values.
    struct Spot {
        int position;
        uint32_t code;
    } spots[] = {{0, 0x200029},   {16, 0xA01B00},  {17, 0x309201},  {84, 0x200200},
                 {104, 0x200000}, {109, 0x204000}, {110, 0xA00100}, {120, 0xD0A201},
                 {125, 0x208000}, {126, 0x200000}, {169, 0x200000}};
    for (const Spot& s : spots)
        EXPECT_EQ(DefaultKeyCodes[s.position].Value(), s.code) << s.position;
    EXPECT_EQ(kKeyPicker[74], (AssignmentCode{0x20, 0x02, 0}));
    EXPECT_EQ(kKeyPicker[96], (AssignmentCode{0xA0, 0x01, 0}));
    EXPECT_EQ(kKeyPicker[110], (AssignmentCode{0xD0, 0xA2, 5}));
    EXPECT_EQ(MouseKeyCodes[10], (AssignmentCode{0x14, 0x78, 0x02}));
    EXPECT_STREQ(MouseKeyNames[8], "keyboard_key_GM");
}

// Each case encodes and decodes back. The count goes in the low byte: wheel down stores the
// negated byte, 1 as 0xFF and 127 as 0x81, while swing right sets the high bit, 5 as 0x85. The
// first two settings share the middle byte as two nibbles, so 20 (0x14) keeps only its low nibble
// and decodes as 4.
TEST(AssignmentCode, SwingAndWheelEncodings) {
    struct Case {
        const char* name;
        bool wheel;
        MotionSettings in;
        AssignmentCode code;
        MotionSettings back;
    } cases[] = {
        {"wheel 1 down", true, {0, 0, 1, 1}, {0x12, 0x00, 0xFF}, {0, 0, 1, 1}},
        {"wheel 3 up", true, {2, 5, 0, 3}, {0x12, 0x25, 0x03}, {2, 5, 0, 3}},
        {"wheel 127 down", true, {0, 0, 1, 127}, {0x12, 0x00, 0x81}, {0, 0, 1, 127}},
        {"swing 5 right", false, {0, 0, 1, 5}, {0x11, 0x00, 0x85}, {0, 0, 1, 5}},
        {"swing 9 left", false, {1, 1, 0, 9}, {0x11, 0x11, 0x09}, {1, 1, 0, 9}},
        {"delay truncated", false, {20, 3, 0, 1}, {0x11, 0x43, 0x01}, {4, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        const AssignmentCode code = c.wheel ? EncodeWheel(c.in) : EncodeSwing(c.in);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(c.wheel ? DecodeWheel(code) : DecodeSwing(code), c.back) << c.name;
    }
    // FromValue splits a 24-bit value into three bytes, highest first, and Value joins them again.
    EXPECT_EQ(AssignmentCode::FromValue(0x71020A), (AssignmentCode{0x71, 0x02, 0x0A}));
    EXPECT_EQ((AssignmentCode{0xD0, 0xA2, 0x01}).Value(), 0xD0A201u);
}
