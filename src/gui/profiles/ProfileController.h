// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>

#include "gui/devices/PageController.h"

namespace tavro {

class CDeviceProfileUI;
class DeviceModel;

// The profile manager's part of the page routing: add, remove, copy, rename, import, export
// and reset a profile of the page's device, and switch the device to the profile chosen in the
// list (400 ms later, so that a quick run through the list does not download every profile on
// the way). The device loads and downloads on its worker; the outcome is shown when it is done.
class ProfileController : public PageController {
  public:
    ProfileController(CDeviceProfileUI& editor, DeviceModel& device, IShellHost& host);
    bool Route(const TNotifyUI& msg) override;
    void OnOperationDone(const OperationDone& done) override;
    bool OnShellTimer(int id) override;
    void Refresh() override;

  private:
    void SwitchToSelected();

    QPointer<CDeviceProfileUI> editor_;
    DeviceModel& device_;
    IShellHost& host_;
};

// What a download of the device came to, shown as the program always did: a macro block too
// large for the device names the excess ("message_text_16"), any other part the device did not
// take gives "message_text_7". Nothing for a device that was not connected.
void ShowDownloadOutcome(IShellHost& host, const DownloadResult& download);

}  // namespace tavro
