// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/profiles/ProfileController.h"

#include <json/json.h>

#include "core/devices/DeviceModel.h"
#include "core/profiles/JsonFile.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/ui/Control.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {
// Dialog filter for profile import and export, offering only .json files.
const QString kProfileFilter = QStringLiteral("Profile Files(*.json)");
}  // namespace

// Nothing is shown when no download was attempted; example: macros 1 puts 0 into "message_text_16"
// and macros 3 puts (3 - 1) * 4 = 8.
void ShowDownloadOutcome(IShellHost& host, const DownloadResult& d) {
    if (!d.attempted) return;
    if (d.macros > 0) {
        host.NoticeText(CResourceManager::Instance()
                            .GetText(QStringLiteral("message_text_16"))
                            .arg((d.macros - 1) * 4));
    } else if (!d.Ok()) {
        host.Notice("message_text_7");
    }
}

// The profile manager is held through a QPointer, so later calls can check that it still exists.
ProfileController::ProfileController(CDeviceProfileUI& editor, DeviceModel& device,
                                     IShellHost& host)
    : editor_(&editor), device_(device), host_(host) {}

void ProfileController::Refresh() {
    if (editor_) editor_->Fill();
}

// The index is read when this is called and captured by value, so the posted switch uses it even
// if the selection changes later.
void ProfileController::SwitchToSelected() {
    if (!editor_) return;
    const int index = editor_->GetSelectedIndex();
    device_.Post(DeviceOp::kSwitchProfile,
                 [index](DeviceModel& d) { return d.SwitchProfile(index); });
}

// Only the profile-switch timer is claimed; any other id returns false.
bool ProfileController::OnShellTimer(int id) {
    if (id != kTimerProfileSwitch) return false;
    SwitchToSelected();
    return true;
}

void ProfileController::OnOperationDone(const OperationDone& done) {
    // A switch and a reset both refill the list and then show how the download went.
    if (done.op != DeviceOp::kSwitchProfile && done.op != DeviceOp::kResetProfile) return;
    if (editor_) editor_->Fill();
    ShowDownloadOutcome(host_, done.download);
}

bool ProfileController::Route(const TNotifyUI& msg) {
    if (!msg.sender || !editor_) return false;
    CDeviceProfileUI& profiles = *editor_;
    const QString name = msg.sender->GetName();
    if (msg.type == QLatin1String("itemselect")) {
        if (!IsControl(name, "device_profile_combo")) return false;
        // A selection only starts the 400 ms timer; the switch itself happens in OnShellTimer.
        host_.StartShellTimer(kTimerProfileSwitch, 400);
        return true;
    }
    if (msg.type != QLatin1String("click")) return false;
    if (IsControl(name, "device_add_btn")) {
        // An add that the list refuses after confirmation gives "message_text_30".
        if (host_.Confirm("message_text_27") && profiles.AddProfile() == 0)
            host_.Notice("message_text_30");
    } else if (IsControl(name, "device_sub_btn")) {
        // The selection moves to a neighbour, which the device then takes.
        if (host_.Confirm("message_text_29") && profiles.DeleteProfile() == 1) SwitchToSelected();
    } else if (IsControl(name, "device_copy_btn")) {
        // The copy's result is not checked and gives no notice.
        if (host_.Confirm("message_text_26")) profiles.CopyProfile();
    } else if (IsControl(name, "device_reset_btn")) {
        if (host_.Confirm("message_text_22")) {
            // The reset runs as a posted operation, and the host is told at once without waiting
            // for it.
            device_.Post(DeviceOp::kResetProfile, [](DeviceModel& d) { return d.ResetProfile(); });
            host_.OnProfileReset();
        }
    } else if (IsControl(name, "device_profile_edit_save_btn")) {
        const QString text = profiles.GetNameEditText();
        // An empty name ends the click without a notice.
        if (text.isEmpty()) return true;
        const int result = profiles.RenameProfile(text);
        // 0 (no selection, or another profile's name) gives "message_text_5", 2 (blank name) gives
        // "message_text_25", and 1 shows nothing.
        if (result == 0) host_.Notice("message_text_5");
        if (result == 2) host_.Notice("message_text_25");
    } else if (IsControl(name, "device_import_btn")) {
        // Import and export both need a current profile UUID and do nothing without one.
        if (profiles.GetCurrentUuid().empty()) return true;
        const QString path = host_.ChooseOpenFile(kProfileFilter);
        if (path.isEmpty()) return true;
        // Only a profile document of this program: it has a name and an identifier.
        const Json::Value doc = JsonFile::ReadJsonFile(path.toStdString());
        // A file that does not read as such an object is skipped without a notice.
        if (!doc.isObject() || !doc.isMember("profilename") || !doc.isMember("profileUUID"))
            return true;
        profiles.ImportProfile(path.toStdString());
    } else if (IsControl(name, "device_export_btn")) {
        if (profiles.GetCurrentUuid().empty()) return true;
        const QString path = host_.ChooseSaveFile(kProfileFilter);
        if (!path.isEmpty()) profiles.ExportProfile(path.toStdString());
    } else if (IsControl(name, "profile_fun_spread_btn")) {
        profiles.ShowProfileMenu(!profiles.IsProfileMenuShown());
    } else {
        // Click names not listed here are returned unhandled.
        return false;
    }
    return true;
}

}  // namespace tavro
