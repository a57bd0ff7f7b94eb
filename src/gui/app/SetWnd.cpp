// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/SetWnd.h"

#include <json/json.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>

#include "core/platform/Diagnostics.h"
#include "core/platform/Folders.h"
#include "core/profiles/DefaultData.h"
#include "core/profiles/UpdateCheck.h"
#include "gui/ui/DialogBuilder.h"
#include "gui/ui/Resources.h"
#include "gui/ui/Theme.h"

namespace tavro {

namespace {

// Each state: its text, whether the busy or the done mark shows, whether the component can be
// ticked for an update, and whether the tick is cleared.
struct StateLook {
    const char* text;
    bool busy, done, checkable, unchecked;
};
constexpr StateLook kStates[] = {
    {"LessUpdateText", false, false, false, true},     // 0: nothing newer
    {"NeedUpdateText", false, false, true, false},     // 1
    {"NeedUpdateText", false, false, true, false},     // 2
    {"DownloadWaitText", false, false, false, false},  // 3
    {"DownloadIngText", true, false, false, false},    // 4
    {"DownloadOkText", false, true, false, false},     // 5
    {"UpdateIngText", true, false, false, true},       // 6
    {"UpdateOkText", false, false, false, false},      // 7
    {"UpdateFailText", false, false, true, false},     // 8
};

constexpr const char* kStatusTexts[] = {"GetUpdateInfoText", "HaveUpdateInfoText",
                                        "NoUpdateInfoText",  "ISUpdateINGText",
                                        "UpdateIsLastText",  "UpdateReleasePageText"};

}  // namespace

// --- A component row ----------------------------------------------------------------------

void CUpdateInfoListItemUI::DoInit() {
    // The base element is set up first. `state_` starts at -1, so this call is not dropped as a
    // repeat and the row shows the "nothing newer" look from the start.
    CListContainerElementUI::DoInit();
    SetState(kNoUpdate);
}

// Returns the first descendant widget with that object name that maps to a control, or null when
// there is none. Every caller checks for null, so a row whose XML lacks a control simply skips
// that part.
CControlUI* CUpdateInfoListItemUI::Sub(const char* name) const {
    // A row may live outside a window's tree for a while; its controls are its children.
    for (QWidget* w : Widget()->findChildren<QWidget*>(QLatin1String(name)))
        if (CControlUI* c = CControlUI::From(w)) return c;
    return nullptr;
}

void CUpdateInfoListItemUI::SetComponent(const QString& name, const QString& version) {
    // The installed version goes to "OldRev", and "updateRev" is emptied so no newer version shows
    // until one is set.
    if (CControlUI* c = Sub("check_name_select")) c->SetText(name);
    if (CControlUI* c = Sub("OldRev")) c->SetText(version);
    if (CControlUI* c = Sub("updateRev")) c->SetText({});
}

bool CUpdateInfoListItemUI::IsChecked() const {
    // False when the control is missing or is not a check box.
    const auto* check = dynamic_cast<const CCheckBoxUI*>(Sub("check_name_select"));
    return check && check->GetCheck();
}

void CUpdateInfoListItemUI::SetChecked(bool checked) {
    if (auto* check = dynamic_cast<CCheckBoxUI*>(Sub("check_name_select")))
        check->SetCheck(checked);
}

void CUpdateInfoListItemUI::SetState(int state) {
    // Out-of-range values are ignored, as is a repeat of the current state. For example, 9 or -1
    // changes nothing, and neither does calling `SetState(5)` twice.
    if (state == state_ || state < 0 || state >= int(std::size(kStates))) return;
    state_ = state;
    const StateLook& look = kStates[state];
    if (CControlUI* text = Sub("update_status_text")) {
        text->SetResourceText(true);
        text->SetText(QLatin1String(look.text));
    }
    if (CControlUI* busy = Sub("update_status_ing")) busy->SetVisible(look.busy);
    if (CControlUI* value = Sub("update_progress_value")) value->SetVisible(look.busy);
    if (CControlUI* done = Sub("update_status_ok")) done->SetVisible(look.done);
    if (CControlUI* check = Sub("check_name_select")) {
        // Only states 1, 2 and 8 leave the component tickable.
        check->SetEnabled(look.checkable);
        // Nothing newer and done: plain text; everything else in the accent.
        check->SetTextColor(state == kNoUpdate  ? theme::kMuted
                            : state == kUpdated ? theme::kText
                                                : theme::kAccent);
    }
    // Only states 0 and 6 clear the tick; every other state keeps whatever tick the user set.
    if (look.unchecked) SetChecked(false);
}

void CUpdateInfoListItemUI::SetProgress(int percent) {
    // The value is clamped before it is stored and shown: 150 becomes 100 and -5 becomes 0. The
    // text for 42 is "42%", from %1 then the '%' as %2.
    progress_ = qBound(0, percent, 100);
    if (CControlUI* value = Sub("update_progress_value"))
        value->SetText(QStringLiteral("%1%2").arg(progress_).arg(QLatin1Char('%')));
}

void CUpdateInfoListItemUI::TakeNewVersion() {
    CControlUI* next = Sub("updateRev");
    CControlUI* old = Sub("OldRev");
    // Both controls are needed; with either missing, the versions stay as they were.
    if (!next || !old) return;
    old->SetText(next->GetText());
    next->SetText({});
}

void CUpdateInfoListItemUI::Describe(Json::Value& out) const {
    // Adds the numeric state to what the base element reports.
    CListContainerElementUI::Describe(out);
    out["state"] = state_;
}

// --- The window ---------------------------------------------------------------------------

CSetWnd::CSetWnd(CMainWnd& main) : CPopupWnd(&main, Qt::Dialog), main_(main) {
    setWindowTitle(QStringLiteral("SetWnd"));
}

void CSetWnd::Fill(int languageIndex, const std::vector<ComponentRow>& components) {
    if (auto* combo = FindControl<CComboUI>(QStringLiteral("Language_combox_info"))) {
        // The combo is refilled from the language list each time, then the item at `languageIndex`
        // is selected.
        combo->RemoveAll();
        for (const LanguageEntry& language : ReadLanguageList())
            combo->AddItem(QString::fromStdString(language.text),
                           QString::fromStdString(language.name));
        combo->SelectItem(languageIndex);
    }
    // Cached for `ItemCount` and `Item`. When the list is not found, the window has no rows.
    list_ = FindControl<CListUI>(QStringLiteral("device_update_list_info"));
    if (list_) {
        list_->RemoveAll();
        for (const ComponentRow& row : components) {
            CDialogBuilder builder;
            auto* item = dynamic_cast<CUpdateInfoListItemUI*>(
                builder.Create(QStringLiteral("XML/UpdateInfoItem.xml"), this, &pm_));
            // A row that cannot be built stops the loop. Rows added before it stay, and later
            // components are not listed.
            if (!item) {
                DebugLog("settings window: a component row cannot be built");
                break;
            }
            item->SetComponent(row.name, row.version);
            list_->Add(item);
        }
    }
    if (CControlUI* release = FindControl(QStringLiteral("update_release_page_btn")))
        release->SetVisible(!main_.ReleasePageUrl().isEmpty());
    lastCheck_ =
        QString::fromStdString(LastUpdateCheck(UserDataDir() + kUpdateTimeFile, TodayText()));
    // Status 5 picks the last entry of `kStatusTexts`.
    ShowStatus(5);
}

int CSetWnd::ItemCount() const {
    return list_ ? list_->GetCount() : 0;
}

CUpdateInfoListItemUI* CSetWnd::Item(int index) const {
    return list_ ? dynamic_cast<CUpdateInfoListItemUI*>(list_->GetItemAt(index)) : nullptr;
}

bool CSetWnd::IsBusy() const {
    // Busy means states 3 to 6. List items that are not update rows are skipped because `Item`
    // returns null for them.
    for (int i = 0; i < ItemCount(); ++i)
        if (Item(i) && Item(i)->IsBusy()) return true;
    return false;
}

CUpdateInfoListItemUI* CSetWnd::CurrentItem() const {
    for (int i = 0; i < ItemCount(); ++i)
        if (Item(i) && Item(i)->IsBusy()) return Item(i);
    return nullptr;
}

void CSetWnd::ShowStatus(int status) {
    status_ = status;
    // Status 0 shows the ring; every other status shows the image instead.
    if (CControlUI* ring = FindControl(QStringLiteral("update_status_ring")))
        ring->SetVisible(status == 0);
    if (CControlUI* image = FindControl(QStringLiteral("update_status_image")))
        image->SetVisible(status != 0);
    if (CControlUI* text = FindControl(QStringLiteral("update_status_info"))) {
        // The index is clamped, so any status above 5 shows entry 5 and a negative one shows entry
        // 0.
        const QString id = QLatin1String(kStatusTexts[qBound(0, status, 5)]);
        // Up to date: since the day of the last look.
        text->SetResourceText(status != 4);
        text->SetText(status == 4 ? CResourceManager::Instance().GetText(id) + lastCheck_ : id);
    }
    if (status == 4) main_.PostPrivateMessage(kMsgClearSettingsMark);
}

void CSetWnd::Notify(TNotifyUI& msg) {
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    // The sender may be null; the name is then empty and matches none of the names below.
    if (msg.type == QLatin1String("itemselect") && name == QLatin1String("Language_combox_info")) {
        // The main window applies it to every window (and ignores the language it has).
        main_.PostPrivateMessage(kMsgApplyLanguage, msg.wParam);
        return;
    }
    if (msg.type == QLatin1String("click")) {
        if (name == QLatin1String("update_release_page_btn"))
            return main_.OpenUrl(main_.ReleasePageUrl());
        if (name == QLatin1String("about_btn")) return main_.OpenAboutWindow();
        if (name == QLatin1String("laterbtn")) return Close(0);
    }
    // Only clicks on the three named buttons are handled here; everything else goes to the base
    // class.
    CPopupWnd::Notify(msg);
}

void CSetWnd::OnMainMessage(int msg, qint64 wParam, qint64 lParam) {
    CPopupWnd::OnMainMessage(msg, wParam, lParam);
    // The same status is shown again, so the composed status-4 line is rebuilt from the resources
    // of the new language.
    if (msg == kMsgApplyLanguage) ShowStatus(status_);
}

void CSetWnd::OnForwardedMessage(const PortMessage& message) {
    // Taken before the switch: the first row whose update is under way.
    CUpdateInfoListItemUI* current = CurrentItem();
    switch (message.wParam) {
        case 1: {
            // `SetState(kUpdated)` keeps the tick, so it is cleared explicitly afterwards.
            if (!current) break;
            current->TakeNewVersion();
            current->SetState(CUpdateInfoListItemUI::kUpdated);
            current->SetChecked(false);
            // `left` is set when any row is not yet updated, and `pending` when one of those is
            // still ticked. For example, with rows A, B and C where A has just finished: if B is
            // ticked, this stops here; if neither B nor C is ticked, both are ticked again and
            // status 1 is shown.
            bool pending = false, left = false;
            for (int i = 0; i < ItemCount(); ++i) {
                CUpdateInfoListItemUI* item = Item(i);
                if (!item || item->GetState() == CUpdateInfoListItemUI::kUpdated) continue;
                left = true;
                pending |= item->IsChecked();
            }
            if (pending) break;
            for (int i = 0; i < ItemCount(); ++i)
                if (Item(i) && Item(i)->GetState() != CUpdateInfoListItemUI::kUpdated)
                    Item(i)->SetChecked(true);
            ShowStatus(left ? 1 : 4);
            break;
        }
        case 2:
            // `stage_` starts at 0 and case 3 sets it to -1, so a 2 marks the row failed only
            // after a 3 has come.
            if (current && stage_ != 0 && stage_ != 1)
                current->SetState(CUpdateInfoListItemUI::kUpdateFailed);
            break;
        case 3:
            stage_ = -1;
            if (current) current->SetState(CUpdateInfoListItemUI::kUpdateFailed);
            break;
        case 4:
            // Clamped as a 64-bit value before narrowing, so an `lParam` of 2^32 + 5 shows 100
            // rather than 5.
            if (current) current->SetProgress(int(std::clamp<int64_t>(message.lParam, 0, 100)));
            break;
        default:
            break;
    }
    // Runs after every message, unknown ones included. `closeEvent` keeps the window open while
    // any row is still busy.
    Close(0);
}

void CSetWnd::closeEvent(QCloseEvent* event) {
    // An update under way is not left behind.
    if (IsBusy()) {
        DebugLog("settings window: a component is being updated; it stays open");
        // Ignoring the event keeps the window shown.
        event->ignore();
        return;
    }
    CPopupWnd::closeEvent(event);
}

void CSetWnd::keyPressEvent(QKeyEvent* event) {
    // Escape goes through `Close(0)` like the "later" button rather than through the base
    // handling.
    if (event->key() == Qt::Key_Escape) return Close(0);
    CPopupWnd::keyPressEvent(event);
}

}  // namespace tavro
