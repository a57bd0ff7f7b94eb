// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/macros/MacroControl.h"

#include <QTimer>

#include "core/macros/MacroEvent.h"
#include "gui/ui/Controls.h"
#include "gui/ui/List.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// The controls that only make sense with a macro selected; ShowSelectionState enables or disables
// all of them together.
constexpr const char* kSelectionControls[] = {"macro_action_layout", "mouse_move_layout",
                                              "macro_btn_export", "macro_btn_name_sub",
                                              "macro_btn_name_edit"};

// Looks the style up in the control's paint manager first, then in the resource manager's shared
// styles; a name found in neither leaves the control as it is. Each attribute of the style found
// is applied in turn through SetAttribute.
void ApplyStyle(CControlUI& control, const char* style) {
    const QString name = QLatin1String(style);
    const AttributeList* attributes =
        control.GetManager() ? control.GetManager()->GetStyle(name) : nullptr;
    if (!attributes) attributes = CResourceManager::Instance().GetStyle(name);
    if (!attributes) return;
    for (const auto& [key, value] : *attributes)
        control.SetAttribute(key, value);
}

// The event as styled JSON text. It becomes a row's user data here and is rewritten by SaveMacro,
// so a row's data matches the event that is saved.
QString EventText(const MacroEvent& event) {
    return QString::fromStdString(event.ToJson().toStyledString());
}

// One row of the action list: the action's name, press or release (or a distance), and its
// delay edit. The row's user data is the action as JSON.
CListContainerElementUI* BuildActionRow(const MacroActionRow& row, CPaintManagerUI* manager) {
    // DescribeEvent supplies the name's resource id, the action label's style and, for some
    // events, a literal action text.
    const MacroEventView view = DescribeEvent(row.event);
    auto* element = new CListContainerElementUI;
    element->SetManager(manager);
    element->SetName(QStringLiteral("macro_action"));
    element->SetFixedHeight(30);
    element->SetChildPadding(4);
    element->SetUserData(EventText(row.event));

    auto* name = new CLabelUI;
    name->SetManager(manager);
    ApplyStyle(*name, view.keyboard ? "macro_label_keyboard_style" : "macro_label_mouse_style");
    // The name is a resource id to look up, while the action text is shown as written; without an
    // action text the action label shows only what its style gives it.
    name->SetResourceText(true);
    name->SetText(QString::fromStdString(view.nameId));

    auto* action = new CLabelUI;
    action->SetManager(manager);
    ApplyStyle(*action, view.actionStyle.c_str());
    if (!view.actionText.empty()) {
        action->SetResourceText(false);
        action->SetText(QString::fromStdString(view.actionText));
    }

    // Digits only, at most 6 characters, clamped to 0..kMaxMacroDelay.
    auto* delay = new CEditUI;
    delay->SetManager(manager);
    delay->SetName(QStringLiteral("macro_delay"));
    ApplyStyle(*delay, "macro_label_text_style");
    delay->SetResourceText(false);
    delay->SetBkColor(QColor(0x44, 0x44, 0x44));
    delay->SetFixedHeight(25);
    delay->SetNumberOnly(true);
    delay->SetMaxChar(6);
    delay->SetMinMaxValue(0, kMaxMacroDelay);
    delay->SetText(QString::fromStdString(row.delayText));

    // The order matters: the delay edit must stay the third child (index 2), which
    // TakeActionSelection and SaveMacro read back with GetItemAt(2).
    element->Add(name);
    element->Add(action);
    element->Add(delay);
    return element;
}

}  // namespace

CMacroControlUI::CMacroControlUI() = default;

// Searches this control's descendants by name through the paint manager; without a manager every
// lookup is null, so each caller checks the result.
CControlUI* CMacroControlUI::Sub(const char* name) const {
    return GetManager() ? GetManager()->FindSubControlByName(const_cast<CMacroControlUI*>(this),
                                                             QLatin1String(name))
                        : nullptr;
}

CListUI* CMacroControlUI::NameList() const {
    return dynamic_cast<CListUI*>(Sub("macro_name_list"));
}

CListUI* CMacroControlUI::ActionList() const {
    return dynamic_cast<CListUI*>(Sub("macro_action_list"));
}

void CMacroControlUI::SetDataFolder(const std::string& folder) {
    store_.SetDataFolder(folder);
}

