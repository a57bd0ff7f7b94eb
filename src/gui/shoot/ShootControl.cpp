// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/shoot/ShootControl.h"

#include <algorithm>

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// The file dialog filter for importing and exporting a gun's shoot data.
const QString kShootFilter = QStringLiteral("Shoot Files(*.shoot)");

bool Is(const TNotifyUI& msg, const char* type) {
    return msg.type == QLatin1String(type);
}

// Sets the check's text to one of the two given resource ids according to its current state;
// anything that is not a check box is left alone.
void ShowCheckText(CControlUI* check, const char* ticked, const char* unticked) {
    auto* box = dynamic_cast<CCheckBoxUI*>(check);
    if (!box) return;
    box->SetResourceText(true);
    box->SetText(QLatin1String(box->GetCheck() ? ticked : unticked));
}

}  // namespace

CControlUI* CShootControlUI::Sub(const QString& name) const {
    // FindSubControlByName takes a non-const root, hence the const_cast; null before the control
    // has a manager.
    return GetManager()
               ? GetManager()->FindSubControlByName(const_cast<CShootControlUI*>(this), name)
               : nullptr;
}

CControlUI* CShootControlUI::Indexed(const char* prefix, int i) const {
    return Sub(QLatin1String(prefix) + QString::number(i));
}

void CShootControlUI::InitShootPage(const FireKeyFiles& files) {
    // The files are kept and EnsureGuns runs before any bullet is read; until then files_ tests
    // false, and the reads and writes below show an empty bullet or return 0.
    files_ = files;
    files_->EnsureGuns();
    for (const char* name : {"bullet_x_eidt", "bullet_y_eidt", "bullet_delay_eidt"})
        if (auto* edit = dynamic_cast<CEditUI*>(Sub(QLatin1String(name)))) {
            // The bullet edits take digits only, at most five of them.
            edit->SetNumberOnly(true);
            edit->SetMaxChar(5);
        }
}

void CShootControlUI::SelectGun(int gun) {
    for (int g = 0; g < FireKeyFiles::kGuns; ++g)
        if (auto* option = dynamic_cast<COptionUI*>(Indexed("shoot_gun_op_", g)))
            option->Selected(false, false);
    // Out-of-range guns are clamped, for example -1 becomes gun 0; the picture tab follows the
    // gun's index.
    selectedGun_ = std::clamp(gun, 0, FireKeyFiles::kGuns - 1);
    if (auto* option = dynamic_cast<COptionUI*>(Indexed("shoot_gun_op_", selectedGun_)))
        option->Selected(true, false);
    if (auto* pictures =
            dynamic_cast<CTabLayoutUI*>(Sub(QStringLiteral("shoot_image_display_switch"))))
        pictures->SelectItem(selectedGun_);
}

void CShootControlUI::SelectBullet(int bullet) {
    for (int b = 0; b < FireKeyFiles::kBullets; ++b)
        if (auto* option = dynamic_cast<COptionUI*>(Indexed("bullet_op_", b)))
            option->Selected(false, false);
    // Clamped like the gun; the index label shows it from 1, so bullet 0 is shown as "1".
    selectedBullet_ = std::clamp(bullet, 0, FireKeyFiles::kBullets - 1);
    if (auto* option = dynamic_cast<COptionUI*>(Indexed("bullet_op_", selectedBullet_)))
        option->Selected(true, false);
    if (CControlUI* index = Sub(QStringLiteral("bullet_select_index")))
        index->SetText(QString::number(selectedBullet_ + 1));
    ShowBullet();
}

void CShootControlUI::ShowBullet() {
    Bullet b;
    // Without files, or when the read fails, the default Bullet is shown.
    if (!files_ || !files_->ReadBullet(selectedGun_, selectedBullet_, b)) b = Bullet{};
    if (auto* x = dynamic_cast<CCheckBoxUI*>(Sub(QStringLiteral("bullet_x_check"))))
        x->SetCheck(b.left);
    if (auto* y = dynamic_cast<CCheckBoxUI*>(Sub(QStringLiteral("bullet_y_check"))))
        y->SetCheck(b.up);
    // Must come after the checks are set, since the texts follow their state.
    SetCheckTexts();
    const std::pair<const char*, int> fields[] = {
        {"bullet_x_eidt", b.x}, {"bullet_y_eidt", b.y}, {"bullet_delay_eidt", b.delay}};
    for (const auto& [name, value] : fields)
        if (CControlUI* edit = Sub(QLatin1String(name))) edit->SetText(QString::number(value));
}

