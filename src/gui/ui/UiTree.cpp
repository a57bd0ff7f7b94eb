// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/UiTree.h"

#include <json/json.h>

#include <QApplication>
#include <QMenu>
#include <QWindow>

#include "gui/ui/Window.h"

namespace tavro {

namespace {

bool Matches(const QString& filter, const QString& className, const QString& title) {
    // An empty filter matches every window. Otherwise it must equal the class name or the title,
    // ignoring case.
    return filter.isEmpty() || filter.compare(className, Qt::CaseInsensitive) == 0 ||
           filter.compare(title, Qt::CaseInsensitive) == 0;
}

// The part of `widget` inside its window and every ancestor, in the window's coordinates.
QRect ShownPart(const QWidget* widget) {
    // Starts from the widget's own rectangle and clips it, one level at a time, by each ancestor's
    // rectangle moved into the widget's coordinates. For example, a 100-wide widget at x 10 in an
    // 80-wide parent keeps x 0 to 69, so its width becomes 70.
    QRect part = widget->rect();
    QPoint offset;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        part = part.intersected(w->parentWidget()->rect().translated(-offset));
    }
    // The result is in the widget's own coordinates, which is what ScreenRect(widget, ...)
    // expects.
    return part;
}

// The controls directly below `widget`: children that are controls, and the controls inside
// plain widgets (a scroll area's viewport) that are not.
void ChildControls(const QWidget* widget, QList<const CControlUI*>& out) {
    for (const QObject* child : widget->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        // Separate windows, such as popups and dialogs, are not descended into.
        if (!w || w->isWindow()) continue;
        if (const CControlUI* control = dynamic_cast<const CControlUI*>(w))
            out.append(control);
        else
            ChildControls(w, out);
    }
}

Json::Value DescribeControl(const CControlUI& control, bool windowShown) {
    const QWidget* w = control.Widget();
    Json::Value out(Json::objectValue);
    out["name"] = control.GetName().toStdString();
    out["class"] = control.GetClass().toStdString();
    out["rect"] = RectJson(ScreenRect(w, w->rect()));
    // A control counts as visible only if its window is not minimized, it is visible itself, and
    // some part of it survives the clipping.
    const QRect shown = windowShown && w->isVisible() ? ShownPart(w) : QRect();
    // Hidden controls report QRect(), which RectJson writes as [0,0,0,0].
    out["shownRect"] = RectJson(shown.isEmpty() ? QRect() : ScreenRect(w, shown));
    out["visible"] = !shown.isEmpty();
    out["enabled"] = w->isEnabled();
    // Each control class can add its own fields to the object.
    control.Describe(out);
    QList<const CControlUI*> children;
    ChildControls(w, children);
    // The "children" key is present only when there is at least one child control.
    if (!children.isEmpty()) {
        Json::Value list(Json::arrayValue);
        for (const CControlUI* child : children)
            list.append(DescribeControl(*child, windowShown));
        out["children"] = list;
    }
    return out;
}

Json::Value DescribeMenu(const QMenu& menu) {
    Json::Value items(Json::arrayValue);
    for (QAction* action : menu.actions()) {
        // Separators and hidden actions are left out of the list.
        if (action->isSeparator() || !action->isVisible()) continue;
        Json::Value item(Json::objectValue);
        item["name"] = action->objectName().toStdString();
        item["text"] = action->text().toStdString();
        item["rect"] = RectJson(ScreenRect(&menu, menu.actionGeometry(action)));
        item["enabled"] = action->isEnabled();
        if (action->isCheckable()) item["selected"] = action->isChecked();
        if (action->menu()) item["submenu"] = true;
        items.append(item);
    }
    return items;
}

}  // namespace

QRect ScreenRect(const QWidget* widget, const QRect& local) {
    // Qt coordinates are logical; multiplying by the ratio gives device pixels. For example, ratio
    // 1.5 with global (100,40) and size 10x10 gives [150,60,15,15].
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint topLeft = widget->mapToGlobal(local.topLeft());
    return QRect(qRound(topLeft.x() * ratio), qRound(topLeft.y() * ratio),
                 qRound(local.width() * ratio), qRound(local.height() * ratio));
}

Json::Value RectJson(const QRect& rect) {
    Json::Value out(Json::arrayValue);
    for (int v : {rect.x(), rect.y(), rect.width(), rect.height()})
        out.append(v);
    return out;
}

Json::Value DescribeWindows(const QString& window) {
    Json::Value windows(Json::arrayValue);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        const auto* skinned = dynamic_cast<const WindowImplBase*>(top);
        const auto* menu = qobject_cast<const QMenu*>(top);
        // Only skinned windows and menus are listed.
        if (!skinned && !menu) continue;  // the layer's own helpers: tool tips, combo lists
        const QString className = skinned ? skinned->GetWindowClassName() : QStringLiteral("Menu");
        if (!Matches(window, className, top->windowTitle())) continue;
        // A minimized window is still listed, with "visible" false, and none of its controls
        // report a shown part.
        const bool shown = !top->isMinimized();
        Json::Value out(Json::objectValue);
        out["window"] = className.toStdString();
        out["title"] = top->windowTitle().toStdString();
        out["rect"] = RectJson(ScreenRect(top, top->rect()));
        out["visible"] = shown;
        out["active"] = top->isActiveWindow();
        out["minimized"] = top->isMinimized();
        if (menu) {
            out["items"] = DescribeMenu(*menu);
        } else if (const CControlUI* root =
                       const_cast<WindowImplBase*>(skinned)->PaintManager().GetRoot()) {
            out["controls"] = Json::Value(Json::arrayValue);
            out["controls"].append(DescribeControl(*root, shown));
        }
        windows.append(out);
    }
    return windows;
}

}  // namespace tavro