// Each row keeps the macro's guid as user data. The list ends with no selection and the action
// model is emptied, so no actions of a formerly selected macro stay on screen.
void CMacroControlUI::LoadMacroList() {
    store_.LoadMacroList();
    if (CListUI* list = NameList()) {
        list->RemoveAll();
        for (const MacroInfo& m : store_.Macros()) {
            auto* item = new CListTextElementUI;
            item->SetManager(GetManager());
            item->SetFixedHeight(30);
            item->SetText(0, QString::fromStdString(m.name));
            item->SetUserData(QString::fromStdString(m.guid));
            list->Add(item);
        }
        list->SelectItem(-1);
    }
    actions_.Load({});
    ShowActions();
}

// The guid is remembered rather than the index, because the reloaded list may order or count
// macros differently. For example, a macro at index 2 that is at index 1 after the reload is still
// found. With no earlier selection, or when its guid is gone, the selection controls are disabled
// and nothing is selected.
void CMacroControlUI::ReloadList() {
    const int selected = store_.GetSelectedMacro();
    const std::string guid = selected >= 0 ? store_.Macros()[size_t(selected)].guid : "";
    LoadMacroList();
    int index = -1;
    for (size_t i = 0; i < store_.Macros().size() && !guid.empty(); ++i)
        if (store_.Macros()[i].guid == guid) index = int(i);
    if (index < 0) {
        ShowSelectionState(false);
        return;
    }
    if (CListUI* list = NameList()) list->SelectItem(index);
    SelectMacro();
}

int CMacroControlUI::GetSelectedMacro() const {
    return store_.GetSelectedMacro();
}

void CMacroControlUI::ShowSelectionState(bool selected) {
    for (const char* name : kSelectionControls)
        if (CControlUI* c = Sub(name)) c->SetEnabled(selected);
}

// The list's current row (-1 without a list) goes to the store. When the store ends with no
// selection, the name edit shows a single space and the actions are cleared; otherwise the actions
// come from the macro's file.
void CMacroControlUI::SelectMacro() {
    CListUI* list = NameList();
    const int index = list ? list->GetCurSel() : -1;
    store_.SelectMacro(index);
    auto* nameEdit = dynamic_cast<CEditUI*>(Sub("macro_edit_macroname"));
    if (store_.GetSelectedMacro() < 0) {
        if (nameEdit) nameEdit->SetText(QStringLiteral(" "));
        actions_.Load({});
        ShowActions();
        return;
    }
    ShowSelectionState(true);
    actions_.Load(store_.LoadEvents(index));
    ShowActions();
    if (nameEdit) nameEdit->SetText(QString::fromStdString(store_.Macros()[size_t(index)].name));
}

// The store selects the new macro, but LoadMacroList clears the list's selection, so the index is
// read before the reload and selected again afterwards.
std::string CMacroControlUI::AddMacro() {
    const std::string name = store_.AddMacro();
    if (name.empty()) return {};
    const int index = store_.GetSelectedMacro();
    LoadMacroList();
    if (CListUI* list = NameList()) list->SelectItem(index);
    SelectMacro();
    return name;
}

std::string CMacroControlUI::ImportMacro(const std::string& path) {
    const std::string name = store_.ImportMacro(path);
    if (name.empty()) return {};
    const int index = store_.GetSelectedMacro();
    LoadMacroList();
    if (CListUI* list = NameList()) list->SelectItem(index);
    SelectMacro();
    return name;
}

// The store's result comes back unchanged when there is no index, nothing came back or it is
// "IsEmpty". Otherwise the list row and the edit both show the stored name, which may differ from
// the typed text.
std::string CMacroControlUI::RenameMacro(int& index) {
    auto* nameEdit = dynamic_cast<CEditUI*>(Sub("macro_edit_macroname"));
    const std::string text = nameEdit ? nameEdit->GetText().toStdString() : std::string();
    const std::string result = store_.RenameMacro(text, index);
    if (index < 0 || result.empty() || result == "IsEmpty") return result;
    if (CListUI* list = NameList())
        if (auto* item = dynamic_cast<CListTextElementUI*>(list->GetItemAt(index)))
            item->SetText(0, QString::fromStdString(result));
    if (nameEdit) nameEdit->SetText(QString::fromStdString(result));
    return result;
}

