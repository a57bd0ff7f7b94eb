// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "gui/devices/PageController.h"  // the page timers: kTimerProfileSwitch

namespace tavro {

// The main window's private messages: the numbers the other windows, the device list
// entries and the workers use to reach it (CMainWnd::PostPrivateMessage and
// SendPrivateMessage).
inline constexpr int kMsgShowSettingProgress = 0x0C00;  // show "setting_progress"
inline constexpr int kMsgApplyLanguage = 0x0C11;        // wParam language index; popups: answer
inline constexpr int kMsgInterfaceArrived = 0x0C12;     // wParam slot index
inline constexpr int kMsgInterfaceRemoved = 0x0C13;     // wParam slot index
inline constexpr int kMsgOpenSettings = 0x0C15;         // open the settings window centred
inline constexpr int kMsgClearSettingsMark = 0x0C16;    // clear the foreground image of "setbtn"
inline constexpr int kMsgEntryVisibility = 0x0D03;      // wParam list entry, lParam 1 show / 0 hide
inline constexpr int kMsgInputHook = 0x041E;            // wParam 1 install, 0 remove

// The main window's timers.
inline constexpr int kTimerLayoutScale = 1011;  // once, 100 ms after initialisation
inline constexpr int kTimerGameLight = 1066;    // once, 5000 ms after a game event

}  // namespace tavro
