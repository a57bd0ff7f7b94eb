// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>

#include "gui/devices/PageController.h"

class QMenu;

namespace tavro {

class CMacroControlUI;
class CTalvenUSBDevice;
class DeviceModel;

// The macro editor's part of the page routing: the macro list (add, rename, delete with the
// repair of every profile's keys, import, export), the action list's buttons, delay edits and
// row menu, and recording. A recording installs the input hook in one of the recording modes
// and locks the device list and the profile manager until it is stopped, the page goes out of
// use or the device's profile changes; the recorded actions are saved when it ends.
class MacroController : public PageController {
  public:
    MacroController(CMacroControlUI& editor, CTalvenUSBDevice& page, DeviceModel& device,
                    IShellHost& host);
    ~MacroController() override;
    bool Route(const TNotifyUI& msg) override;
    void OnOperationDone(const OperationDone& done) override;
    bool OnHookEvent(int mode, const HookEvent& event) override;
    void OnLeaving() override { StopRecording(); }
    // The macro list changed under the editor (tavroctl through the program): it is shown
    // anew, the selection kept where it can be.
    void Refresh() override;

    // Starts recording with a time mode (RecordTimeMode) and a recording hook mode.
    void StartRecording(int timeMode, int hookMode);
    void StopRecording();
    bool IsRecording() const { return hookMode_ != kHookOff; }

  private:
    // The macro list changed on disk: the device (its name lists, keys on vanished macros)
    // and the page (the key editor's macro choice, the key captions) follow.
    void MacroListChanged();
    void DeleteSelectedMacro();
    void OpenActionMenu();
    bool OnMenuCommand(const QString& command);

    QPointer<CMacroControlUI> editor_;
    CTalvenUSBDevice& page_;
    DeviceModel& device_;
    IShellHost& host_;
    int hookMode_ = kHookOff;
    QPointer<QMenu> menu_;
};

}  // namespace tavro
