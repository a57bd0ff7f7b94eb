// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/keys/KeySetControl.h"

#include <algorithm>

#include "core/keys/KeyTables.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// Options "key_ComBox_check_0" through "key_ComBox_check_4" are bound.
constexpr int kModifierOptions = 5;
// The repeat choice of the macro page: modes 0-3, then a number of times.
constexpr const char* kRepeatNames[] = {"keyset_repeat_0", "keyset_repeat_1", "keyset_repeat_2",
                                        "keyset_repeat_3", "keyset_repeat_count"};

// A missing combo is skipped. Otherwise its items are replaced by the row names in table order, so
// item index i is row i.
template <size_t N>
void FillNames(CComboUI* combo, const NamedCode (&rows)[N]) {
    if (!combo) return;
    combo->RemoveAll();
    for (const NamedCode& row : rows)
        combo->AddItem(QLatin1String(row.name), {}, true);
}

void FillNames(CComboUI* combo, std::initializer_list<const char*> names) {
    if (!combo) return;
    combo->RemoveAll();
    for (const char* name : names)
        combo->AddItem(QLatin1String(name), {}, true);
}

// With no combo bound, the state keeps the value it had.
int Current(const CComboUI* combo, int otherwise) {
    return combo ? combo->GetCurSel() : otherwise;
}

// An index at or past the item count is passed as -1. For example, index 5 in a 3-item combo
// becomes -1. A negative index is passed through as it is.
void Select(CComboUI* combo, int index) {
    if (combo) combo->SelectItem(index < combo->GetCount() ? index : -1, false);
}

// A missing edit leaves the state's text unchanged.
std::string EditText(const CEditUI* edit, const std::string& otherwise) {
    return edit ? edit->GetText().toStdString() : otherwise;
}

void ShowEditText(CEditUI* edit, const std::string& text) {
    // The edit is written only when its text differs, so showing the state does not rewrite
    // identical text.
    if (edit && edit->GetText().toStdString() != text) edit->SetText(QString::fromStdString(text));
}

}  // namespace

// The search covers only this editor's own controls, so the same names in another page's editor do
// not clash. The result is null while the editor has no manager.
CControlUI* CKeySetControlUI::Sub(const QString& name) const {
    return GetManager()
               ? GetManager()->FindSubControlByName(const_cast<CKeySetControlUI*>(this), name)
               : nullptr;
}

void CKeySetControlUI::DoInit() {
    // Binding must come first. ReadControls and ShowState do nothing until bound_ is set, so the
    // defaults would never reach the controls.
    BindControls();
    ResetEditorValues();
}

