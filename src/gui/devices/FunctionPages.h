// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include "gui/devices/PageController.h"

namespace tavro {

class CControlUI;
class CKeyPicture;
class CPaintManagerUI;
class CTalvenUSBDevice;

// The function pages of a device page and their tabs: 1 "deng_Op_tab" (lighting), 2
// "key_Op_tab" (keys), 3 "macro_Op_tab" (macros), 4 "system_Op_tab" (settings), 5
// "cursor_Op_tab" (pointer), 6 "6533_voice_Op_tab" (the headset's sound), 7 "magic_Op_tab",
// 8 "Virtual7.1_Op_tab".
inline constexpr int kLightingPage = 1, kKeysPage = 2;

// The page a function tab opens, or 0 when `name` is no function tab.
int FunctionPageOfTab(const QString& name);
// Whether a device page of `kind` offers function page `number` (its tab is not hidden).
bool KindHasFunctionPage(int kind, int number);
// The page a device page of `kind` opens on: the first it offers.
int FirstFunctionPage(int kind);

// Shows function page `number` on a device page of `kind`: the bodies of the tab layouts
// "device_function_switch" and "device_key_function_switch" (both must be there), and what
// goes with them: the keyboard's key 110 (Fn) can be chosen on the lighting page but not on the
// keys page, and the mouse's tip "device_tishi_info" goes once another page is chosen. False
// when the page has no such layouts.
bool ShowFunctionPage(CPaintManagerUI& pm, CControlUI* page, int kind, int number,
                      const CKeyPicture& picture);

// The routes of a page's function tabs and of the mouse's picture views
// ("mouse_device_seting_option_" N). The tabs become one option group of their page, so that
// one of them is always chosen.
class FunctionTabController : public PageController {
  public:
    explicit FunctionTabController(CTalvenUSBDevice& page);
    bool Route(const TNotifyUI& msg) override;

  private:
    CTalvenUSBDevice& page_;
};

}  // namespace tavro
