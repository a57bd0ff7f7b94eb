// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/MsgWnd.h"

#include <QKeyEvent>

#include "core/platform/Diagnostics.h"

namespace tavro {

CMsgWnd::CMsgWnd(QWidget* parent) : WindowImplBase(parent, Qt::Dialog) {
    setWindowTitle(QStringLiteral("msgwnd"));
}

int CMsgWnd::ShowMessage(QWidget* parent, const QString& title, const QString& message,
                         bool textIsId, int dpi, int buttons) {
    // The box is a local object and is destroyed when ShowMessage returns.
    CMsgWnd wnd(parent);
    if (!wnd.Fill(title, message, textIsId, dpi, buttons))
        return 0;  // an unanswered question is never a yes
    return wnd.ShowModal();
}

CMsgWnd* CMsgWnd::ShowNotice(QWidget* parent, const QString& text, int dpi) {
    auto* wnd = new CMsgWnd(parent);
    // The notice outlives this call and deletes itself when it is closed. A box that failed to
    // build is never shown, so it is deleted here instead.
    wnd->setAttribute(Qt::WA_DeleteOnClose);
    if (!wnd->Fill({}, text, false, dpi, 0)) {
        delete wnd;
        return nullptr;
    }
    wnd->ShowWindow(true);
    return wnd;
}

bool CMsgWnd::Fill(const QString& title, const QString& message, bool textIsId, int dpi,
                   int buttons) {
    if (!Create()) {
        DebugLog("MSG_WND skin cannot be built");
        return false;
    }
    SetDPI(dpi);
    // The table holds references to the arguments, which outlive the loop, so the title and the
    // message share one code path.
    const struct {
        const char* name;
        const QString& text;
    } texts[] = {{"MessageTitle", title}, {"MessageText", message}};
    for (const auto& t : texts) {
        CControlUI* control = FindControl(QLatin1String(t.name));
        // A missing control or an empty text is skipped, which leaves the skin's own text in
        // place. textIsId applies to both texts alike.
        if (!control || t.text.isEmpty()) continue;
        control->SetResourceText(textIsId);
        control->SetText(t.text);
    }
    CControlUI* confirm = FindControl(QStringLiteral("confirm_btn"));
    CControlUI* cancel = FindControl(QStringLiteral("cancel_btn"));
    // A value of 0 shows only confirm and 1 shows both buttons. Any other value leaves the
    // visibility the skin set.
    if (buttons == 0 || buttons == 1) {
        if (confirm) confirm->SetVisible(true);
        if (cancel) cancel->SetVisible(buttons == 1);
    }
    CenterWindow();
    return true;
}

void CMsgWnd::SetDPI(int dpi) {
    // This only logs the failure; the base class decides which DPI is actually used.
    if (!WindowImplBase::SetDPI(dpi)) DebugLog("MSG_WND DPI SET ERROR");
}

void CMsgWnd::Notify(TNotifyUI& msg) {
    if (msg.type == QLatin1String("click") && msg.sender) {
        const QString name = msg.sender->GetName();
        // Confirm is the only button that answers 1 and cancel answers 0. Other clicks, such as
        // the caption's close button, go to the base class.
        if (name == QLatin1String("confirm_btn")) return Close(1);
        if (name == QLatin1String("cancel_btn")) return Close(0);
    }
    WindowImplBase::Notify(msg);
}

void CMsgWnd::keyPressEvent(QKeyEvent* event) {
    // Escape answers 0, like cancel, before the base class ever sees the key.
    if (event->key() == Qt::Key_Escape) return Close(0);
    WindowImplBase::keyPressEvent(event);
}

}  // namespace tavro
