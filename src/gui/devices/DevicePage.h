// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "core/devices/DeviceListener.h"
#include "gui/devices/KeyPicture.h"
#include "gui/devices/PageController.h"
#include "gui/ui/Containers.h"

namespace tavro {

class CDeviceOptionUI;
class CDeviceProfileUI;
class CLightControlUI;
class CMpDevicePowerUI;
class DeviceModel;
class KeyController;
class SyncEngine;

// The page of one device: a container built from the device kind's page layout, bound to the
// device's model. It shows what the model holds (name, connection, battery, profiles,
// lighting, the device's picture with its lights and key captions); the model's reports reach
// it on the UI thread (Refresh, ShowStatus, OnOperationDone). Its editors are found by their
// names (the profile manager "DeviceProfileItem", the lighting editor "LightControlItem") and
// each gets a controller that takes the routes of its controls; the function tabs have theirs;
// the key, macro and settings editors join the same way.
class CTalvenUSBDevice : public CHorizontalLayoutUI {
  public:
    explicit CTalvenUSBDevice(int kind = 0) : kind_(kind) {}
    QString GetClass() const override { return QStringLiteral("TalvenUSBDevice"); }
    // The kind the page was made for: 1 keyboard, 2 mouse, 3 mouse pad, 7 headset.
    int GetKind() const { return kind_; }

    // Binds the page to its model: the editors get their controllers, and the page shows the
    // model. `host` gives the controllers the window's prompts and dialogs, `sync` the light
    // synchronisation the model takes part in (none: the page offers no same-mode press). A
    // page whose layout is lazy is built, and bound, when it first shows; until then it has no
    // controls and tells only its entry and power indicator.
    void Bind(DeviceModel& model, IShellHost& host, std::shared_ptr<SyncEngine> sync = nullptr);
    // Built and bound (its editors of the other function pages may still wait: BuildEditors).
    bool IsBuilt() const;
    // Called once the page is bound: in Bind, or when a lazy page is built.
    void SetOnBound(std::function<void()> onBound) { onBound_ = std::move(onBound); }
    // The editors of the function pages other than lighting are built when one of those pages
    // is first opened (their containers are lazy in the page's layout), and bound then.
    void BuildEditors();
    bool EditorsBuilt() const { return editorsBound_; }
    // An editor's controller joins the page's routing.
    void AddController(std::unique_ptr<PageController> controller);
    // Hands a notification to the controllers; true when one took it.
    bool Route(const TNotifyUI& msg);
    // An operation of the device ended; a timer of the window started by a controller fired.
    void OnOperationDone(const OperationDone& done);
    bool OnShellTimer(int id);
    // An event of the input hook, for the page's editors; true when one took it.
    bool OnHookEvent(int mode, const HookEvent& event);
    // The page goes out of use (its entry is hidden, the program ends): pending input ends.
    void OnLeaving();
    DeviceModel* Model() const { return model_; }
    void SetOptionItem(CDeviceOptionUI* entry) { entry_ = entry; }
    CDeviceOptionUI* GetOptionItem() const { return entry_; }
    void SetPowerItem(CMpDevicePowerUI* power);
    CMpDevicePowerUI* GetPowerItem() const { return power_; }
    // The control holding the key buttons, repainted with the light preview; none for a page
    // without a picture.
    CControlUI* GetSelectPanel() const;

    // The function page shown (1 lighting, 2 keys, ...; FunctionPages.h): the tab, the body
    // and what goes with them.
    void SelectFunctionPage(int page);
    int GetFunctionPage() const { return functionPage_; }
    // The mouse's pictures: view t of "mouse_device_seting_layout" (0 when there is none) and
    // its option in "mouse_option_layout".
    void SelectSettingsTab(int t);
    // Shows the device's light colours on its picture (the keyboard's only on its lighting
    // page, dark on the others; nothing while lighting control is off).
    void PaintPicture();
    // The captions and tool tips of the picture's keys, from the device's key list, and the
    // mouse's button list and logo tip; the key the key editor works on is marked.
    void RefreshKeyCaptions();
    // The key the key editor works on (-1: none), marked on the picture.
    void SetSelectedKey(int position);
    // The key editor's controller, when the page has the editor (the input hook hands it the
    // keys it captures).
    KeyController* GetKeyController() const { return keys_; }

    CDeviceProfileUI* ProfileItem();
    CLightControlUI* LightItem();

    // Redraws the page from the model.
    virtual void Refresh();
    // A status block arrived: the battery on the page and in the power indicator.
    void ShowStatus(const DeviceStatus& status);
    // The device's connection changed (opened, closed, moved between cable and receiver, or
    // it stopped answering or answers again).
    void ShowConnection();

  private:
    CControlUI* Sub(const char* name) const;
    // The page's containers whose children are not built yet.
    std::vector<CContainerUI*> DeferredParts() const;
    void BindParts();
    void BindEditors();

    const int kind_;
    DeviceModel* model_ = nullptr;
    IShellHost* host_ = nullptr;
    std::shared_ptr<SyncEngine> sync_;
    std::function<void()> onBound_;
    bool editorsBound_ = false;
    CDeviceOptionUI* entry_ = nullptr;
    CMpDevicePowerUI* power_ = nullptr;
    QPointer<QWidget> profileItem_, lightItem_;
    std::vector<std::unique_ptr<PageController>> controllers_;
    CKeyPicture picture_;
    int functionPage_ = 1;
    int selectedKey_ = -1;
    KeyController* keys_ = nullptr;
};

class CTalvenKeyboardDevice : public CTalvenUSBDevice {
  public:
    CTalvenKeyboardDevice() : CTalvenUSBDevice(1) {}
    QString GetClass() const override { return QStringLiteral("TalvenKeyboardDevice"); }
};

// The mouse keeps the base class name; its layout element is "TalvenMouseDevice".
class CTalvenMouseDevice : public CTalvenUSBDevice {
  public:
    CTalvenMouseDevice() : CTalvenUSBDevice(2) {}
};

class CTalvenMousePadDevice : public CTalvenUSBDevice {
  public:
    CTalvenMousePadDevice() : CTalvenUSBDevice(3) {}
    QString GetClass() const override { return QStringLiteral("TalvenMousePadDevice"); }
};

class CTalvenHS6533Device : public CTalvenUSBDevice {
  public:
    CTalvenHS6533Device() : CTalvenUSBDevice(7) {}
    QString GetClass() const override { return QStringLiteral("TalvenHS6533Device"); }
};

// The page for a layout element ("TalvenKeyboardDevice", "TalvenMouseDevice",
// "TalvenMousePadDevice", "TalvenHS6533Device"; compared without regard to case), or null.
CTalvenUSBDevice* CreateDevicePage(const QString& element);

}  // namespace tavro
