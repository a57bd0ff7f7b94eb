// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <functional>

#include "core/devices/KeyboardData.h"
#include "gui/devices/PageController.h"

namespace tavro {

class CControlUI;
class CTalvenUSBDevice;
class DeviceModel;

// The keyboard's settings page ("keyboard_settings_layout" on its settings tab): polling rate
// ("polling_rate_option_" 0-3), sleep time ("dormancy_set_option_" 0-4), the switches
// ("winlockflag_option", "wflag_option", "6flag_option"), the key repeat rate
// ("repeat_rate_slider") and delay ("repeat_delay_check_" 0-3, told in
// "repeat_delay_time_label1") with a box to try them ("repeat_input_richedit", emptied by
// "reset_repeat_btn"), and the factory settings ("default_btn"). It shows the keyboard's
// settings; each change is stored in the keyboard and its profile, saved and sent on the
// keyboard's worker.
class KeyboardSettingsController : public PageController {
  public:
    KeyboardSettingsController(CTalvenUSBDevice& page, DeviceModel& device, IShellHost& host);
    bool Route(const TNotifyUI& msg) override;
    void Refresh() override;
    void OnOperationDone(const OperationDone& done) override;

  private:
    CControlUI* Sub(const QString& name) const;
    // Option `index` of a group of `count` named `prefix` + i, the others cleared.
    void SelectOption(const char* prefix, int count, int index);
    void ShowRepeatDelay(int option);
    // Posts a change: `edit` patches the settings the keyboard has when the change runs.
    void PostEdit(std::function<void(KeyboardSettings&)> edit);

    CTalvenUSBDevice& page_;
    DeviceModel& device_;
    IShellHost& host_;
};

}  // namespace tavro
