// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>

#include "core/devices/Operations.h"
#include "gui/ui/Containers.h"

namespace tavro {

class CLabelUI;
class COptionUI;
class CTalvenUSBDevice;
class DeviceModel;

// What a device list entry asks of the window that lists it.
class IDeviceEntryHost {
  public:
    // Shows or hides the entry at `index` of the device list (and selects an entry as the
    // list's rules say).
    virtual void SetEntryVisible(int index, bool visible) = 0;
    // The window is active or under the pointer: only then is the light preview repainted.
    virtual bool IsWindowActive() const = 0;
    // Some of the window can be seen (it is mapped, not minimised nor hidden).
    virtual bool IsWindowExposed() const = 0;

  protected:
    ~IDeviceEntryHost() = default;
};

// One device in the main window's device list: an option that selects the device's page, an
// option that marks it for light synchronisation and its name. It is also the device's clock:
// its one-shot timers connect the device, drive the light stream and the status polling and
// watch the wireless link of a device on its receiver. Each timer posts its operation to the
// device's command worker; what needs the answer happens in OnOperationDone. The 50 ms paint
// runs only while the device's picture can be seen (its entry selected, the window exposed and
// active or under the pointer) or the device is streamed, and the device computes its colours
// only while its picture is seen (DeviceModel::SetLightWatched).
class CDeviceOptionUI : public CHorizontalLayoutUI {
  public:
    // Timers (each one-shot: killed when it fires, re-armed explicitly).
    static constexpr int kTimerPaint = 1000;        // 50 ms: the light stream and preview (repeats)
    static constexpr int kTimerConnect = 1001;      // 500 ms after the interface opened
    static constexpr int kTimerSyncRequest = 1002;  // the device asked to be read again
    static constexpr int kTimerStatus = 1005;       // status polling, every 5000 ms
    static constexpr int kTimerLink = 1007;         // the link watch on the receiver
    static constexpr int kPaintMs = 50, kConnectMs = 500, kSyncRequestMs = 50, kStatusMs = 5000,
                         kLinkMs = 3000, kFirstStatusMs = 50, kFirstPaintMs = 5;
    static constexpr int kLinkRetryLimit = 20;

    QString GetClass() const override { return QStringLiteral("DeviceOption"); }
    void DoInit() override;

    void SetHost(IDeviceEntryHost* host) { host_ = host; }
    // Chooses the images and the name text of the kind (kind code, variant of the catalogue).
    void SetKind(int kindCode, int variant);
    int GetKindCode() const { return kindCode_; }
    int GetVariant() const { return variant_; }
    // Selecting the entry switches the tab layout `layoutName` to page `index`.
    void BindPage(const QString& layoutName, int index);
    int GetBoundPage() const { return pageIndex_; }
    const QString& GetBoundLayoutName() const { return pageLayout_; }
    // The tab layout of the power indicators and this device's page in it (-1: none; a
    // negative index leaves the stored one).
    void SetPowerSwitch(const QString& name, int index);
    int GetPowerIndex() const { return powerIndex_; }
    const QString& GetPowerSwitchName() const { return powerSwitch_; }
    void SetGroup(const QString& group);
    void SetName(const QString& text);
    // The line under the name: how the device is connected (a text id).
    void SetStateText(const QString& textId);
    // The device page (not owned).
    void SetDevice(CTalvenUSBDevice* device);
    CTalvenUSBDevice* GetDevice() const { return device_; }
    DeviceModel* GetModel() const;
    // The control the light preview is painted in (repainted with the light stream). A page
    // built while its entry is already chosen starts its paint here.
    void SetSelectPanel(CControlUI* panel);

    void SetVisible(bool visible) override;
    bool IsShown() const { return shown_; }
    // Selecting switches the bound tab layout and the power switch to this device.
    void Select(bool selected);
    bool IsSelected() const;
    void ShowSynchroOption(bool show);
    void MarkSynchronised(bool on);
    bool IsSynchronised() const;

    void StartConnectionTimer();
    // The link watch, only while the device's command channel is open.
    void StartLinkTimer(int ms);
    // The device asked to be read again: it is, shortly, on the UI thread.
    void StartSyncRequestTimer();
    void StopTimers();
    bool IsTimerRunning(int id) const;
    // The window was exposed or hidden, activated or left, the entry selected or not, or the
    // device's mode may have changed: the paint starts, or the device stops computing for a
    // picture nobody sees.
    void UpdateActivity();
    // The device computes its colours for this entry's picture.
    bool IsWatching() const { return watching_; }
    int GetLinkRetries() const { return linkRetries_; }
    // The device was reached and read at least once since its entry was made.
    bool HasConnected() const { return connected_; }

    void OnTimer(int id) override;
    // An operation of the device ended (on the UI thread): the connection and the link
    // checks the timers posted.
    void OnOperationDone(const OperationDone& done);

  private:
    COptionUI* SelectOption();
    COptionUI* SynchroOption();
    CLabelUI* NameLabel();
    void ApplyImages();
    void ShowBoundPages();
    void RequestVisible(bool visible);
    void Arm(int id, int ms);
    void OnConnectTimer();
    void OnPaintTimer();
    void OnStatusTimer();
    void OnLinkTimer();
    void OnConnected(DeviceModel& model, bool linked);
    bool PictureSeen() const;
    void SetWatching(bool watching);

    IDeviceEntryHost* host_ = nullptr;
    CTalvenUSBDevice* device_ = nullptr;
    QPointer<QWidget> selectPanel_;
    QPointer<COptionUI> select_, synchro_;
    QPointer<CLabelUI> name_;
    int kindCode_ = 0;
    int variant_ = 0;
    QString imagePrefix_ = QStringLiteral("unknow_device");
    QString pageLayout_;
    int pageIndex_ = -1;
    QString powerSwitch_;
    int powerIndex_ = -1;
    bool shown_ = true;
    int linkRetries_ = 0;
    bool connected_ = false;
    bool watching_ = false;
};

}  // namespace tavro
