// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/macros/InputHook.h"

#include <linux/input-event-codes.h>

#include <cstring>

namespace tavro {

namespace {

// Pairs a hook mode with the message name it uses for keys and the one it uses for mouse buttons.
// A null name means the mode has none of that kind.
struct HookMessage {
    int mode;
    const char* key;
    const char* mouse;
};
// Single-key mode has no mouse name, so parsing can never yield single-key mode with mouse set.
constexpr HookMessage kHookMessages[] = {
    {kHookSingleKey, "WM_HOOK_KEY_SINGLEKEY_MSG", nullptr},
    {kHookRecordAppend, "WM_HOOK_KEY_KBMACRO_MSG", "WM_HOOK_KEY_MSMACRO_MSG"},
    {kHookRecordBefore, "WM_HOOK_KEY_KBMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROPREVIOUS_MSG"},
    {kHookRecordAfter, "WM_HOOK_KEY_KBMACROLATER_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG"},
    {kHookRecordReplace, "WM_HOOK_KEY_KBMACROSINGLE_MSG", "WM_HOOK_KEY_MSMACROSINGLE_MSG"},
};

// Keys whose scan code is not their Linux code: the extended keys and the national keys above
// F12.
struct ScanRow {
    int code;
    uint8_t scan;
    bool extended;
};
// Searched before the identity rule in ScanCodeOfLinuxKey, so a row here also overrides codes
// inside KEY_ESC..KEY_KPDOT, such as KEY_NUMLOCK and KEY_RIGHTSHIFT. Rows that share a scan code
// (Pause and Num Lock, KEY_KPJPCOMMA and Right Meta) differ in the extended flag.
constexpr ScanRow kScanRows[] = {
    {KEY_ZENKAKUHANKAKU, 0x76, false},
    {KEY_102ND, 0x56, false},
    {KEY_F11, 0x57, false},
    {KEY_F12, 0x58, false},
    {KEY_RO, 0x73, false},
    {KEY_KATAKANA, 0x78, false},
    {KEY_HIRAGANA, 0x77, false},
    {KEY_HENKAN, 0x79, false},
    {KEY_KATAKANAHIRAGANA, 0x70, false},
    {KEY_MUHENKAN, 0x7B, false},
    {KEY_KPJPCOMMA, 0x5C, false},
    {KEY_KPENTER, 0x1C, true},
    {KEY_RIGHTCTRL, 0x1D, true},
    // The system's key hook marks Right Shift as extended as well.
    {KEY_RIGHTSHIFT, 0x36, true},
    {KEY_KPSLASH, 0x35, true},
    {KEY_SYSRQ, 0x37, true},
    {KEY_RIGHTALT, 0x38, true},
    {KEY_HOME, 0x47, true},
    {KEY_UP, 0x48, true},
    {KEY_PAGEUP, 0x49, true},
    {KEY_LEFT, 0x4B, true},
    {KEY_RIGHT, 0x4D, true},
    {KEY_END, 0x4F, true},
    {KEY_DOWN, 0x50, true},
    {KEY_PAGEDOWN, 0x51, true},
    {KEY_INSERT, 0x52, true},
    {KEY_DELETE, 0x53, true},
    {KEY_MUTE, 0x20, true},
    {KEY_VOLUMEDOWN, 0x2E, true},
    {KEY_VOLUMEUP, 0x30, true},
    {KEY_KPEQUAL, 0x59, false},
    {KEY_PAUSE, 0x45, false},
    {KEY_KPCOMMA, 0x7E, false},
    {KEY_HANGEUL, 0x72, false},
    {KEY_HANJA, 0x71, false},
    {KEY_YEN, 0x7D, false},
    {KEY_LEFTMETA, 0x5B, true},
    {KEY_RIGHTMETA, 0x5C, true},
    {KEY_COMPOSE, 0x5D, true},
    {KEY_NEXTSONG, 0x19, true},
    {KEY_PLAYPAUSE, 0x22, true},
    {KEY_PREVIOUSSONG, 0x10, true},
    {KEY_STOPCD, 0x24, true},
    // The system reports Num Lock as an extended key, which tells it from Pause.
    {KEY_NUMLOCK, 0x45, true},
};

// Native byte order. The caller must ensure that at + 4 <= data.size(); DecodeHookRecord checks
// the size first.
uint32_t ReadU32(const std::string& data, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, data.data() + at, sizeof v);
    return v;
}

// Needs a buffer already at least at + 4 bytes long. EncodeHookRecord sizes it to kRecordSize
// first.
void WriteU32(std::string& data, size_t at, uint32_t v) {
    std::memcpy(data.data() + at, &v, sizeof v);
}

// Large enough for the mouse record's last field at bytes 20-23.
constexpr size_t kRecordSize = 24;

}  // namespace

