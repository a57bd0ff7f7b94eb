// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/SkinFrame.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "gui/app/MainWnd.h"
#include "gui/ui/Containers.h"

namespace tavro {

CSkinFrame::CSkinFrame(CMainWnd& main) : WindowImplBase(&main, Qt::Popup), main_(main) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("skinframe"));
}

void CSkinFrame::mousePressEvent(QMouseEvent* event) {
    // While the pop-up is open every press comes here; one outside it is the user going
    // elsewhere, and the pop-up closes (QWidget's own handling of a press does that).
    if (!rect().contains(event->position().toPoint())) return QWidget::mousePressEvent(event);
    WindowImplBase::mousePressEvent(event);
}

void CSkinFrame::Notify(TNotifyUI& msg) {
    if (msg.type != QLatin1String("click") || !msg.sender) return;
    const QString name = msg.sender->GetName();
    SkinChoice choice;
    if (name == QLatin1String("skin_image_btn")) {
        choice.kind = SkinChoice::Kind::Image;
        choice.image = msg.sender->GetUserData().toStdString();
    } else if (name == QLatin1String("skin_color_btn")) {
        choice.kind = SkinChoice::Kind::Colour;
        choice.colour = msg.sender->GetBkColor().rgba();
    } else if (name == QLatin1String("skin_image") || name == QLatin1String("skin_color")) {
        if (auto* tab = FindControl<CTabLayoutUI>(QStringLiteral("skin_tab")))
            tab->SelectItem(name == QLatin1String("skin_image") ? 0 : 1);
        return;
    } else if (name == QLatin1String("skin_Custom")) {
        // The file dialog takes the focus, which would close this window under it: the main
        // window asks once this one is gone.
        QPointer<CMainWnd> main(&main_);
        QTimer::singleShot(0, &main_, [main] {
            if (main) main->ChooseCustomSkinImage();
        });
        close();
        return;
    } else if (name != QLatin1String("skin_reset")) {
        return;
    }
    main_.ChooseSkin(choice);
}

}  // namespace tavro
