// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <cstdint>
#include <vector>

#include "gui/devices/PageController.h"
#include "gui/keys/KeySetControl.h"

namespace tavro {

class CTalvenUSBDevice;
class DeviceModel;

// The functions a device page's key editor offers: the mouse has them all, the keyboard no
// pointer functions (swing, wheel, DPI, rapid fire) and no gun keys.
std::vector<int> OfferedKeyFunctions(int kind);

// The key assignment editor's part of the page routing. A key clicked on the device's picture
// ("key_" N) is selected and its function shown; the editor's save ("key_butt_keysave") stores
// the code it builds in the device's key list and profile, default and cancel show the key's
// factory and stored codes, and "key_butt_prosave" sends the used macros, the macro block and
// the key table to the device (on its worker). A mouse keeps its last left button: it can be
// neither selected nor saved away ("message_text_6").
class KeyController : public PageController {
  public:
    KeyController(CKeySetControlUI& editor, CTalvenUSBDevice& page, DeviceModel& device,
                  IShellHost& host);
    bool Route(const TNotifyUI& msg) override;
    void OnOperationDone(const OperationDone& done) override;
    void Refresh() override;

    // A key from the single-key capture of the input hook (set-1 scan code and extended flag):
    // on the keyboard-key page it becomes the selected key's code and is saved. True when taken.
    bool CaptureKey(uint8_t scanCode, bool extended);
    // Single-key capture: while "keyset_keyboard_text_edit" has the focus the input hook is
    // installed for one key, and each key pressed is taken by CaptureKey.
    bool OnHookEvent(int mode, const HookEvent& event) override;
    void OnLeaving() override;
    // The save, cancel and download buttons, as when changes wait to be sent.
    void EnableKeyButtons(bool enable);
    // What "key_butt_prosave" does: the used macros, the macro block and the key table go to
    // the device (on its worker).
    void SaveToDevice();
    int SelectedKey() const { return selected_; }

  private:
    void SelectKey(int position);
    // The editor's code into the device's key list and profile; false when refused.
    bool SaveKey();
    std::vector<KeyListEntry> Keys() const;
    bool IsMouse() const;

    QPointer<CKeySetControlUI> editor_;
    CTalvenUSBDevice& page_;
    DeviceModel& device_;
    IShellHost& host_;
    int selected_ = -1;
    bool capturing_ = false;
};

}  // namespace tavro