void CShootControlUI::SetCheckTexts() {
    ShowCheckText(Sub(QStringLiteral("bullet_x_check")), "mouse_move_to_left_text",
                  "mouse_move_to_right_text");
    ShowCheckText(Sub(QStringLiteral("bullet_y_check")), "mouse_move_to_up_text",
                  "mouse_move_to_down_text");
}

CShootControlUI::Edited CShootControlUI::ReadFields() const {
    // The fields are read in order and reading stops at the first bad one, which sets refusal and
    // max; for example, a non-number typed in x leaves y and delay unread.
    Edited e;
    auto checked = [this](const char* name) {
        auto* box = dynamic_cast<CCheckBoxUI*>(Sub(QLatin1String(name)));
        return box && box->GetCheck();
    };
    e.bullet.left = checked("bullet_x_check");
    e.bullet.up = checked("bullet_y_check");
    const struct {
        const char* name;
        int* value;
        int max;
        const char* refusal;
    } fields[] = {
        {"bullet_x_eidt", &e.bullet.x, FireKeyFiles::kMaxDistance, "shoot_distance_refused"},
        {"bullet_y_eidt", &e.bullet.y, FireKeyFiles::kMaxDistance, "shoot_distance_refused"},
        {"bullet_delay_eidt", &e.bullet.delay, FireKeyFiles::kMaxDelay, "shoot_delay_refused"},
    };
    for (const auto& f : fields) {
        CControlUI* edit = Sub(QLatin1String(f.name));
        bool number = false;
        *f.value = edit ? edit->GetText().trimmed().toInt(&number) : 0;
        if (edit && (!number || *f.value < 0 || *f.value > f.max)) {
            e.refusal = f.refusal;
            e.max = f.max;
            return e;
        }
    }
    return e;
}

int CShootControlUI::SaveCurrentBullet() {
    // Returns 0 when there is nothing to do (no files, or the bullet is unchanged), -1 when a
    // field is refused, and otherwise WriteBullet's result.
    if (!files_ || selectedBullet_ < 0) return 0;
    const Edited e = ReadFields();
    if (e.refusal) return -1;
    Bullet stored;
    // A bullet equal to the stored one is not written again.
    if (files_->ReadBullet(selectedGun_, selectedBullet_, stored) && stored == e.bullet) return 0;
    return files_->WriteBullet(selectedGun_, selectedBullet_, e.bullet);
}

int CShootControlUI::ResetGun(int gun) {
    // `gun` is reset, but the display is redrawn from the selected gun's current bullet.
    const int done = files_ ? files_->ResetGun(gun) : 0;
    SelectBullet(selectedBullet_);
    return done;
}

int CShootControlUI::ImportGun(const std::string& path) {
    if (path.empty() || !files_) return 0;
    // The import always goes into the selected gun, and its current bullet is then shown again.
    const int done = files_->ImportGun(selectedGun_, path);
    SelectBullet(selectedBullet_);
    return done;
}

int CShootControlUI::ExportGun(const std::string& path) const {
    if (path.empty() || !files_) return 0;
    return files_->ExportGun(selectedGun_, path);
}

ShootController::ShootController(CShootControlUI& editor, DeviceModel& device, IShellHost& host)
    : editor_(&editor), device_(device), host_(host) {}

void ShootController::SaveFields() {
    // Acts only on a refusal; the fields are read again to learn which refusal and its bounds for
    // the notice.
    if (!editor_ || editor_->SaveCurrentBullet() != -1) return;
    const CShootControlUI::Edited e = editor_->ReadFields();
    // Refused, not cut to what fits: the bullet is shown as it is stored.
    editor_->ShowBullet();
    host_.NoticeText(
        CResourceManager::Instance().GetText(QLatin1String(e.refusal)).arg(e.min).arg(e.max));
}

