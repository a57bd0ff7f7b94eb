#include "gui/devices/DevicePage.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/devices/DeviceModel.h"
#include "core/devices/KeyboardModel.h"
#include "core/discovery/Catalogue.h"
#include "gui/devices/DeviceOption.h"
#include "gui/devices/DevicePower.h"
#include "gui/lighting/LightControl.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

const char* ChargeText(int state) {
    switch (state) {
        case 0:
            return "device_charge_full";
        case 1:
            return "device_charge_charging";
        case 2:
            return "device_charge_battery";
        default:
            return nullptr;
    }
}

}  // namespace

CControlUI* CTalvenUSBDevice::Sub(const char* name) const {
    return GetManager() ? GetManager()->FindSubControlByName(const_cast<CTalvenUSBDevice*>(this),
                                                             QLatin1String(name))
                        : nullptr;
}

CDeviceProfileUI* CTalvenUSBDevice::ProfileItem() {
    if (!profileItem_)
        if (auto* item = dynamic_cast<CDeviceProfileUI*>(Sub("DeviceProfileItem")))
            profileItem_ = item;
    return dynamic_cast<CDeviceProfileUI*>(profileItem_.data());
}

CLightControlUI* CTalvenUSBDevice::LightItem() {
    if (!lightItem_)
        if (auto* item = dynamic_cast<CLightControlUI*>(Sub("LightControlItem"))) lightItem_ = item;
    return dynamic_cast<CLightControlUI*>(lightItem_.data());
}

void CTalvenUSBDevice::SetPowerItem(CMpDevicePowerUI* power) {
    power_ = power;
    if (power_ && model_) power_->ShowPowerLayout(model_->HasStatus() != 0);
}

void CTalvenUSBDevice::Bind(DeviceModel& model) {
    model_ = &model;
    if (power_) power_->ShowPowerLayout(model.HasStatus() != 0);
    // The page shows the stored profile from the start; the device's own state joins it
    // once it is connected.
    model.UseSelectedProfile();
    if (model.NameLists().defaultLightNames.empty()) model.LoadNameLists();
    if (CDeviceProfileUI* profiles = ProfileItem()) profiles->Bind(model.Profiles(), kind_);
    if (CLightControlUI* light = LightItem()) light->SetDeviceKind(kind_);
    Refresh();
}

void CTalvenUSBDevice::Refresh() {
    if (!model_) return;
    const int index = model_->GetModelIndex();
    if (CControlUI* name = Sub("device_name")) {
        name->SetText(index >= 0 && size_t(index) < Models().size()
                          ? QString::fromUtf8(Models()[size_t(index)].displayName)
                          : QString::fromStdString(model_->GetProductName()));
    }
    if (CControlUI* code = Sub("device_model"))
        code->SetText(index >= 0 && size_t(index) < Models().size()
                          ? QString::fromUtf8(Models()[size_t(index)].modelCode)
                          : QString());
    ShowConnection();
    if (const auto status = model_->LastStatus())
        ShowStatus(*status);
    else if (CControlUI* battery = Sub("device_battery"))
        battery->SetText(
            CResourceManager::Instance().GetText(QStringLiteral("device_battery_unknown")));
    if (CControlUI* row = Sub("device_battery_row")) row->SetVisible(model_->HasStatus() != 0);
    if (CDeviceProfileUI* profiles = ProfileItem()) profiles->Fill();
    if (CLightControlUI* light = LightItem()) {
        const DeviceNameLists& names = model_->NameLists();
        light->SetModeList(names.defaultLightNames, names.defaultLightVisible, 4, 4);
        light->ShowRecord(model_->GetLightInfo());
    }
}

void CTalvenUSBDevice::ShowConnection() {
    if (!model_) return;
    const DeviceChannel& ch = model_->commandChannel;
    const QString text = !ch.open.load()          ? QStringLiteral("device_connection_none")
                         : ch.receiverMode.load() ? QStringLiteral("device_connection_receiver")
                                                  : QStringLiteral("device_connection_cable");
    if (CControlUI* connection = Sub("device_connection")) {
        connection->SetResourceText(true);
        connection->SetText(text);
    }
    if (entry_) entry_->SetStateText(text);
}

void CTalvenUSBDevice::ShowStatus(const DeviceStatus& status) {
    if (power_) power_->ShowStatus(status.bytes.data(), status.bytes.size());
    CControlUI* battery = Sub("device_battery");
    if (!battery) return;
    QString text = QStringLiteral("%1%").arg(status.Battery());
    if (const char* charge = ChargeText(status.ChargeState()))
        text +=
            QStringLiteral("  ·  ") + CResourceManager::Instance().GetText(QLatin1String(charge));
    battery->SetText(text);
}

int DownloadDeviceSettings(DeviceModel& device) {
    // The mouse places some of its settings by the screen's size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    return device.DownloadSettings(0, 0, 1, size.width(), size.height());
}

CTalvenUSBDevice::ProfileDownload CTalvenUSBDevice::DownloadProfile() {
    ProfileDownload d;
    if (!model_ || !model_->commandChannel.open.load()) return d;
    const int result = DownloadDeviceSettings(*model_);
    d.sent = result != 0;
    d.failed = result < 0;
    return d;
}

CTalvenUSBDevice::ProfileDownload CTalvenKeyboardDevice::DownloadProfile() {
    ProfileDownload d;
    auto* keyboard = dynamic_cast<KeyboardModel*>(Model());
    if (!keyboard || !keyboard->commandChannel.open.load()) return d;
    const KeyboardModel::DownloadResult r = keyboard->DownloadProfile();
    d.sent = true;
    d.macroOverflow = r.macros > 0 ? r.macros : 0;
    d.failed = r.settings != 1 || r.macros < 0 || (r.macros == 0 && !r.keyTableSent);
    return d;
}

CTalvenUSBDevice* CreateDevicePage(const QString& element) {
    auto is = [&element](const char* name) {
        return element.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("TalvenKeyboardDevice")) return new CTalvenKeyboardDevice;
    if (is("TalvenMouseDevice")) return new CTalvenMouseDevice;
    if (is("TalvenMousePadDevice")) return new CTalvenMousePadDevice;
    if (is("TalvenHS6533Device")) return new CTalvenHS6533Device;
    return nullptr;
}

}  // namespace tavro