void CKeySetControlUI::BindControls() {
    auto combo = [this](const char* name) {
        // A control found under the name but of another class becomes nullptr and is treated as
        // missing.
        return dynamic_cast<CComboUI*>(Sub(QLatin1String(name)));
    };
    auto edit = [this](const char* name) {
        return dynamic_cast<CEditUI*>(Sub(QLatin1String(name)));
    };
    layout_ = Sub(QStringLiteral("keyset_layout"));
    hint_ = Sub(QStringLiteral("keyset_hint"));
    function_ = combo("keyset_function_combo");
    pages_ = dynamic_cast<CTabLayoutUI*>(Sub(QStringLiteral("function_switch_tablayout")));
    mouseButton_ = combo("keyset_mousekey_combo");
    dpi_ = combo("keyset_mousedpi_combo");
    media_ = combo("keyset_media_combo");
    system_ = combo("keyset_system_combo");
    combination_ = combo("keyset_combokey_combo");
    gunKey_ = combo("keyset_gunkey_combo");
    swingDirection_ = combo("keyset_mouseswing_combo");
    wheelDirection_ = combo("keyset_mousewheel_combo");
    swingDelay_ = edit("keyset_mouseswing_delay_edit");
    swingSpeed_ = edit("keyset_mouseswing_speed_edit");
    swingCount_ = edit("keyset_mouseswing_num_edit");
    wheelDelay_ = edit("keyset_mousewheel_delay_edit");
    wheelSpeed_ = edit("keyset_mousewheel_speed_edit");
    wheelCount_ = edit("keyset_mousewheel_num_edit");
    fireInterval_ = edit("keyset_mousefire_interval_edit");
    fireCount_ = edit("keyset_mousefire_num_edit");
    macro_ = combo("keyset_macro_combo");
    macroRepeat_ = combo("keyset_macro_over_combo");
    macroCycleLayout_ = Sub(QStringLiteral("keyset_macro_cycle_layout"));
    macroCycle_ = edit("keyset_macro_cycle_edit");
    keyText_ = edit("keyset_keyboard_text_edit");
    proSave_ = dynamic_cast<CButtonUI*>(Sub(QStringLiteral("key_butt_prosave")));

    // One picker key and one modifier at a time, in this editor only: the device pages share
    // their window's option groups.
    const QString group = QStringLiteral("keyset_%1_").arg(quintptr(this), 0, 16);
    // The vectors keep one slot per row or option even when a control is missing. ShowState skips
    // the null slots.
    picker_.assign(kKeyPickerRows, nullptr);
    for (int row = 0; row < kKeyPickerRows; ++row)
        if ((picker_[size_t(row)] =
                 dynamic_cast<COptionUI*>(Sub(QStringLiteral("keyboard_key_%1").arg(row)))))
            picker_[size_t(row)]->SetGroup(group + QStringLiteral("picker"));
    modifiers_.assign(kModifierOptions, nullptr);
    for (int i = 0; i < kModifierOptions; ++i)
        if ((modifiers_[size_t(i)] =
                 dynamic_cast<COptionUI*>(Sub(QStringLiteral("key_ComBox_check_%1").arg(i)))))
            modifiers_[size_t(i)]->SetGroup(group + QStringLiteral("modifier"));

    // The fixed choices come from the key tables in their own order, so a state index is an index
    // into those tables.
    FillNames(mouseButton_, kMouseButtonChoices);
    FillNames(dpi_, kDpiChoices);
    FillNames(media_, kMediaChoices);
    FillNames(system_, kSystemChoices);
    FillNames(combination_, kComboChoices);
    if (gunKey_) {
        gunKey_->RemoveAll();
        // The gun key names are an array of plain strings, which neither FillNames overload takes,
        // so the combo is filled here.
        for (const char* name : kGunKeyNames)
            gunKey_->AddItem(QLatin1String(name), {}, true);
    }
    FillNames(swingDirection_, {"mouse_key_left_Swing", "mouse_key_right_Swing"});
    FillNames(wheelDirection_, {"mouse_key_up_Swing", "mouse_key_down_Swing"});
    if (macroRepeat_) {
        macroRepeat_->RemoveAll();
        for (const char* name : kRepeatNames)
            macroRepeat_->AddItem(QLatin1String(name), {}, true);
    }

    // The entries run parallel to the function combo's items. Entry i is item i's user data read
    // as a decimal number, or -1 when it is not one; for example, "7" gives 7.
    state_.functionEntries.clear();
    for (int i = 0; function_ && i < function_->GetCount(); ++i) {
        bool ok = false;
        const int number = function_->GetItemUserData(i).toInt(&ok, 10);
        state_.functionEntries.push_back(ok ? number : -1);
    }
    // Set last, so a partly bound editor never reads or shows its state.
    bound_ = true;
}

void CKeySetControlUI::OfferFunctions(const std::vector<int>& functions) {
    if (!function_) return;
    // The user's current choices are read first so they survive the cut.
    ReadControls();
    // Items are removed from the last to the first, so the indices still to be checked do not
    // shift. Each entry is erased at the same index to keep the list parallel. For example,
    // entries [0,1,2,3] with functions {0,2} become [0,2].
    for (int i = function_->GetCount() - 1; i >= 0; --i) {
        if (std::find(functions.begin(), functions.end(), state_.functionEntries[size_t(i)]) !=
            functions.end())
            continue;
        function_->RemoveAt(i);
        state_.functionEntries.erase(state_.functionEntries.begin() + i);
    }
    // The current code is shown again so the function entry in the state points into the shortened
    // list.
    tavro::ShowCode(state_, CurrentCode(state_.entry));
    ShowState();
}

// ---- Reading and showing ------------------------------------------------------------------

