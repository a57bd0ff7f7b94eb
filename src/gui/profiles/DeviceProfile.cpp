#include "gui/profiles/DeviceProfile.h"

#include "core/profiles/ProfileList.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

CControlUI* CDeviceProfileUI::Sub(const char* name) const {
    return GetManager() ? GetManager()->FindSubControlByName(const_cast<CDeviceProfileUI*>(this),
                                                             QLatin1String(name))
                        : nullptr;
}

CComboUI* CDeviceProfileUI::Combo() const {
    return dynamic_cast<CComboUI*>(Sub("device_profile_combo"));
}

CEditUI* CDeviceProfileUI::NameEdit() const {
    return dynamic_cast<CEditUI*>(Sub("device_profile_name_edit"));
}

void CDeviceProfileUI::Bind(ProfileList& list, int kind) {
    list_ = &list;
    kind_ = kind;
    ShowTabsOfKind();
    SelectFunctionTab(1);
    Fill();
}

void CDeviceProfileUI::Fill() {
    CComboUI* combo = Combo();
    if (!combo || !list_) return;
    combo->RemoveAll();
    for (const std::string& name : list_->GetNames()) {
        const QString text = QString::fromStdString(name);
        combo->AddItem(text, text);
    }
    const int selected = list_->GetSelectedIndex();
    combo->SelectItem(selected, false);
    SetNameEditText(selected >= 0 ? combo->GetItemText(selected) : QString());
}

int CDeviceProfileUI::SelectProfile(int index, bool notify) {
    CComboUI* combo = Combo();
    if (!combo || !list_ || index < 0 || index >= combo->GetCount()) return 0;
    combo->SelectItem(index, notify);
    SetNameEditText(combo->GetItemText(index));
    return list_->SelectProfile(index);
}

int CDeviceProfileUI::GetSelectedIndex() const {
    const CComboUI* combo = Combo();
    return combo ? combo->GetCurSel() : -1;
}

std::string CDeviceProfileUI::GetCurrentUuid() const {
    return list_ ? list_->GetCurrentUuid() : std::string();
}

QString CDeviceProfileUI::GetNameEditText() const {
    const CEditUI* edit = NameEdit();
    return edit ? edit->GetText() : QString();
}

void CDeviceProfileUI::SetNameEditText(const QString& text) {
    if (CEditUI* edit = NameEdit()) edit->SetText(text);
}

void CDeviceProfileUI::ShowProfileMenu(bool show) {
    if (CControlUI* menu = Sub("profile_menu_layout")) menu->SetVisible(show);
}

bool CDeviceProfileUI::IsProfileMenuShown() const {
    const CControlUI* menu = Sub("profile_menu_layout");
    return menu && menu->IsVisible();
}

// Every change goes through the list (which re-reads and rewrites its file); the combo box
// then shows the list as it is.
int CDeviceProfileUI::AddProfile() {
    if (!list_ || !Combo()) return 0;
    const int done = list_->AddProfile();
    Fill();
    return done;
}

int CDeviceProfileUI::DeleteProfile() {
    if (!list_ || !Combo()) return 0;
    const int done = list_->DeleteProfile();
    Fill();
    return done;
}

int CDeviceProfileUI::CopyProfile() {
    if (!list_ || !Combo()) return 0;
    const int done = list_->CopyProfile();
    Fill();
    return done;
}

int CDeviceProfileUI::ImportProfile(const std::string& path) {
    if (!list_ || !Combo()) return 0;
    const int done = list_->ImportProfile(path);
    Fill();
    return done;
}

int CDeviceProfileUI::ExportProfile(const std::string& path) {
    return list_ ? list_->ExportProfile(path) : 0;
}

int CDeviceProfileUI::ResetProfile() {
    return list_ ? list_->ResetProfile() : 0;
}

int CDeviceProfileUI::RenameProfile(const QString& name) {
    if (!list_ || !Combo()) return 0;
    const int result = list_->RenameProfile(name.toStdString());
    if (result == 1) Fill();
    return result;
}

void CDeviceProfileUI::SelectFunctionTab(int tab) {
    for (int i = 0; i < 8; ++i) {
        auto* option = dynamic_cast<COptionUI*>(Sub(kFunctionTabNames[i]));
        if (!option) continue;
        if (tab >= 1 && tab <= 8)
            option->Selected(i == tab - 1, false);
        else if (i < 7)
            option->Selected(false, false);
    }
}

void CDeviceProfileUI::ShowTabsOfKind() {
    const FunctionTabVisibility tabs = FunctionTabsForKind(kind_);
    for (const std::string& name : tabs.hidden)
        if (CControlUI* tab = Sub(name.c_str())) tab->SetVisible(false);
    for (const std::string& name : tabs.shown)
        if (CControlUI* tab = Sub(name.c_str())) tab->SetVisible(true);
}

}  // namespace tavro
