// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

#include "gui/app/MainWnd.h"
#include "gui/app/PopupWnd.h"
#include "gui/ui/List.h"

namespace tavro {

// A row of the settings window's component list ("device_update_list_info"): the component
// ("check_name_select"), its version ("OldRev") and a newer one ("updateRev"), and where an
// update of it stands: "update_status_text", with the busy mark "update_status_ing" and
// "update_progress_value" or the done mark "update_status_ok".
class CUpdateInfoListItemUI : public CListContainerElementUI {
  public:
    enum State {
        kNoUpdate = 0,
        kNeedUpdate = 1,
        kNeedUpdateToo = 2,
        kDownloadWait = 3,
        kDownloading = 4,
        kDownloaded = 5,
        kUpdating = 6,
        kUpdated = 7,
        kUpdateFailed = 8,
    };
    QString GetClass() const override { return QStringLiteral("UpdateInfoListItem"); }
    void DoInit() override;

    void SetComponent(const QString& name, const QString& version);
    // Shows a state (its text, marks and check box); the state it has already changes nothing.
    void SetState(int state);
    int GetState() const { return state_; }
    // An update of the component is under way: it waits, downloads or installs.
    bool IsBusy() const { return state_ >= kDownloadWait && state_ <= kUpdating; }
    void SetProgress(int percent);
    int GetProgress() const { return progress_; }
    bool IsChecked() const;
    void SetChecked(bool checked);
    // The update finished: the new version becomes the installed one.
    void TakeNewVersion();
    void Describe(Json::Value& out) const override;

  private:
    CControlUI* Sub(const char* name) const;

    int state_ = -1;
    int progress_ = 0;
};

// The settings window ("setwnd.xml"): the language of the program ("Language_combox_info",
// from "Language.config"; a choice applies at once to every window and is remembered), and the
// components with their versions. Nothing is downloaded or installed by the program: the
// update page offers the project's release page ("update_release_page_btn"). An update driven
// from outside reports its progress by the update message, which the main window passes on;
// while a component is being updated the window does not close.
class CSetWnd : public CPopupWnd {
  public:
    explicit CSetWnd(CMainWnd& main);
    QString GetSkinFile() const override { return QStringLiteral("setwnd.xml"); }
    QString GetWindowClassName() const override { return QStringLiteral("SetWnd"); }

    // The language to show as chosen and the component rows.
    void Fill(int languageIndex, const std::vector<ComponentRow>& components);
    CUpdateInfoListItemUI* Item(int index) const;
    int ItemCount() const;
    bool IsBusy() const;

    void Notify(TNotifyUI& msg) override;
    void OnMainMessage(int msg, qint64 wParam, qint64 lParam) override;
    // Progress of an update: wParam 1 the current component is done, 2 it failed (unless the
    // update is in its first stages), 3 the update ended in failure, 4 the current component's
    // progress is lParam percent. Then the window closes, unless a component is still busy.
    void OnForwardedMessage(const PortMessage& message) override;

    // What the status line says: 1 updates are there, 2 none, 3 under way, 4 up to date since
    // the last check, 5 (at the start) where updates are published.
    void ShowStatus(int status);
    int GetStatus() const { return status_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The first component whose update is under way; null when none is.
    CUpdateInfoListItemUI* CurrentItem() const;

    CMainWnd& main_;
    CListUI* list_ = nullptr;
    int status_ = 0;
    int stage_ = 0;      // -1 once an update ended in failure
    QString lastCheck_;  // the day the user last looked at the updates
};

}  // namespace tavro
