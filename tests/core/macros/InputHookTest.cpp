// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/macros/InputHook.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>

#include "core/keys/KeyTables.h"

using namespace tavro;

namespace {

// Follows a Linux key code to its scan code and extended flag, then to its capture row; each
// failed stage has its own text, so a failing test shows where the chain broke.
std::string KeyName(int linuxCode) {
    uint8_t scan = 0;
    bool extended = false;
    if (!ScanCodeOfLinuxKey(linuxCode, scan, extended)) return "(no scan code)";
    const int row = FindKeyRowByScan(scan, extended);
    return row < 0 ? "(no row)" : kKeyTable[row].name;
}

}  // namespace

TEST(InputHook, LinuxKeysFindTheirCaptureRows) {
    // Keys whose scan code differs from their Linux code, and pairs that share a scan code
    // and differ only in the extended flag.
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {KEY_A, "keyboard_key_A"},
        {KEY_ENTER, "keyboard_key_Enter"},
        {KEY_KPENTER, "keyboard_key_Num Enter"},
        {KEY_PAUSE, "keyboard_key_Pause"},
        {KEY_NUMLOCK, "keyboard_key_Num Lock"},
        {KEY_SLASH, "keyboard_key_/"},
        {KEY_KPSLASH, "keyboard_key_Num /"},
        {KEY_SYSRQ, "keyboard_key_Print Scr"},
        {KEY_KPASTERISK, "keyboard_key_Num *"},
        {KEY_HOME, "keyboard_key_Home"},
        {KEY_KP7, "keyboard_key_Num 7"},
        {KEY_102ND, "keyboard_key_K45"},
        {KEY_F11, "keyboard_key_F11"},
        {KEY_COMPOSE, "keyboard_key_App"},
        {KEY_RO, "keyboard_key_K56"},
        {KEY_YEN, "keyboard_key_K14"},
    };
    // The code is printed with each failure, since the name alone does not say which Linux key was
    // looked up.
    for (const auto& c : cases)
        EXPECT_EQ(KeyName(c.code), c.name) << "Linux key " << c.code;
    // The modifiers: left and right differ in the extended flag (Ctrl, Alt) or the scan code.
    for (int code : {KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTALT,
                     KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA}) {
        uint8_t scan = 0;
        bool extended = false;
        ASSERT_TRUE(ScanCodeOfLinuxKey(code, scan, extended)) << code;
        // Every modifier must land in one of the first kModifierRows rows of the key table.
        EXPECT_LT(FindKeyRowByScan(scan, extended), kModifierRows) << "Linux key " << code;
    }
    uint8_t scan = 0;
    bool extended = false;
    // A mouse button and code 0 have no scan code.
    EXPECT_FALSE(ScanCodeOfLinuxKey(BTN_LEFT, scan, extended));
    EXPECT_FALSE(ScanCodeOfLinuxKey(0, scan, extended));
}

TEST(InputHook, EveryCaptureRowCanBeTyped) {
    // A row no Linux key reaches could never be captured or recorded.
    for (int row = 0; row < kScanCodeRows; ++row) {
        // Rows with scan code 0 are skipped.
        if (kKeyTable[row].scan == 0) continue;
        bool reached = false;
        // Every Linux code from 1 to 255 is tried until one lands on the row.
        for (int code = 1; code < 256 && !reached; ++code) {
            uint8_t scan = 0;
            bool extended = false;
            reached =
                ScanCodeOfLinuxKey(code, scan, extended) && FindKeyRowByScan(scan, extended) == row;
        }
        EXPECT_TRUE(reached) << kKeyTable[row].name;
    }
}

