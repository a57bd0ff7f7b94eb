// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <QString>

#include "core/devices/Operations.h"
#include "core/macros/InputHook.h"

namespace tavro {

struct TNotifyUI;

// The main window's timers that pages start (IShellHost::StartShellTimer).
inline constexpr int kTimerProfileSwitch = 1055;  // once, 400 ms after a profile was chosen

// What an editor's controller may ask of the window that routes to it: the prompts, the file
// dialogs and the window's timers.
class IShellHost {
  public:
    // A confirmation prompt (a text id); true when the user accepts.
    virtual bool Confirm(const char* textId) = 0;
    // A notice: a text id, or a text already in the language.
    virtual void Notice(const char* textId) = 0;
    virtual void NoticeText(const QString& text) = 0;
    // The file dialogs with the given filter ("Profile Files(*.json)"); empty when cancelled.
    virtual QString ChooseOpenFile(const QString& filter) = 0;
    virtual QString ChooseSaveFile(const QString& filter) = 0;
    // Starts one of the window's one-shot timers; when it fires the selected page's
    // controllers get OnShellTimer.
    virtual void StartShellTimer(int id, int ms) = 0;
    // The colour picker over the window, opened on `colour`, which takes the colour chosen.
    // False when the user cancelled, or when a picker is open already (one at a time).
    virtual bool ChooseColour(QColor& colour) {
        (void)colour;
        return false;
    }
    // The input hook (CDeviceHook): installed for a mode (HookMode), or removed with kHookOff.
    // Its events come to the selected page's controllers (PageController::OnHookEvent). False
    // when no hook can run in this session.
    virtual bool SetInputHook(int mode) {
        (void)mode;
        return false;
    }
    // While a macro is recorded the device under it must not change: the device list is
    // locked.
    virtual void LockDeviceList(bool locked) { (void)locked; }
    // The user reset the selected device's profile: the program's own settings that go with
    // it (the music settings) go back to their defaults too.
    virtual void OnProfileReset() {}

  protected:
    ~IShellHost() = default;
};

// One editor's part of the command routing: a device page registers one controller per
// editor it has (profiles, lighting, keys, macros, settings, fire keys). The main window takes
// the routes of its shell and hands every other notification to the selected page, whose
// controllers take the control names they own. A controller decides nothing about bytes: it
// reads the editor, posts the device operation and shows its outcome.
class PageController {
  public:
    virtual ~PageController() = default;
    // True when the notification was this controller's.
    virtual bool Route(const TNotifyUI& msg) = 0;
    // An operation of the page's device ended (on the UI thread).
    virtual void OnOperationDone(const OperationDone& done) { (void)done; }
    // The page shows its model again.
    virtual void Refresh() {}
    // One of the window's timers started through IShellHost fired. True when it was this
    // controller's.
    virtual bool OnShellTimer(int id) {
        (void)id;
        return false;
    }
    // An event of the input hook installed in `mode`. True when it was this controller's.
    virtual bool OnHookEvent(int mode, const HookEvent& event) {
        (void)mode;
        (void)event;
        return false;
    }
    // The page goes out of use (its device's entry is hidden, the program ends): whatever
    // waits for input ends now.
    virtual void OnLeaving() {}
};

// "DPI_color_option_12" -> 12 for the prefix "DPI_color_option_"; -1 when the name is not the
// prefix followed by a decimal number. The prefix is compared without regard to case.
int IndexAfterPrefix(const QString& name, const char* prefix);
// Control names are compared without regard to case.
bool IsControl(const QString& name, const char* control);

}  // namespace tavro
