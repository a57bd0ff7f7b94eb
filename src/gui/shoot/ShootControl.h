// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/devices/FireKeys.h"
#include "gui/devices/PageController.h"
#include "gui/ui/Containers.h"

namespace tavro {

class CCheckBoxUI;
class DeviceModel;

// The fire-key editor of the mouse page ("ShootControlItem"): the four guns "shoot_gun_op_" g
// with their pictures in "shoot_image_display_switch", the thirty bullets "bullet_op_" b, the
// bullet shown in "bullet_select_index" and stepped with "bullet_selected_prev"/"_next", and
// its moves: "bullet_x_check" (left when ticked, else right), "bullet_x_eidt", "bullet_y_check"
// (up when ticked, else down), "bullet_y_eidt" and the delay "bullet_delay_eidt". It keeps no
// bullets of its own: every display reads the gun's file and every change rewrites it.
class CShootControlUI : public CHorizontalLayoutUI {
  public:
    QString GetClass() const override { return QStringLiteral("ShootControl"); }

    // The mouse's fire-key files; a gun whose file cannot be read gets its default.
    void InitShootPage(const FireKeyFiles& files);
    void SelectGun(int gun);
    void SelectBullet(int bullet);
    void PrevBullet() { SelectBullet(selectedBullet_ - 1); }
    void NextBullet() { SelectBullet(selectedBullet_ + 1); }
    int SelectedGun() const { return selectedGun_; }
    int SelectedBullet() const { return selectedBullet_; }
    void ShowBullet();
    void SetCheckTexts();

    // What the editor's fields make of the selected bullet.
    struct Edited {
        Bullet bullet;
        // Empty when every field holds a value the mouse can take; else the text id of the
        // refusal and the range it names.
        const char* refusal = nullptr;
        int min = 0, max = 0;
    };
    Edited ReadFields() const;
    // Writes the fields into the selected bullet's file. 1 written, 0 nothing to write (no
    // files or no bullet), -1 refused (ReadFields says why; the file is left as it was).
    int SaveCurrentBullet();
    int ResetGun(int gun);
    int ImportGun(const std::string& path);
    int ExportGun(const std::string& path) const;

  private:
    CControlUI* Sub(const QString& name) const;
    CControlUI* Indexed(const char* prefix, int i) const;

    std::optional<FireKeyFiles> files_;
    int selectedGun_ = 0;
    int selectedBullet_ = -1;
};

// The routes of the fire-key editor: its choices and fields, and saving to the mouse,
// resetting, importing and exporting a gun ("*.shoot" files).
class ShootController : public PageController {
  public:
    ShootController(CShootControlUI& editor, DeviceModel& device, IShellHost& host);
    bool Route(const TNotifyUI& msg) override;
    void OnOperationDone(const OperationDone& done) override;

  private:
    // Saves the fields; a refused value is named in a notice and the bullet shown again.
    void SaveFields();

    QPointer<CShootControlUI> editor_;
    DeviceModel& device_;
    IShellHost& host_;
};

// The editor's controller on a page whose device has fire keys, or null.
std::unique_ptr<PageController> CreateShootController(CShootControlUI* editor, DeviceModel& device,
                                                      IShellHost& host);

}  // namespace tavro
