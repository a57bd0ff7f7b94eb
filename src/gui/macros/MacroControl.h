// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <vector>

#include "core/macros/InputHook.h"
#include "core/macros/MacroActionList.h"
#include "core/macros/MacroRecorder.h"
#include "core/macros/MacroStore.h"
#include "gui/ui/Containers.h"

namespace tavro {

class CEditUI;
class CListUI;

// The macro editor of a keyboard or mouse page ("MacroControlItem"): the device's macro list,
// the selected macro's name and its actions. What it shows is the core's MacroStore (the list
// and files) and MacroActionList (the actions being edited, with their selection); the
// recorder (MacroRecorder) turns hooked input into actions while a recording runs. Every
// operation takes the user's input from the controls, runs the core's operation and shows the
// result. Its controller (MacroController) routes to it and writes the actions after each
// change.
class CMacroControlUI : public CHorizontalLayoutUI {
  public:
    CMacroControlUI();
    QString GetClass() const override { return QStringLiteral("MacroControl"); }

    void SetDataFolder(const std::string& folder);
    // Fills "macro_name_list" from "macro.config"; nothing is selected.
    void LoadMacroList();
    // Reads the list again, keeping the selected macro selected when it is still there.
    void ReloadList();
    std::vector<std::string> GetMacroNames() const { return store_.GetMacroNames(); }
    int GetSelectedMacro() const;
    // Shows the macro selected in "macro_name_list" (its actions from its file).
    void SelectMacro();
    std::string AddMacro();
    // "" when nothing was imported (the list is full, or the file is no macro document).
    std::string ImportMacro(const std::string& path);
    // The selected macro takes the name of "macro_edit_macroname": see MacroStore::RenameMacro.
    std::string RenameMacro(int& index);
    // Removes the selected macro and its file (the keys that used it are the caller's); the
    // former index, -1 without a selection.
    int DeleteMacro();
    // The action rows into the selected macro's file. 1 written.
    int SaveMacro();
    void ReloadMacro() { SelectMacro(); }
    int ExportMacro(const std::string& path) const { return store_.ExportMacro(path); }

    void MoveActionUp();
    void MoveActionDown();
    void MoveActionToTop();
    void MoveActionToBottom();
    void DeleteAction();
    void DeleteAllActions();
    // A command of the action menu ("left_click", "back_up", ...); false for other commands.
    bool InsertMenuCommand(const std::string& command);
    void InsertMoveAction(int direction);
    bool IsFixedDelayChecked() const;
    void ReadFixedDelay();
    uint32_t FixedDelay() const { return fixedDelay_; }
    // The user typed into a row's delay edit (its text becomes the row's delay text).
    void TakeDelayEdit(CEditUI* edit);

    // The recording look (start hidden, stop shown, lists and editing areas without input),
    // and back.
    void StartRecording(int timeMode);
    void StopRecording();
    bool IsRecording() const { return recording_; }
    // An input event of the hook while recording in `mode` (a recording mode of HookMode).
    // True when the actions changed.
    bool Record(int mode, const HookEvent& event);
    // The stop button's rectangle on the screen (empty when it is not shown).
    ScreenRect StopButtonRect() const;

    const MacroActionList& Actions() const { return actions_; }
    const MacroStore& Store() const { return store_; }

  private:
    CControlUI* Sub(const char* name) const;
    CListUI* NameList() const;
    CListUI* ActionList() const;
    // The action list's rows as the model holds them, the model's selection selected.
    void ShowActions();
    // The list selection into the model.
    void TakeActionSelection();
    void ShowSelectionState(bool selected);
    void ScrollToSelection();

    MacroStore store_;
    MacroActionList actions_;
    MacroRecorder recorder_;
    uint32_t fixedDelay_ = 50;
    bool recording_ = false;
};

}  // namespace tavro