// Off and single-key are the modes that do not record.
bool IsRecordingMode(int mode) {
    return mode == kHookRecordAppend || mode == kHookRecordBefore || mode == kHookRecordAfter ||
           mode == kHookRecordReplace;
}

// Any other mode, including off and single-key, falls back to Append, so callers test
// IsRecordingMode first.
RecordPlacement PlacementOfMode(int mode) {
    switch (mode) {
        case kHookRecordBefore:
            return RecordPlacement::Before;
        case kHookRecordAfter:
            return RecordPlacement::After;
        case kHookRecordReplace:
            return RecordPlacement::Replace;
        default:
            return RecordPlacement::Append;
    }
}

// Also null for a mode that has no row.
const char* HookMessageName(int mode, bool mouse) {
    for (const HookMessage& m : kHookMessages)
        if (m.mode == mode) return mouse ? m.mouse : m.key;
    return nullptr;
}

// Exact, case-sensitive comparison. Null names are skipped, and the first match sets both outputs.
bool ParseHookMessageName(const std::string& name, int& mode, bool& mouse) {
    for (const HookMessage& m : kHookMessages) {
        for (bool isMouse : {false, true}) {
            const char* n = isMouse ? m.mouse : m.key;
            if (n && name == n) {
                mode = m.mode;
                mouse = isMouse;
                return true;
            }
        }
    }
    return false;
}

// For example, KEY_UP has a table row and gets its listed scan code with the extended flag.
// KEY_ESC has no row and falls into the range rule, so its scan code equals its Linux code.
bool ScanCodeOfLinuxKey(int code, uint8_t& scan, bool& extended) {
    for (const ScanRow& r : kScanRows) {
        if (r.code != code) continue;
        scan = r.scan;
        extended = r.extended;
        return true;
    }
    // Up to the keypad's decimal key the Linux codes are the scan codes.
    if (code >= KEY_ESC && code <= KEY_KPDOT) {
        scan = uint8_t(code);
        extended = false;
        return true;
    }
    return false;
}

// A plain test. Callers decide what to do with these keys.
bool IsLockKey(int code) {
    return code == KEY_CAPSLOCK || code == KEY_NUMLOCK || code == KEY_SCROLLLOCK;
}

int MouseMessageOfLinuxButton(int code, bool down, uint32_t& mouseData) {
    // Cleared first, so plain buttons and unknown codes always leave mouseData at 0.
    mouseData = 0;
    switch (code) {
        case BTN_LEFT:
            return down ? 0x0201 : 0x0202;
        case BTN_RIGHT:
            return down ? 0x0204 : 0x0205;
        case BTN_MIDDLE:
            return down ? 0x0207 : 0x0208;
        case BTN_SIDE:  // the first X button: back
            // The X button number goes in the high 16 bits: 1 for back, 2 for forward. Both share
            // the same pair of messages.
            mouseData = 1u << 16;
            return down ? 0x020B : 0x020C;
        case BTN_EXTRA:  // the second: forward
            mouseData = 2u << 16;
            return down ? 0x020B : 0x020C;
        default:
            return 0;
    }
}

// The message itself is not stored, and fields the kind does not use stay zero. Coordinates go in
// as two's complement, so -5 is written as 0xFFFFFFFB.
std::string EncodeHookRecord(const HookEvent& event) {
    std::string data(kRecordSize, '\0');
    if (event.mouse) {
        WriteU32(data, 0, uint32_t(event.x));
        WriteU32(data, 4, uint32_t(event.y));
        WriteU32(data, 20, event.mouseData);
    } else {
        // A key record holds the scan code at bytes 4-7 and the extended flag in bit 0 of bytes
        // 8-11.
        WriteU32(data, 4, event.scan);
        WriteU32(data, 8, event.extended ? 1u : 0u);
    }
    return data;
}

bool DecodeHookRecord(bool mouse, int64_t message, const std::string& data, HookEvent& out) {
    // Returns early, leaving out unchanged, for a short block or a message outside 0..0xFFFF.
    if (data.size() < kRecordSize || message < 0 || message > 0xFFFF) return false;
    // Reset so no field of an earlier event survives.
    out = HookEvent{};
    out.mouse = mouse;
    out.message = int(message);
    if (mouse) {
        // Casting back to signed restores negative coordinates written by EncodeHookRecord.
        out.x = int32_t(ReadU32(data, 0));
        out.y = int32_t(ReadU32(data, 4));
        out.mouseData = ReadU32(data, 20);
    } else {
        const uint32_t scan = ReadU32(data, 4);
        // A scan code above 255 cannot fit in uint8_t and is rejected. out has already been partly
        // filled by this point.
        if (scan > 0xFF) return false;
        out.scan = uint8_t(scan);
        out.extended = (ReadU32(data, 8) & 1u) != 0;
    }
    return true;
}

}  // namespace tavro
