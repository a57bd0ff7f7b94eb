// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <string>

#include "gui/ui/Containers.h"

namespace tavro {

class CComboUI;
class CEditUI;
class DeviceModel;

// The profile manager of a device page: its combo box "device_profile_combo" mirrors the
// device's profile list (the list file is the authority), the edit "device_profile_name_edit"
// holds the name being given, and it shows the page's function tabs that the device kind has.
// Operations act on the bound device's list under its state lock and return the list's
// results (1 done, 0 nothing done).
class CDeviceProfileUI : public CHorizontalLayoutUI {
  public:
    QString GetClass() const override { return QStringLiteral("DeviceProfile"); }

    void Bind(DeviceModel& device, int kind);
    // Refills the combo box from the list and selects the list's profile (no notice).
    void Fill();

    // Selects entry `index`, records it in the list file and makes its UUID current.
    int SelectProfile(int index, bool notify = false);
    int GetSelectedIndex() const;
    std::string GetCurrentUuid() const;
    QString GetNameEditText() const;
    void SetNameEditText(const QString& text);
    void ShowProfileMenu(bool show);
    bool IsProfileMenuShown() const;

    int AddProfile();
    int DeleteProfile();
    int CopyProfile();
    int ImportProfile(const std::string& path);
    int ExportProfile(const std::string& path);
    // 1 renamed, 0 no selection or the name is another profile's, 2 blank name.
    int RenameProfile(const QString& name);
    // Tab 1-8 of the page's function tabs; any other number leaves only the last selected.
    void SelectFunctionTab(int tab);

  private:
    CComboUI* Combo() const;
    CEditUI* NameEdit() const;
    CControlUI* Sub(const char* name) const;
    void ShowTabsOfKind();

    DeviceModel* device_ = nullptr;
    int kind_ = 0;
};

}  // namespace tavro
