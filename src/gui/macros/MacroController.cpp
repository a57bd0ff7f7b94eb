// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/macros/MacroController.h"

#include <QCursor>
#include <QMenu>

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "core/keys/MacroRepair.h"
#include "gui/devices/DevicePage.h"
#include "gui/keys/KeyController.h"
#include "gui/macros/MacroControl.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/ui/Control.h"
#include "gui/ui/Menu.h"

namespace tavro {

namespace {

const QString kMacroFilter = QStringLiteral("Macro Files(*.mac)");
// Skin file of the action list's row menu, which OpenActionMenu builds when a "macro_action" row
// is activated.
constexpr const char* kActionMenu = "XML/Menus/macro_action_menu.xml";

// The row menu's recording commands: placement (hook mode) and time mode; time mode 0 follows
// "macro_check_time".
struct RecordCommand {
    // Compared case-insensitively with the menu command in OnMenuCommand.
    const char* name;
    int hookMode;
    int timeMode;
};
// OnMenuCommand searches this table in order and the first matching name wins; "macro_action_edit"
// records in replace mode with zero time whatever the fixed-delay check shows.
constexpr RecordCommand kRecordCommands[] = {
    {"redio_previous_record_time", kHookRecordBefore, 0},
    {"redio_previous_constant_time", kHookRecordBefore, kTimeFixed},
    {"redio_previous_ignore_time", kHookRecordBefore, kTimeZero},
    {"redio_later_record_time", kHookRecordAfter, 0},
    {"redio_later_constant_time", kHookRecordAfter, kTimeFixed},
    {"redio_later_ignore_time", kHookRecordAfter, kTimeZero},
    {"macro_action_edit", kHookRecordReplace, kTimeZero},
};

}  // namespace

// The data folder must be set before LoadMacroList, which reads the list from it; the editor is
// held through a QPointer so later calls can see that it is gone.
MacroController::MacroController(CMacroControlUI& editor, CTalvenUSBDevice& page,
                                 DeviceModel& device, IShellHost& host)
    : editor_(&editor), page_(page), device_(device), host_(host) {
    editor.SetDataFolder(device.GetUserDataDir());
    editor.LoadMacroList();
}

// menu_ is a QPointer, so a menu already destroyed elsewhere reads as null here and the delete
// does nothing.
MacroController::~MacroController() {
    delete menu_;
}

// The capability is told before the page is refreshed; a device without a MacroCapability only
// gets the page refresh.
void MacroController::MacroListChanged() {
    if (auto* macros = FindCapability<MacroCapability>(device_)) macros->OnMacroListChanged();
    page_.Refresh();
}

// Skipped while a recording runs, so the list is not reloaded under the actions being recorded.
void MacroController::Refresh() {
    if (!editor_ || IsRecording()) return;
    std::vector<std::string> names;
    {
        // The names are copied under the device's state lock, and the lock ends with this scope
        // before the editor is touched.
        auto lock = device_.LockState();
        names = device_.NameLists().macroNames;
    }
    // Only an identical list (same names in the same order) is left alone; any difference reloads
    // the whole list.
    if (names == editor_->GetMacroNames()) return;
    editor_->ReloadList();
}

void MacroController::DeleteSelectedMacro() {
    // A negative index means no macro is selected, and nothing happens.
    const int index = editor_->GetSelectedMacro();
    if (index < 0 || !host_.Confirm("message_text_4")) return;
    auto* keys = FindCapability<KeyTableCapability>(device_);
    // The second confirmation is asked only when a key of the current key list uses the macro at
    // this index; declining it cancels before anything changes.
    if (keys && UsesMacro(keys->GetKeyListCopy(), index) && !host_.Confirm("message_text_2"))
        return;
    // Keys are repaired before the editor deletes the macro, while index still names the macro
    // being removed.
    if (auto* macros = FindCapability<MacroCapability>(device_))
        macros->RepairKeysAfterMacroDeletion(index);
    editor_->DeleteMacro();
    MacroListChanged();
    // The repaired keys and the macro block without the macro go to the device, as the key
    // editor's download sends them.
    if (KeyController* keyEditor = page_.GetKeyController()) keyEditor->SaveToDevice();
}

// StopRecording returns at once when nothing is being recorded, so every profile switch or reset
// can call it.
void MacroController::OnOperationDone(const OperationDone& done) {
    // Another profile came in under the recording: the actions recorded so far are kept.
    if (done.op == DeviceOp::kSwitchProfile || done.op == DeviceOp::kResetProfile) StopRecording();
}

// Refused while a recording already runs or when no macro is selected; hookMode_, which
// IsRecording reads, is set only after the editor has started.
void MacroController::StartRecording(int timeMode, int hookMode) {
    if (!editor_ || IsRecording() || editor_->GetSelectedMacro() < 0) return;
    editor_->StartRecording(timeMode);
    hookMode_ = hookMode;
    // A hook that cannot be installed only gives a notice: the recording still counts as running,
    // so StopRecording is still needed to unlock the device list and the profile manager.
    if (!host_.SetInputHook(hookMode)) host_.Notice("macro_hook_unavailable");
    host_.LockDeviceList(true);
    if (CDeviceProfileUI* profiles = page_.ProfileItem()) profiles->SetEnabled(false);
    if (KeyController* keyEditor = page_.GetKeyController()) keyEditor->EnableKeyButtons(true);
}

// hookMode_ is cleared first, and the unlocking steps run even when the editor is gone; only the
// editor's stop and save need the editor.
void MacroController::StopRecording() {
    if (!IsRecording()) return;
    hookMode_ = kHookOff;
    host_.SetInputHook(kHookOff);
    host_.LockDeviceList(false);
    if (CDeviceProfileUI* profiles = page_.ProfileItem()) profiles->SetEnabled(true);
    if (!editor_) return;
    editor_->StopRecording();
    editor_->SaveMacro();
}

// Returns true to claim the event only during a recording and only for a recording mode; false
// leaves the event to the caller.
bool MacroController::OnHookEvent(int mode, const HookEvent& event) {
    if (!editor_ || !IsRecording() || !IsRecordingMode(mode)) return false;
    editor_->Record(mode, event);
    return true;
}

void MacroController::OpenActionMenu() {
    // The previous menu is deleted before a new one is built, so at most one row menu exists.
    delete menu_;
    menu_ = BuildMenu(QLatin1String(kActionMenu), editor_,
                      [this](const MenuCommand& c) { OnMenuCommand(c.name); });
    // A null result from BuildMenu shows no menu.
    if (menu_) menu_->popup(QCursor::pos());
}

bool MacroController::OnMenuCommand(const QString& command) {
    if (!editor_) return false;
    // Example: "REDIO_LATER_RECORD_TIME" matches the fourth entry; its timeMode 0 lets the
    // fixed-delay check decide, kTimeFixed when checked and kTimeMeasured when not, with
    // kHookRecordAfter.
    for (const RecordCommand& r : kRecordCommands) {
        if (command.compare(QLatin1String(r.name), Qt::CaseInsensitive) != 0) continue;
        const int timeMode =
            r.timeMode ? r.timeMode : (editor_->IsFixedDelayChecked() ? kTimeFixed : kTimeMeasured);
        StartRecording(timeMode, r.hookMode);
        // True even when StartRecording refuses (no selection, or a recording already running), so
        // the command still counts as handled.
        return true;
    }
    // Any other command goes to the editor in lower case, and the macro is saved only when the
    // editor accepts it.
    if (!editor_->InsertMenuCommand(command.toLower().toStdString())) return false;
    editor_->SaveMacro();
    return true;
}

bool MacroController::Route(const TNotifyUI& msg) {
    // Messages without a sender, or that arrive after the editor is gone, are not handled.
    if (!msg.sender || !editor_) return false;
    CMacroControlUI& editor = *editor_;
    const QString name = msg.sender->GetName();
    if (msg.type == QLatin1String("itemselect")) {
        if (IsControl(name, "macro_name_list")) {
            editor.SelectMacro();
            return true;
        }
        // A selection in the action list is claimed but needs nothing done here.
        return IsControl(name, "macro_action_list");
    }
    if (msg.type == QLatin1String("killfocus")) {
        // Leaving the delay field saves the macro, so an edited delay is written out.
        if (!IsControl(name, "macro_delay")) return false;
        editor.SaveMacro();
        return true;
    }
    if (msg.type == QLatin1String("itemactivate")) {
        if (!IsControl(name, "macro_action")) return false;
        OpenActionMenu();
        return true;
    }
    if (msg.type != QLatin1String("click")) return false;

    if (IsControl(name, "macro_btn_name_add")) {
        // Nothing is added without confirmation; an empty name from AddMacro means nothing was
        // added, and the device is not told.
        if (host_.Confirm("message_text_28") && !editor.AddMacro().empty()) MacroListChanged();
    } else if (IsControl(name, "macro_btn_name_edit")) {
        // RenameMacro sets index to the macro it worked on; if it is still -1 there was nothing to
        // rename and no notice is shown, while an empty result with an index gives
        // "message_text_5".
        int index = -1;
        const std::string result = editor.RenameMacro(index);
        if (index < 0) return true;
        if (result.empty())
            host_.Notice("message_text_5");
        else
            MacroListChanged();
    } else if (IsControl(name, "macro_btn_name_sub")) {
        DeleteSelectedMacro();
    } else if (IsControl(name, "macro_btn_save")) {
        editor.SaveMacro();
    } else if (IsControl(name, "macro_btn_cancel")) {
        editor.ReloadMacro();
    } else if (IsControl(name, "macro_btn_import")) {
        const QString path = host_.ChooseOpenFile(kMacroFilter);
        // A cancelled dialog gives an empty path and ends the click.
        if (path.isEmpty()) return true;
        // An empty name from ImportMacro counts as a refusal.
        if (editor.ImportMacro(path.toStdString()).empty())
            host_.Notice("macro_import_refused");
        else
            MacroListChanged();
    } else if (IsControl(name, "macro_btn_export")) {
        if (editor.GetSelectedMacro() < 0) return true;
        const QString path = host_.ChooseSaveFile(kMacroFilter);
        // Only a result of 1 from ExportMacro counts as success; any other value for a chosen path
        // gives the failure notice.
        if (!path.isEmpty() && editor.ExportMacro(path.toStdString()) != 1)
            host_.Notice("macro_export_failed");
    } else if (IsControl(name, "macro_btn_starredio")) {
        // The start button always appends, with the time mode taken from the fixed-delay check.
        StartRecording(editor.IsFixedDelayChecked() ? kTimeFixed : kTimeMeasured,
                       kHookRecordAppend);
    } else if (IsControl(name, "macro_btn_stopredio")) {
        StopRecording();
    } else {
        // Buttons that edit the selected macro's actions; after any of them the macro is saved.
        static constexpr struct {
            const char* name;
            void (CMacroControlUI::*op)();
        } kActionButtons[] = {
            {"macro_btn_up", &CMacroControlUI::MoveActionUp},
            {"macro_btn_down", &CMacroControlUI::MoveActionDown},
            {"macro_btn_uptop", &CMacroControlUI::MoveActionToTop},
            {"macro_btn_downbottom", &CMacroControlUI::MoveActionToBottom},
            {"macro_btn_delete", &CMacroControlUI::DeleteAction},
            {"macro_btn_deleteall", &CMacroControlUI::DeleteAllActions},
        };
        // The position in this array is the direction passed to InsertMoveAction: 0 left, 1 right,
        // 2 up, 3 down.
        static constexpr const char* kMoveButtons[] = {
            "macro_inset_moveleftkey_btn", "macro_inset_moverightkey_btn",
            "macro_inset_moveupkey_btn", "macro_inset_movedownkey_btn"};
        bool taken = false;
        // Every entry is checked without a break; the names are distinct, so at most one operation
        // runs.
        for (const auto& b : kActionButtons) {
            if (!IsControl(name, b.name)) continue;
            (editor.*b.op)();
            taken = true;
        }
        // The direction buttons are tried only when no action button matched.
        for (int d = 0; d < 4 && !taken; ++d) {
            if (!IsControl(name, kMoveButtons[d])) continue;
            editor.InsertMoveAction(d);
            taken = true;
        }
        // An unknown click is returned unhandled and nothing is saved.
        if (!taken) return false;
        editor.SaveMacro();
    }
    return true;
}

}  // namespace tavro