void CKeySetControlUI::ReadControls() {
    // Before binding, the state stays as it is. After binding, each missing control keeps its
    // field's value.
    if (!bound_) return;
    KeyEditorState& s = state_;
    s.functionEntry = Current(function_, s.functionEntry);
    s.mouseButton = Current(mouseButton_, s.mouseButton);
    s.dpi = Current(dpi_, s.dpi);
    s.media = Current(media_, s.media);
    s.system = Current(system_, s.system);
    s.combination = Current(combination_, s.combination);
    s.gunKey = Current(gunKey_, s.gunKey);
    s.swingDirection = Current(swingDirection_, s.swingDirection);
    s.wheelDirection = Current(wheelDirection_, s.wheelDirection);
    s.swingDelay = EditText(swingDelay_, s.swingDelay);
    s.swingSpeed = EditText(swingSpeed_, s.swingSpeed);
    s.swingCount = EditText(swingCount_, s.swingCount);
    s.wheelDelay = EditText(wheelDelay_, s.wheelDelay);
    s.wheelSpeed = EditText(wheelSpeed_, s.wheelSpeed);
    s.wheelCount = EditText(wheelCount_, s.wheelCount);
    s.fireInterval = EditText(fireInterval_, s.fireInterval);
    s.fireCount = EditText(fireCount_, s.fireCount);
    s.macro = Current(macro_, s.macro);
    s.macroRepeat = Current(macroRepeat_, s.macroRepeat);
    s.macroCycle = EditText(macroCycle_, s.macroCycle);
}

void CKeySetControlUI::ShowState() {
    if (!bound_) return;
    const KeyEditorState& s = state_;
    ShowEditor(s.bodyVisible);
    Select(function_, s.functionEntry);
    // A page index out of range leaves the tab layout on its current page.
    if (pages_ && s.page >= 0 && s.page < pages_->GetCount()) pages_->SelectItem(s.page);
    Select(mouseButton_, s.mouseButton);
    Select(dpi_, s.dpi);
    Select(media_, s.media);
    Select(system_, s.system);
    Select(combination_, s.combination);
    Select(gunKey_, s.gunKey);
    Select(swingDirection_, s.swingDirection);
    Select(wheelDirection_, s.wheelDirection);
    ShowEditText(swingDelay_, s.swingDelay);
    ShowEditText(swingSpeed_, s.swingSpeed);
    ShowEditText(swingCount_, s.swingCount);
    ShowEditText(wheelDelay_, s.wheelDelay);
    ShowEditText(wheelSpeed_, s.wheelSpeed);
    ShowEditText(wheelCount_, s.wheelCount);
    ShowEditText(fireInterval_, s.fireInterval);
    ShowEditText(fireCount_, s.fireCount);
    Select(macro_, s.macro);
    Select(macroRepeat_, s.macroRepeat);
    if (macroCycleLayout_) macroCycleLayout_->SetVisible(s.macroCycleVisible);
    ShowEditText(macroCycle_, s.macroCycle);
    // Only the option whose index equals the state's is marked, and every other is cleared. A
    // state value of -1 therefore clears them all.
    for (int row = 0; row < int(picker_.size()); ++row)
        if (picker_[size_t(row)]) picker_[size_t(row)]->Selected(row == s.pickerKey, false);
    for (int i = 0; i < int(modifiers_.size()); ++i)
        if (modifiers_[size_t(i)]) modifiers_[size_t(i)]->Selected(i == s.modifierOption, false);
    SetKeyText(s.keyTextId);
}

// ---- Operations ---------------------------------------------------------------------------

void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
    ReadControls();
    // The selection is kept by index. For example, macro 4 with a new list of three names becomes
    // -1.
    const int selected = state_.macro;
    // The state's names are cleared before FillMacroNames. The combo is then rebuilt from the same
    // names so its items match the state index for index.
    state_.macroNames.clear();
    FillMacroNames(state_, names);
    state_.macro = selected < int(names.size()) ? selected : -1;
    if (macro_) {
        macro_->RemoveAll();
        for (const std::string& name : names)
            macro_->AddItem(QString::fromStdString(name));
    }
    ShowState();
}

void CKeySetControlUI::AddMacroName(const std::string& name) {
    ReadControls();
    tavro::AddMacroName(state_, name);
    if (macro_) macro_->AddItem(QString::fromStdString(name));
    ShowState();
}