// After a deletion the first macro is selected. When none remain, the selection controls are
// disabled and the name edit is emptied.
int CMacroControlUI::DeleteMacro() {
    const int index = store_.DeleteMacro();
    if (index < 0) return -1;
    LoadMacroList();
    CListUI* list = NameList();
    if (store_.Macros().empty()) {
        ShowSelectionState(false);
        if (auto* nameEdit = dynamic_cast<CEditUI*>(Sub("macro_edit_macroname")))
            nameEdit->SetText(QString());
        return index;
    }
    if (list) list->SelectItem(0);
    SelectMacro();
    return index;
}

// Every row is rebuilt from the model, so delay text typed into the old rows is lost unless
// TakeActionSelection ran first.
void CMacroControlUI::ShowActions() {
    CListUI* list = ActionList();
    if (!list) return;
    list->RemoveAll();
    for (const MacroActionRow& row : actions_.Rows())
        list->Add(BuildActionRow(row, GetManager()));
    list->SelectItem(actions_.Selected());
}

void CMacroControlUI::TakeActionSelection() {
    CListUI* list = ActionList();
    if (!list) return;
    // The delay edits first: rows are rebuilt from the model.
    for (int i = 0; i < list->GetCount() && i < actions_.Size(); ++i) {
        auto* row = dynamic_cast<CContainerUI*>(list->GetItemAt(i));
        auto* edit = row ? dynamic_cast<CEditUI*>(row->GetItemAt(2)) : nullptr;
        if (edit) actions_.SetDelayText(i, edit->GetText().toStdString());
    }
    // Taken after the delays, so a later rebuild shows the same row selected.
    actions_.Select(list->GetCurSel());
}

// Without a selected macro nothing is written and 0 is returned. The rows are updated in place
// rather than rebuilt, which keeps the list's selection and scroll position.
int CMacroControlUI::SaveMacro() {
    if (store_.GetSelectedMacro() < 0) return 0;
    TakeActionSelection();
    const std::vector<MacroEvent> events = actions_.NormaliseDelays();
    // The edits and rows show what is saved ("" becomes "0", "007" becomes "7").
    if (CListUI* list = ActionList()) {
        for (int i = 0; i < list->GetCount() && i < actions_.Size(); ++i) {
            auto* row = dynamic_cast<CContainerUI*>(list->GetItemAt(i));
            if (!row) continue;
            row->SetUserData(EventText(actions_.Rows()[size_t(i)].event));
            if (auto* edit = dynamic_cast<CEditUI*>(row->GetItemAt(2)))
                edit->SetText(QString::fromStdString(actions_.Rows()[size_t(i)].delayText));
        }
    }
    return store_.SaveMacro(events);
}

// The same pattern is used by each move and delete below: the typed delays and selection go into
// the model first, and the rows are rebuilt only when the model reports a change.
void CMacroControlUI::MoveActionUp() {
    TakeActionSelection();
    if (actions_.MoveActionUp()) ShowActions();
}

void CMacroControlUI::MoveActionDown() {
    TakeActionSelection();
    if (actions_.MoveActionDown()) ShowActions();
}

void CMacroControlUI::MoveActionToTop() {
    TakeActionSelection();
    if (actions_.MoveActionToTop()) ShowActions();
}

void CMacroControlUI::MoveActionToBottom() {
    TakeActionSelection();
    if (actions_.MoveActionToBottom()) ShowActions();
}

void CMacroControlUI::DeleteAction() {
    TakeActionSelection();
    if (actions_.DeleteAction()) ShowActions();
}

void CMacroControlUI::DeleteAllActions() {
    TakeActionSelection();
    if (actions_.DeleteAllActions()) ShowActions();
}

// The current fixed delay is passed along with the command. On success the list is scrolled so the
// selected row is visible.
bool CMacroControlUI::InsertMenuCommand(const std::string& command) {
    TakeActionSelection();
    if (!actions_.InsertMenuCommand(command, fixedDelay_)) return false;
    ShowActions();
    ScrollToSelection();
    return true;
}

// The direction indexes the distance edits: 0 left, 1 right, 2 up, 3 down; any other value is
// ignored. The edit's raw text goes to the model, and a negative result means nothing was
// inserted.
void CMacroControlUI::InsertMoveAction(int direction) {
    static constexpr const char* kDistanceEdits[] = {"mouse_x_left_edit", "mouse_x_right_edit",
                                                     "mouse_y_up_edit", "mouse_y_down_edit"};
    if (direction < 0 || direction > 3) return;
    TakeActionSelection();
    CControlUI* edit = Sub(kDistanceEdits[direction]);
    const std::string distance = edit ? edit->GetText().toStdString() : std::string();
    if (actions_.InsertMoveAction(direction, distance, fixedDelay_) < 0) return;
    ShowActions();
    ScrollToSelection();
}

