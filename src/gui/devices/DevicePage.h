#pragma once

#include <QPointer>

#include "core/devices/DeviceListener.h"
#include "gui/ui/Containers.h"

namespace tavro {

class CDeviceOptionUI;
class CDeviceProfileUI;
class CLightControlUI;
class CMpDevicePowerUI;
class DeviceModel;

// The page of one device: a container built from the device kind's page layout, bound to the
// device's model. It shows what the model holds (name, connection, battery, profiles,
// lighting) and hands its editors the model; the model's reports reach it on the UI thread
// (Refresh, ShowStatus). The editors of the page are found by their names: the profile manager
// "DeviceProfileItem" and the lighting editor "LightControlItem"; the key, macro and settings
// editors join the same way.
class CTalvenUSBDevice : public CHorizontalLayoutUI {
  public:
    explicit CTalvenUSBDevice(int kind = 0) : kind_(kind) {}
    QString GetClass() const override { return QStringLiteral("TalvenUSBDevice"); }
    // The kind the page was made for: 1 keyboard, 2 mouse, 3 mouse pad, 7 headset.
    int GetKind() const { return kind_; }

    // Binds the page to its model: the profile manager and the lighting editor get the
    // device's lists, and the page shows the model.
    void Bind(DeviceModel& model);
    DeviceModel* Model() const { return model_; }
    void SetOptionItem(CDeviceOptionUI* entry) { entry_ = entry; }
    CDeviceOptionUI* GetOptionItem() const { return entry_; }
    void SetPowerItem(CMpDevicePowerUI* power);
    CMpDevicePowerUI* GetPowerItem() const { return power_; }
    // The control holding the key buttons, repainted with the light preview; none until the
    // page has a key picture.
    CControlUI* GetSelectPanel() const { return nullptr; }

    CDeviceProfileUI* ProfileItem();
    CLightControlUI* LightItem();

    // Redraws the page from the model.
    virtual void Refresh();
    // A status block arrived: the battery on the page and in the power indicator.
    void ShowStatus(const DeviceStatus& status);
    // The device's connection changed (opened, closed, moved between cable and receiver).
    void ShowConnection();

    // What downloading the current profile came to.
    struct ProfileDownload {
        bool sent = false;      // the device is connected and the download ran
        bool failed = false;    // the device did not take a part of it
        int macroOverflow = 0;  // > 0: the macros do not fit the device; its keys were not sent
    };
    // Sends the current profile to the device when it is connected.
    virtual ProfileDownload DownloadProfile();

  private:
    CControlUI* Sub(const char* name) const;

    const int kind_;
    DeviceModel* model_ = nullptr;
    CDeviceOptionUI* entry_ = nullptr;
    CMpDevicePowerUI* power_ = nullptr;
    QPointer<QWidget> profileItem_, lightItem_;
};

class CTalvenKeyboardDevice : public CTalvenUSBDevice {
  public:
    CTalvenKeyboardDevice() : CTalvenUSBDevice(1) {}
    QString GetClass() const override { return QStringLiteral("TalvenKeyboardDevice"); }
    // The record, the used macros, the macro block and the key table.
    ProfileDownload DownloadProfile() override;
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

// The device's settings downloaded as the main window always sends them: profile 0, byte 0 = 0,
// and for the mouse 1 and the screen's width and height. The device's result.
int DownloadDeviceSettings(DeviceModel& device);

// The page for a layout element ("TalvenKeyboardDevice", "TalvenMouseDevice",
// "TalvenMousePadDevice", "TalvenHS6533Device"; compared without regard to case), or null.
CTalvenUSBDevice* CreateDevicePage(const QString& element);

}  // namespace tavro