bool ShootController::Route(const TNotifyUI& msg) {
    if (!msg.sender || !editor_) return false;
    CShootControlUI& editor = *editor_;
    const QString name = msg.sender->GetName();
    int n = IndexAfterPrefix(name, "shoot_gun_op_");
    if (n >= 0 && n < FireKeyFiles::kGuns) {
        if (Is(msg, "selectchanged")) {
            // The gun changes while the bullet index stays the same; that bullet is then shown as
            // the new gun holds it.
            editor.SelectGun(n);
            editor.ShowBullet();
        }
        return true;
    }
    n = IndexAfterPrefix(name, "bullet_op_");
    if (n >= 0 && n < FireKeyFiles::kBullets) {
        if (Is(msg, "selectchanged")) editor.SelectBullet(n);
        return true;
    }
    if (IsControl(name, "bullet_x_eidt") || IsControl(name, "bullet_y_eidt") ||
        IsControl(name, "bullet_delay_eidt")) {
        // Typed values are kept when the edit loses focus or Enter is pressed.
        if (Is(msg, "killfocus") || Is(msg, "return")) SaveFields();
        return true;
    }
    if (IsControl(name, "bullet_x_check") || IsControl(name, "bullet_y_check")) {
        // A direction is part of the bullet: it is kept as soon as it changes.
        if (Is(msg, "selectchanged")) {
            editor.SetCheckTexts();
            SaveFields();
        }
        return true;
    }
    // The remaining controls act on clicks only; any other message is passed on.
    if (!Is(msg, "click")) return false;
    if (IsControl(name, "bullet_selected_prev")) {
        editor.PrevBullet();
    } else if (IsControl(name, "bullet_selected_next")) {
        editor.NextBullet();
    } else if (IsControl(name, "shootdate_reset_btn")) {
        editor.ResetGun(editor.SelectedGun());
    } else if (IsControl(name, "shootdate_import_btn")) {
        const QString path = host_.ChooseOpenFile(kShootFilter);
        // Anything but 1 counts as a failed import; a cancelled dialog gives an empty path and no
        // notice.
        if (!path.isEmpty() && editor.ImportGun(path.toStdString()) != 1)
            host_.Notice("shoot_import_failed");
    } else if (IsControl(name, "shootdate_export_btn")) {
        const QString path = host_.ChooseSaveFile(kShootFilter);
        if (!path.isEmpty() && editor.ExportGun(path.toStdString()) != 1)
            host_.Notice("shoot_export_failed");
    } else if (IsControl(name, "shootdate_save_btn")) {
        SaveFields();  // what is typed and not yet kept goes too
        // The download runs on the device's worker; OnOperationDone reports any failure.
        device_.Post(DeviceOp::kFireKeys, [](DeviceModel& d) {
            OperationDone done;
            if (auto* fire = FindCapability<FireKeyCapability>(d))
                done.result = fire->DownloadShootData();
            return done;
        });
    } else {
        return false;
    }
    return true;
}

void ShootController::OnOperationDone(const OperationDone& done) {
    // A download whose result is not 1 brings up a notice.
    if (done.op == DeviceOp::kFireKeys && done.result != 1) host_.Notice("message_text_7");
    // A command of tavroctl may have changed the files.
    if (done.op == DeviceOp::kCommand && editor_) editor_->ShowBullet();
}

std::unique_ptr<PageController> CreateShootController(CShootControlUI* editor, DeviceModel& device,
                                                      IShellHost& host) {
    // Null without an editor or without the fire key capability.
    auto* fire = FindCapability<FireKeyCapability>(device);
    if (!editor || !fire) return nullptr;
    // The files must be set before SelectBullet, which reads the selected bullet from them.
    editor->InitShootPage(fire->FireKeys());
    editor->SelectGun(0);
    editor->SelectBullet(0);
    return std::make_unique<ShootController>(*editor, device, host);
}

}  // namespace tavro
