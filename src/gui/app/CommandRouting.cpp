// Where the main window routes the notifications of its pages and the commands of its tray
// menu: the shell's own actions, the device list, and the editors of the selected device's
// page (the profile manager and the lighting editor). The key assignment, macro and device
// settings editors join this table as they land; until then their notifications are logged.

#include <json/json.h>

#include <QFileDialog>

#include "core/devices/DeviceModel.h"
#include "core/platform/Diagnostics.h"
#include "core/profiles/JsonFile.h"
#include "gui/app/MainWnd.h"
#include "gui/devices/DevicePage.h"
#include "gui/lighting/LightControl.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/ui/MsgWnd.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

bool Is(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const QString kProfileFilter = QStringLiteral("Profile Files(*.json)");

}  // namespace

void CMainWnd::RouteCommand(TNotifyUI& msg) {
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    if (msg.type == QLatin1String("click")) {
        if (Is(name, "closebtn")) return HideToTray();
        if (Is(name, "minbtn")) return showMinimized();
        if (Is(name, "maxbtn")) return showMaximized();
        if (Is(name, "restorebtn")) return showNormal();
        if (Is(name, "nodevice_ok_btn")) return hide();
        if (Is(name, "control_light_status")) return SetLightControl(GetLightControl() ? 0 : 1);
        if (Is(name, "device_select_prev")) return SelectNextEntry(-1);
        if (Is(name, "device_select_next")) return SelectNextEntry(1);
    }
    // Everything else belongs to the selected device's page; without one it does nothing.
    if (CTalvenUSBDevice* device = SelectedDevice(); device && device->Model()) {
        if (CLightControlUI* light = device->LightItem())
            if (HandleLightNotify(msg, *light, *device->Model())) return;
        RouteProfileCommand(msg, *device);
        return;
    }
    DebugLogf("route %s of %s: no handler", qPrintable(msg.type), qPrintable(name));
}

void CMainWnd::RouteProfileCommand(TNotifyUI& msg, CTalvenUSBDevice& device) {
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    CDeviceProfileUI* profiles = device.ProfileItem();
    if (!profiles) return;
    if (msg.type == QLatin1String("itemselect")) {
        // The device follows the choice a moment later, so that a quick run through the list
        // does not download every profile on the way.
        if (Is(name, "device_profile_combo")) SetTimer(kTimerProfileSwitch, 400);
        return;
    }
    if (msg.type != QLatin1String("click")) {
        DebugLogf("route %s of %s: no handler yet", qPrintable(msg.type), qPrintable(name));
        return;
    }
    if (Is(name, "device_add_btn")) {
        if (Confirm("message_text_27") && profiles->AddProfile() != 1) Notice("message_text_30");
    } else if (Is(name, "device_sub_btn")) {
        // The selection moves to a neighbour, which the device then takes.
        if (Confirm("message_text_29") && profiles->DeleteProfile() == 1)
            SwitchProfile(device, false);
    } else if (Is(name, "device_copy_btn")) {
        if (Confirm("message_text_26")) profiles->CopyProfile();
    } else if (Is(name, "device_reset_btn")) {
        if (Confirm("message_text_22") && profiles->ResetProfile() == 1)
            SwitchProfile(device, true);
    } else if (Is(name, "device_profile_edit_save_btn")) {
        const QString text = profiles->GetNameEditText();
        if (text.isEmpty()) return;
        const int result = profiles->RenameProfile(text);
        if (result == 0) Notice("message_text_5");
        if (result == 2) Notice("message_text_25");
    } else if (Is(name, "device_import_btn")) {
        if (profiles->GetCurrentUuid().empty()) return;
        const QString path = QFileDialog::getOpenFileName(this, {}, {}, kProfileFilter);
        if (path.isEmpty()) return;
        // Only a profile document of this program: it has a name and an identifier.
        const Json::Value doc = JsonFile::ReadJsonFile(path.toStdString());
        if (!doc.isObject() || !doc.isMember("profilename") || !doc.isMember("profileUUID")) return;
        profiles->ImportProfile(path.toStdString());
    } else if (Is(name, "device_export_btn")) {
        if (profiles->GetCurrentUuid().empty()) return;
        const QString path = QFileDialog::getSaveFileName(this, {}, {}, kProfileFilter);
        if (!path.isEmpty()) profiles->ExportProfile(path.toStdString());
    } else if (Is(name, "profile_fun_spread_btn")) {
        profiles->ShowProfileMenu(!profiles->IsProfileMenuShown());
    } else {
        DebugLogf("route click of %s: no handler yet", qPrintable(name));
    }
}

void CMainWnd::SwitchProfile(CTalvenUSBDevice& device, bool reset) {
    DeviceModel* model = device.Model();
    CDeviceProfileUI* profiles = device.ProfileItem();
    if (!model || !profiles) return;
    if (!reset && profiles->SelectProfile(profiles->GetSelectedIndex()) != 1) return;
    model->UseSelectedProfile();
    model->RefreshPage();
    const CTalvenUSBDevice::ProfileDownload d = device.DownloadProfile();
    if (d.macroOverflow > 0) {
        const QString text = CResourceManager::Instance()
                                 .GetText(QStringLiteral("message_text_16"))
                                 .arg((d.macroOverflow - 1) * 4);
        CMsgWnd::ShowMessage(this, {}, text, false, pm_.GetDPI(), 0);
    } else if (d.failed) {
        Notice("message_text_7");
    }
}

bool CMainWnd::Confirm(const char* textId) {
    return CMsgWnd::ShowMessage(this, {}, QLatin1String(textId), true, pm_.GetDPI(), 1) == 1;
}

void CMainWnd::Notice(const char* textId) {
    CMsgWnd::ShowMessage(this, {}, QLatin1String(textId), true, pm_.GetDPI(), 0);
}

void CMainWnd::OnMenuCommand(const MenuCommand& command) {
    if (command.name == QLatin1String("exit")) {
        ClosePopups();
        close();
        return;
    }
    DebugLogf("tray menu %s: no handler yet", qPrintable(command.name));
}

}  // namespace tavro
