// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "core/macros/MacroRecorder.h"

namespace tavro {

// What the input hook is installed for: capturing one key for the key editor, or recording into
// the macro editor (append, before, after or replacing the selected action).
enum HookMode : int {
    kHookOff = 0,
    kHookSingleKey = 1,
    kHookRecordAppend = 4,
    kHookRecordBefore = 8,
    kHookRecordAfter = 16,
    kHookRecordReplace = 32,
};
bool IsRecordingMode(int mode);
RecordPlacement PlacementOfMode(int mode);

// One key or mouse button event the hook took: a key as its set-1 scan code with the extended
// flag and the key message (256/257), a button as its mouse message (0x0201-0x020C) with the
// screen position and, for the X buttons, the button number in the high half of mouseData.
struct HookEvent {
    bool mouse = false;
    int message = 0;
    uint8_t scan = 0;
    bool extended = false;
    int x = 0, y = 0;
    uint32_t mouseData = 0;
};

// The hook message a mode sends for keys (mouse false) or buttons; null when the mode sends
// none.
const char* HookMessageName(int mode, bool mouse);
// The mode and kind of a hook message name; false for other names.
bool ParseHookMessageName(const std::string& name, int& mode, bool& mouse);

// Linux input key codes (KEY_*, as evdev reports them; an X server's key code is 8 more).
// The set-1 scan code and extended flag of a key; false for keys without one.
bool ScanCodeOfLinuxKey(int code, uint8_t& scan, bool& extended);
// Caps Lock, Num Lock and Scroll Lock: the hook leaves them to the system.
bool IsLockKey(int code);
// The mouse message of a Linux button code (BTN_LEFT ... BTN_EXTRA) pressed or released, with
// the X button number in mouseData; 0 for other buttons.
int MouseMessageOfLinuxButton(int code, bool down, uint32_t& mouseData);

// Hook events over the message port: the data block carries the event record, laid out as the
// key hook's record (scan code at bytes 4-7, flags at 8-11, bit 0 extended) or the mouse
// record (x at 0-3, y at 4-7, mouse data at 20-23). False when the block is too short.
std::string EncodeHookRecord(const HookEvent& event);
bool DecodeHookRecord(bool mouse, int64_t message, const std::string& data, HookEvent& out);

}  // namespace tavro
