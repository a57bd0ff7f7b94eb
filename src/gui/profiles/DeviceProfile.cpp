// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/profiles/DeviceProfile.h"

#include "core/devices/DeviceModel.h"
#include "core/profiles/ProfileList.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

// Finds a named control under this one through the paint manager; without a manager every lookup
// gives null, and the callers check for that.
CControlUI* CDeviceProfileUI::Sub(const char* name) const {
    return GetManager() ? GetManager()->FindSubControlByName(const_cast<CDeviceProfileUI*>(this),
                                                             QLatin1String(name))
                        : nullptr;
}

// dynamic_cast also gives null for a control of that name that is not a combo box.
CComboUI* CDeviceProfileUI::Combo() const {
    return dynamic_cast<CComboUI*>(Sub("device_profile_combo"));
}

CEditUI* CDeviceProfileUI::NameEdit() const {
    return dynamic_cast<CEditUI*>(Sub("device_profile_name_edit"));
}

// The device's tabs are set up and tab 1 selected before the combo box is filled from the device.
void CDeviceProfileUI::Bind(DeviceModel& device, int kind) {
    device_ = &device;
    kind_ = kind;
    ShowTabsOfKind();
    SelectFunctionTab(1);
    Fill();
}

void CDeviceProfileUI::Fill() {
    CComboUI* combo = Combo();
    if (!combo || !device_) return;
    // The lock is held for the whole refill, so the names and the selected index come from the
    // same state of the list.
    auto lock = device_->LockState();
    const ProfileList& list = device_->Profiles();
    combo->RemoveAll();
    for (const std::string& name : list.GetNames()) {
        const QString text = QString::fromStdString(name);
        combo->AddItem(text, text);
    }
    const int selected = list.GetSelectedIndex();
    // With the notify flag false the combo box is selected without a notice.
    combo->SelectItem(selected, false);
    // A selected index of -1 empties the name edit.
    SetNameEditText(selected >= 0 ? combo->GetItemText(selected) : QString());
}

int CDeviceProfileUI::SelectProfile(int index, bool notify) {
    CComboUI* combo = Combo();
    // An out-of-range index, an unbound device or a missing combo box returns 0 before anything
    // changes.
    if (!combo || !device_ || index < 0 || index >= combo->GetCount()) return 0;
    // The combo box and the name edit change before the list does; when the list refuses (any
    // result but 1), Fill sets them back to the list's own selection.
    combo->SelectItem(index, notify);
    SetNameEditText(combo->GetItemText(index));
    int done;
    {
        auto lock = device_->LockState();
        done = device_->Profiles().SelectProfile(index);
    }
    if (done != 1) Fill();  // the list stays on the profile it had
    return done;
}

int CDeviceProfileUI::GetSelectedIndex() const {
    const CComboUI* combo = Combo();
    return combo ? combo->GetCurSel() : -1;
}

std::string CDeviceProfileUI::GetCurrentUuid() const {
    if (!device_) return {};
    auto lock = device_->LockState();
    return device_->Profiles().GetCurrentUuid();
}

QString CDeviceProfileUI::GetNameEditText() const {
    const CEditUI* edit = NameEdit();
    return edit ? edit->GetText() : QString();
}

void CDeviceProfileUI::SetNameEditText(const QString& text) {
    if (CEditUI* edit = NameEdit()) edit->SetText(text);
}

void CDeviceProfileUI::ShowProfileMenu(bool show) {
    CControlUI* menu = Sub("profile_menu_layout");
    // Does nothing when the menu is already in the requested state, so the height is never changed
    // twice for one state.
    if (!menu || menu->IsVisible() == show) return;
    menu->SetVisible(show);
    // The head of the page grows and shrinks with the menu's row, so that the page closes up.
    const auto* rows = dynamic_cast<CContainerUI*>(menu->GetParent());
    // The height changes only when both heights are fixed and the parent is a container; example:
    // a 30 px row with 5 px padding on a 120 px head gives 155 when shown and 120 again when
    // hidden.
    if (GetFixedHeight() > 0 && menu->GetFixedHeight() > 0 && rows) {
        const int row = menu->GetFixedHeight() + rows->GetChildPadding();
        SetFixedHeight(GetFixedHeight() + (show ? row : -row));
    }
}

bool CDeviceProfileUI::IsProfileMenuShown() const {
    const CControlUI* menu = Sub("profile_menu_layout");
    return menu && menu->IsVisible();
}

// Every change goes through the list (which re-reads and rewrites its file); the combo box
// then shows the list as it is.
int CDeviceProfileUI::AddProfile() {
    if (!device_ || !Combo()) return 0;
    auto lock = device_->LockState();
    const int done = device_->Profiles().AddProfile();
    Fill();
    return done;
}

int CDeviceProfileUI::DeleteProfile() {
    if (!device_ || !Combo()) return 0;
    auto lock = device_->LockState();
    const int done = device_->Profiles().DeleteProfile();
    Fill();
    return done;
}

int CDeviceProfileUI::CopyProfile() {
    if (!device_ || !Combo()) return 0;
    auto lock = device_->LockState();
    const int done = device_->Profiles().CopyProfile();
    Fill();
    return done;
}

int CDeviceProfileUI::ImportProfile(const std::string& path) {
    if (!device_ || !Combo()) return 0;
    auto lock = device_->LockState();
    const int done = device_->Profiles().ImportProfile(path);
    Fill();
    return done;
}

int CDeviceProfileUI::ExportProfile(const std::string& path) {
    // Export alone neither checks for the combo box nor refills it.
    if (!device_) return 0;
    auto lock = device_->LockState();
    return device_->Profiles().ExportProfile(path);
}

int CDeviceProfileUI::RenameProfile(const QString& name) {
    if (!device_ || !Combo()) return 0;
    auto lock = device_->LockState();
    const int result = device_->Profiles().RenameProfile(name.toStdString());
    // Only a successful rename refills; after a result of 0 or 2 the combo box is left as it was.
    if (result == 1) Fill();
    return result;
}

void CDeviceProfileUI::SelectFunctionTab(int tab) {
    // Eight tab names are walked, and names without a matching option are skipped.
    for (int i = 0; i < 8; ++i) {
        auto* option = dynamic_cast<COptionUI*>(Sub(kFunctionTabNames[i]));
        if (!option) continue;
        // Example: tab 3 selects the third option and deselects the other seven; tab 0 or 9
        // deselects only the first seven, so the eighth keeps its state.
        if (tab >= 1 && tab <= 8)
            option->Selected(i == tab - 1, false);
        else if (i < 7)
            option->Selected(false, false);
    }
}

void CDeviceProfileUI::ShowTabsOfKind() {
    // Hidden names are applied before shown ones, so a name that is in both lists ends up visible.
    const FunctionTabVisibility tabs = FunctionTabsForKind(kind_);
    for (const std::string& name : tabs.hidden)
        if (CControlUI* tab = Sub(name.c_str())) tab->SetVisible(false);
    for (const std::string& name : tabs.shown)
        if (CControlUI* tab = Sub(name.c_str())) tab->SetVisible(true);
}

}  // namespace tavro
