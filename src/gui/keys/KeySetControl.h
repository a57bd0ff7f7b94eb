// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <vector>

#include "core/keys/KeyEditor.h"
#include "gui/ui/Containers.h"

namespace tavro {

class CButtonUI;
class CComboUI;
class CControlUI;
class CEditUI;
class COptionUI;
class CTabLayoutUI;

// The key assignment editor of a device page ("KeySetControlItem"): the function the selected
// key gets, a page of controls per function ("function_switch_tablayout"), the key picker and
// the buttons. What it shows is a KeyEditorState (core/keys): every operation takes the user's
// input from the controls into the state, runs the core's editor function on it and shows the
// state again. It decides nothing itself; its controller (KeyController) stores what it builds
// in the device.
class CKeySetControlUI : public CHorizontalLayoutUI {
  public:
    QString GetClass() const override { return QStringLiteral("KeySetControl"); }
    // Binds the controls, fills the fixed choices and puts the editor defaults in.
    void DoInit() override;

    // Looks up the controls by name; a missing one is left out of what the editor shows.
    void BindControls();
    void SetDeviceKind(int kind) { kind_ = kind; }
    int GetDeviceKind() const { return kind_; }
    // Keeps the functions of "keyset_function_combo" that the device offers, in the skin's order.
    void OfferFunctions(const std::vector<int>& functions);

    // The device's macro names (the macro choice keeps its selection by index where it can).
    void SetMacroNames(const std::vector<std::string>& names);
    void AddMacroName(const std::string& name);
    void RemoveMacroName(int index);
    void SetMacroName(int index, const std::string& name);

    // The selected key's entry: its current code is shown.
    void ShowKey(const KeyListEntry& entry);
    void ShowDefault();
    void ShowCurrent();
    void ShowCode(AssignmentCode code);
    // Replaces the stored current code without showing it.
    void SetCurrentCode(AssignmentCode code);
    // The code of the chosen function from the controls; it becomes the stored current code.
    KeyListEntry BuildCode();
    void ResetEditorValues();
    // Shows or hides the editor's body ("keyset_layout"); the hint shows while it is hidden.
    void ShowEditor(bool show);
    bool IsEditorShown() const;

    // The user chose function entry `entry`, repeat entry `entry` of the macro page.
    void SelectFunctionEntry(int entry);
    void SelectMacroRepeat(int entry);
    void SelectPickerKey(int row);
    int GetPickerKey() const;
    void SelectModifierOption(int option);
    int GetModifierOption() const;
    // A key from the single-key capture (set-1 scan code, extended flag). True when taken.
    bool CaptureKey(uint8_t scanCode, bool extended);
    // Shows the text of a language key in "keyset_keyboard_text_edit".
    void SetKeyText(const std::string& textId);
    // Enables or disables sending the keys to the device ("key_butt_prosave").
    void EnableKeyButtons(bool enable);

    int FunctionIndexOf(int function) const { return tavro::FunctionIndexOf(state_, function); }
    int FunctionOfEntry(int entry) const { return tavro::FunctionOfEntry(state_, entry); }
    const KeyEditorState& State() const { return state_; }

  private:
    CControlUI* Sub(const QString& name) const;
    // The user's input into the state, and the state into the controls.
    void ReadControls();
    void ShowState();

    KeyEditorState state_;
    int kind_ = 0;
    bool bound_ = false;
    CControlUI* layout_ = nullptr;
    CControlUI* hint_ = nullptr;
    CComboUI* function_ = nullptr;
    CTabLayoutUI* pages_ = nullptr;
    CComboUI *mouseButton_ = nullptr, *dpi_ = nullptr, *media_ = nullptr, *system_ = nullptr,
             *combination_ = nullptr, *gunKey_ = nullptr;
    CComboUI *swingDirection_ = nullptr, *wheelDirection_ = nullptr;
    CEditUI *swingDelay_ = nullptr, *swingSpeed_ = nullptr, *swingCount_ = nullptr;
    CEditUI *wheelDelay_ = nullptr, *wheelSpeed_ = nullptr, *wheelCount_ = nullptr;
    CEditUI *fireInterval_ = nullptr, *fireCount_ = nullptr;
    CComboUI *macro_ = nullptr, *macroRepeat_ = nullptr;
    CControlUI* macroCycleLayout_ = nullptr;
    CEditUI* macroCycle_ = nullptr;
    CEditUI* keyText_ = nullptr;
    std::vector<COptionUI*> picker_, modifiers_;
    CButtonUI* proSave_ = nullptr;
};

}  // namespace tavro