bool CMacroControlUI::IsFixedDelayChecked() const {
    auto* check = dynamic_cast<CCheckBoxUI*>(Sub("macro_check_time"));
    return check && check->GetCheck();
}

// The core parses the text, with the current delay as the fallback. The edit is rewritten only
// when the delay changes, and the cursor moves to the end so typing can go on.
void CMacroControlUI::ReadFixedDelay() {
    auto* edit = dynamic_cast<CEditUI*>(Sub("macro_fixed_time_edit"));
    if (!edit) return;
    const FixedDelayRead read = tavro::ReadFixedDelay(edit->GetText().toStdString(), fixedDelay_);
    if (read.delay == fixedDelay_) return;
    fixedDelay_ = read.delay;
    edit->SetText(QString::fromStdString(read.text));
    edit->setCursorPosition(int(edit->text().size()));
}

// With this control as the timer's context, the callback is dropped if the control is destroyed
// within the 50 ms.
void CMacroControlUI::ScrollToSelection() {
    // Once the list has laid out its new rows.
    QTimer::singleShot(50, this, [this] {
        if (CListUI* list = ActionList(); list && list->GetCurSel() >= 0)
            list->EnsureVisible(list->GetCurSel());
    });
}

// In fixed time mode the fixed delay is read before the recorder starts, so the recorder gets the
// edit's current value. Both lists ignore the mouse while recording, so recorded clicks cannot
// change a selection, and the editing tabs are disabled.
void CMacroControlUI::StartRecording(int timeMode) {
    TakeActionSelection();
    if (timeMode == kTimeFixed) ReadFixedDelay();
    recorder_.Start(timeMode, fixedDelay_);
    recording_ = true;
    for (const char* name : {"macro_name_tab", "macro_action_list"})
        if (CControlUI* c = Sub(name))
            c->Widget()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    for (const char* name : {"macro_tab_macroaction_edit", "macro_tab_macrodelay_edit"})
        if (CControlUI* c = Sub(name)) c->SetEnabled(false);
    if (CControlUI* start = Sub("macro_btn_starredio")) start->SetVisible(false);
    if (CControlUI* stop = Sub("macro_btn_stopredio")) stop->SetVisible(true);
}

// Undoes each change of StartRecording, on the same controls.
void CMacroControlUI::StopRecording() {
    recording_ = false;
    for (const char* name : {"macro_name_tab", "macro_action_list"})
        if (CControlUI* c = Sub(name))
            c->Widget()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    for (const char* name : {"macro_tab_macroaction_edit", "macro_tab_macrodelay_edit"})
        if (CControlUI* c = Sub(name)) c->SetEnabled(true);
    if (CControlUI* start = Sub("macro_btn_starredio")) start->SetVisible(true);
    if (CControlUI* stop = Sub("macro_btn_stopredio")) stop->SetVisible(false);
}

// Screen coordinates, right and bottom exclusive of nothing added. For a button at (100, 200)
// sized 80x30, the result is {100, 200, 180, 230}. When the button is hidden, for instance after
// StopRecording, the rectangle is empty.
ScreenRect CMacroControlUI::StopButtonRect() const {
    CControlUI* stop = Sub("macro_btn_stopredio");
    if (!stop || !stop->Widget()->isVisible()) return {};
    QWidget* w = stop->Widget();
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    return {topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
}

// Events outside a recording, or in a mode that does not record, are ignored. The stop button's
// rectangle is taken again for each event, since the window may have moved. The rows are rebuilt
// only when the recorder changed the actions.
bool CMacroControlUI::Record(int mode, const HookEvent& event) {
    if (!recording_ || !IsRecordingMode(mode)) return false;
    const RecordPlacement placement = PlacementOfMode(mode);
    recorder_.SetStopButtonRect(StopButtonRect());
    const bool changed = event.mouse ? recorder_.RecordMouse(actions_, placement, event.message,
                                                             event.x, event.y, event.mouseData)
                                     : recorder_.RecordKey(actions_, placement, event.message,
                                                           event.scan, event.extended);
    if (!changed) return false;
    ShowActions();
    ScrollToSelection();
    return true;
}

}  // namespace tavro