TEST(InputHook, ButtonsBecomeMouseMessages) {
    const struct {
        int code;
        bool down;
        int message;
        uint32_t xButton;
    } cases[] = {
        {BTN_LEFT, true, 0x0201, 0},    {BTN_LEFT, false, 0x0202, 0}, {BTN_RIGHT, true, 0x0204, 0},
        {BTN_MIDDLE, false, 0x0208, 0}, {BTN_SIDE, true, 0x020B, 1},  {BTN_EXTRA, false, 0x020C, 2},
        {BTN_TASK, true, 0, 0},
    };
    for (const auto& c : cases) {
        // data starts at 99, whose high 16 bits are 0, so the zero expectations hold whether or
        // not the call writes data.
        uint32_t data = 99;
        EXPECT_EQ(MouseMessageOfLinuxButton(c.code, c.down, data), c.message) << c.code;
        // The side and extra buttons carry 1 and 2 in the high word of data; BTN_TASK yields
        // message 0.
        EXPECT_EQ(data >> 16, c.xButton) << c.code;
    }
    EXPECT_TRUE(IsLockKey(KEY_CAPSLOCK) && IsLockKey(KEY_NUMLOCK) && IsLockKey(KEY_SCROLLLOCK));
    EXPECT_FALSE(IsLockKey(KEY_A));
}

TEST(InputHook, MessageNamesAndRecordsOverThePort) {
    // Each recording mode and device pair must have a name that parses back to the same mode and
    // device flag; parsedMouse starts inverted so a parse that leaves it alone fails.
    for (int mode : {kHookSingleKey, kHookRecordAppend, kHookRecordBefore, kHookRecordAfter,
                     kHookRecordReplace}) {
        for (bool mouse : {false, true}) {
            const char* name = HookMessageName(mode, mouse);
            if (!name) {
                // Only the single-key mode has no mouse message name.
                EXPECT_TRUE(mouse && mode == kHookSingleKey);
                continue;
            }
            int parsedMode = 0;
            bool parsedMouse = !mouse;
            ASSERT_TRUE(ParseHookMessageName(name, parsedMode, parsedMouse)) << name;
            EXPECT_EQ(parsedMode, mode);
            EXPECT_EQ(parsedMouse, mouse);
        }
    }
    int mode = 0;
    bool mouse = false;
    // This name does not parse, so mode and mouse are left for the caller to ignore.
    EXPECT_FALSE(ParseHookMessageName("WM_HOOK_KEY_HITKEY_MSG", mode, mouse));
    EXPECT_EQ(PlacementOfMode(kHookRecordBefore), RecordPlacement::Before);
    EXPECT_EQ(PlacementOfMode(kHookRecordReplace), RecordPlacement::Replace);
    EXPECT_FALSE(IsRecordingMode(kHookSingleKey));

    HookEvent key;
    key.message = 257;
    key.scan = 0x1C;
    key.extended = true;
    HookEvent out;
    // A key record decodes back to the same scan code, extended flag and message 257 when decoded
    // with that message.
    ASSERT_TRUE(DecodeHookRecord(false, 257, EncodeHookRecord(key), out));
    EXPECT_EQ(out.scan, 0x1C);
    EXPECT_TRUE(out.extended);
    EXPECT_EQ(out.message, 257);

    HookEvent button;
    button.mouse = true;
    button.x = -20;
    button.y = 700;
    button.mouseData = 2u << 16;
    // A mouse record keeps a negative x and the button number in the high word of mouseData.
    ASSERT_TRUE(DecodeHookRecord(true, 0x020B, EncodeHookRecord(button), out));
    EXPECT_TRUE(out.mouse);
    EXPECT_EQ(out.x, -20);
    EXPECT_EQ(out.y, 700);
    EXPECT_EQ(out.mouseData, 2u << 16);

    // Short or out-of-range records are refused.
    EXPECT_FALSE(DecodeHookRecord(false, 256, "short", out));
    std::string wide = EncodeHookRecord(key);
    // Setting byte 5 to 1 gives scan code 0x11C, which decoding refuses.
    wide[5] = 1;  // scan code 0x11C
    EXPECT_FALSE(DecodeHookRecord(false, 256, wide, out));
    // A negative message is refused even with a record that decodes otherwise.
    EXPECT_FALSE(DecodeHookRecord(false, -1, EncodeHookRecord(key), out));
}
