// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "core/ipc/PortMessage.h"
#include "gui/app/AppMessages.h"
#include "gui/ui/Window.h"

namespace tavro {

// A window the main window opens over itself (settings, about, colour picker, music). The
// main window closes them with itself, scales them with its DPI, forwards them registered
// messages and tells them when the language changed.
class CPopupWnd : public WindowImplBase {
  public:
    using WindowImplBase::WindowImplBase;
    // A private message of the main window; kMsgApplyLanguage (wParam 0) after a language
    // change, when the translated texts are in place.
    virtual void OnMainMessage(int msg, qint64 wParam, qint64 lParam) {
        Q_UNUSED(wParam);
        Q_UNUSED(lParam);
        if (msg == kMsgApplyLanguage) update();
    }
    // A registered message the main window passes on ("{...EBF15}" to the settings window).
    virtual void OnForwardedMessage(const PortMessage& message) { Q_UNUSED(message); }
};

}  // namespace tavro