void CKeySetControlUI::RemoveMacroName(int index) {
    ReadControls();
    const size_t before = state_.macroNames.size();
    tavro::RemoveMacroName(state_, index);
    // A combo item is removed only when the core actually removed a name. An index it refused
    // leaves the combo and the state in step.
    if (macro_ && state_.macroNames.size() != before) macro_->RemoveAt(index);
    ShowState();
}

void CKeySetControlUI::SetMacroName(int index, const std::string& name) {
    ReadControls();
    tavro::SetMacroName(state_, index, name);
    if (macro_ && index >= 0 && index < int(state_.macroNames.size()))
        macro_->SetItemText(index, QString::fromStdString(state_.macroNames[size_t(index)]));
    ShowState();
}

void CKeySetControlUI::ShowKey(const KeyListEntry& entry) {
    // The controls are read before the core runs. Otherwise ShowState would put older state values
    // over choices the user has not saved yet.
    ReadControls();
    tavro::ShowKey(state_, entry);
    ShowState();
}

void CKeySetControlUI::ShowDefault() {
    ReadControls();
    tavro::ShowDefault(state_);
    ShowState();
}

void CKeySetControlUI::ShowCurrent() {
    ReadControls();
    tavro::ShowCurrent(state_);
    ShowState();
}

void CKeySetControlUI::ShowCode(AssignmentCode code) {
    ReadControls();
    tavro::ShowCode(state_, code);
    ShowState();
}

void CKeySetControlUI::SetCurrentCode(AssignmentCode code) {
    // The state changes here without any reading or showing, because nothing on screen depends on
    // the stored current code.
    tavro::SetCurrentCode(state_, code);
}

KeyListEntry CKeySetControlUI::BuildCode() {
    // The state is read but not shown again, so the build changes nothing on screen.
    ReadControls();
    return tavro::BuildCode(state_);
}

void CKeySetControlUI::ResetEditorValues() {
    ReadControls();
    tavro::ResetEditorValues(state_);
    ShowState();
}

void CKeySetControlUI::ShowEditor(bool show) {
    // The state and the controls are written directly, without ReadControls. Before binding both
    // controls are null and only the state changes.
    state_.bodyVisible = show;
    if (layout_) layout_->SetVisible(show);
    if (hint_) hint_->SetVisible(!show);
}

bool CKeySetControlUI::IsEditorShown() const {
    return state_.bodyVisible;
}

void CKeySetControlUI::SelectFunctionEntry(int entry) {
    ReadControls();
    tavro::SelectFunctionEntry(state_, entry);
    ShowState();
}

void CKeySetControlUI::SelectMacroRepeat(int entry) {
    ReadControls();
    tavro::SelectMacroRepeat(state_, entry);
    ShowState();
}

void CKeySetControlUI::SelectPickerKey(int row) {
    ReadControls();
    tavro::SelectPickerKey(state_, row);
    ShowState();
}

int CKeySetControlUI::GetPickerKey() const {
    // Reads the state, not the options, so it reflects the last read or selection.
    return tavro::GetPickerKey(state_);
}

void CKeySetControlUI::SelectModifierOption(int option) {
    ReadControls();
    tavro::SelectModifierOption(state_, option);
    ShowState();
}

int CKeySetControlUI::GetModifierOption() const {
    return tavro::GetModifierOption(state_);
}

bool CKeySetControlUI::CaptureKey(uint8_t scanCode, bool extended) {
    ReadControls();
    // The state is shown again whether or not the key was taken.
    const bool taken = tavro::CaptureKey(state_, scanCode, extended);
    ShowState();
    return taken;
}

void CKeySetControlUI::SetKeyText(const std::string& textId) {
    state_.keyTextId = textId;
    // An empty id clears the edit instead of looking up a text.
    if (keyText_)
        keyText_->SetText(
            textId.empty() ? QString()
                           : CResourceManager::Instance().GetText(QString::fromStdString(textId)));
}

void CKeySetControlUI::EnableKeyButtons(bool enable) {
    // Only the download button is switched. A skin without "key_butt_prosave" ignores the call.
    if (proSave_) proSave_->SetEnabled(enable);
}

}  // namespace tavro
