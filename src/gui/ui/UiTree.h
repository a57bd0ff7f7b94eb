// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QRect>
#include <QString>

namespace Json {
class Value;
}

class QWidget;

namespace tavro {

class CControlUI;

// A read-only description of what the program shows, for whoever drives it from outside (the
// tests under a virtual display, `tavroctl ui tree`). Every shown window:
//   {"window": class name ("MainWnd", "MsgWnd", "Menu", ...), "title", "rect", "visible",
//    "active", "minimized", "controls": [root control] or, for a menu, "items": [...]}
// and every control below it, shown or not:
//   {"name", "class", "rect", "shownRect", "visible", "enabled", "children": [...], and what the
//    control's Describe adds ("text", "selected", "value", "items", "current", ...)}
// Rectangles are [x, y, width, height] in screen pixels. "shownRect" is the part of the
// control that is on the screen (inside its window and every ancestor); "visible" says that
// the control, its ancestors and its window are shown and some of it is on the screen, so a
// click at the centre of "shownRect" reaches it unless another window covers it or it lets
// the pointer through ("mouse" false in the skin). `window` keeps only the windows of that
// class name or title (without regard to case).
Json::Value DescribeWindows(const QString& window = {});

// `local` (in the widget's coordinates) on the screen, in device pixels.
QRect ScreenRect(const QWidget* widget, const QRect& local);
Json::Value RectJson(const QRect& rect);

}  // namespace tavro
