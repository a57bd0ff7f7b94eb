// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/AboutWnd.h"

#include <QKeyEvent>

#include "core/discovery/Catalogue.h"
#include "gui/app/MainWnd.h"
#include "gui/ui/Resources.h"

namespace tavro {

CAboutWnd::CAboutWnd(QWidget* parent) : CPopupWnd(parent, Qt::Dialog) {
    setWindowTitle(QStringLiteral("  "));
}

void CAboutWnd::InitWindow() {
    ShowVersion();
    // When the parent is absent or is not the main window, the cast gives null and the button is
    // hidden.
    auto* main = dynamic_cast<CMainWnd*>(parentWidget());
    if (CControlUI* home = FindControl(QStringLiteral("homepage_btn")))
        home->SetVisible(main && !main->ReleasePageUrl().isEmpty());
}

void CAboutWnd::ShowVersion() {
    CControlUI* label = FindControl(QStringLiteral("software_ver_label"));
    // Nothing is shown when the layout has no such label.
    if (!label) return;
    // The version of this build, and the name of the last model of the family.
    const QString caption =
        CResourceManager::Instance().GetText(QStringLiteral("software_rev_text"));
    // The caption comes from the resource texts in the current language, so this is rebuilt
    // whenever the language changes.
    label->SetText(QStringLiteral("%1 %2 (%3)")
                       .arg(caption, QStringLiteral(TAVRO_VERSION),
                            QString::fromUtf8(Models().back().extraName)));
}

void CAboutWnd::Notify(TNotifyUI& msg) {
    if (msg.type == QLatin1String("click") && msg.sender &&
        msg.sender->GetName() == QLatin1String("homepage_btn")) {
        if (auto* main = dynamic_cast<CMainWnd*>(parentWidget()))
            main->OpenUrl(main->ReleasePageUrl());
        // A handled click stops here and is not passed on to CPopupWnd.
        return;
    }
    CPopupWnd::Notify(msg);
}

void CAboutWnd::OnMainMessage(int msg, qint64 wParam, qint64 lParam) {
    CPopupWnd::OnMainMessage(msg, wParam, lParam);
    // The base handles the message first; the version label is then rebuilt with the new
    // language's caption.
    if (msg == kMsgApplyLanguage) ShowVersion();
}

void CAboutWnd::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window with result 0 and never reaches the base handler.
    if (event->key() == Qt::Key_Escape) return Close(0);
    CPopupWnd::keyPressEvent(event);
}

}  // namespace tavro
