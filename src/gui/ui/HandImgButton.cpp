// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/HandImgButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace tavro {

namespace {

// Offsets from the right and bottom edges, passed through Scaled. If Scaled leaves numbers
// unchanged, a 100 x 80 button gets its icon at x 70, y 51, 20 x 20.
constexpr int kIconSize = 20, kIconRight = 30, kIconBottom = 29;

// Names match exactly, with case. "icon" and "size" give the same shapes as "arrow" and "sizeall".
// An unknown name leaves *shape untouched and returns false.
bool ParseCursor(const QString& name, Qt::CursorShape* shape) {
    static const std::pair<const char*, Qt::CursorShape> shapes[] = {
        {"arrow", Qt::ArrowCursor},        {"ibeam", Qt::IBeamCursor},
        {"wait", Qt::WaitCursor},          {"cross", Qt::CrossCursor},
        {"uparrow", Qt::UpArrowCursor},    {"size", Qt::SizeAllCursor},
        {"icon", Qt::ArrowCursor},         {"sizenwse", Qt::SizeFDiagCursor},
        {"sizenesw", Qt::SizeBDiagCursor}, {"sizewe", Qt::SizeHorCursor},
        {"sizens", Qt::SizeVerCursor},     {"sizeall", Qt::SizeAllCursor},
        {"no", Qt::ForbiddenCursor},       {"hand", Qt::PointingHandCursor},
    };
    for (const auto& [text, value] : shapes) {
        if (name != QLatin1String(text)) continue;
        *shape = value;
        return true;
    }
    return false;
}

}  // namespace

CHandImgButtonUI::CHandImgButtonUI() {
    // Moves arrive without a pressed button, so onIcon_ follows the pointer and the hot icon can
    // show.
    setMouseTracking(true);
}

bool CHandImgButtonUI::SetAttribute(const QString& name, const QString& value) {
    // Only these three image attributes are handled here; every other name goes to CButtonUI.
    SkinImage* image = name == QLatin1String("handimage")           ? &handImage_
                       : name == QLatin1String("deletenormalimage") ? &deleteImage_
                       : name == QLatin1String("deletehotimage")    ? &deleteHotImage_
                                                                    : nullptr;
    if (!image) return CButtonUI::SetAttribute(name, value);
    if (!SetSkinImage(value, image)) return false;
    update();
    return true;
}

QRect CHandImgButtonUI::DeleteIconRect() const {
    return QRect(width() - Scaled(kIconRight), height() - Scaled(kIconBottom), Scaled(kIconSize),
                 Scaled(kIconSize));
}

void CHandImgButtonUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter p(this);
    PaintLook(p, rect());
    if (!handImage_.file.isEmpty()) PaintSkinImage(p, rect(), handImage_);
    // The delete icon is drawn only while the pointer is over the button.
    if (!underMouse()) return;
    // The hot image is used only when it is set and the pointer is on the icon; otherwise the
    // normal one is drawn.
    const SkinImage& icon =
        onIcon_ && !deleteHotImage_.file.isEmpty() ? deleteHotImage_ : deleteImage_;
    if (!icon.file.isEmpty()) PaintSkinImage(p, DeleteIconRect(), icon);
}

void CHandImgButtonUI::mouseMoveEvent(QMouseEvent* event) {
    CButtonUI::mouseMoveEvent(event);
    const bool onIcon = DeleteIconRect().contains(event->position().toPoint());
    // Repaints only when the pointer crosses the icon's edge, not on every move.
    if (onIcon == onIcon_) return;
    onIcon_ = onIcon;
    update();
}

void CHandImgButtonUI::mouseReleaseEvent(QMouseEvent* event) {
    // A release on the icon while the button is down lifts the button and sends the delete
    // notification. The base class never sees this release.
    if (event->button() == Qt::LeftButton && isDown() &&
        DeleteIconRect().contains(event->position().toPoint())) {
        setDown(false);
        SendNotify(QStringLiteral("click_handdelete"));
        return;
    }
    CButtonUI::mouseReleaseEvent(event);
}

void CHandImgButtonUI::enterEvent(QEnterEvent* event) {
    CButtonUI::enterEvent(event);
    update();
    SendNotify(QStringLiteral("msenter"));
}

void CHandImgButtonUI::leaveEvent(QEvent* event) {
    CButtonUI::leaveEvent(event);
    // Cleared so the next entry does not start with the hot icon.
    onIcon_ = false;
    update();
    SendNotify(QStringLiteral("msleave"));
}

CHandImgSelectButtonUI::CHandImgSelectButtonUI() = default;

bool CHandImgSelectButtonUI::SetAttribute(const QString& name, const QString& value) {
    Qt::CursorShape shape;
    // A cursor name that is not recognised is rejected and leaves the current cursor as it is.
    if (name == QLatin1String("cursor")) {
        if (!ParseCursor(value, &shape)) return false;
        setCursor(shape);
        return true;
    }
    // This class takes only "handimage"; the delete images are not handled here.
    if (name != QLatin1String("handimage")) return CButtonUI::SetAttribute(name, value);
    if (!SetSkinImage(value, &handImage_)) return false;
    update();
    return true;
}

void CHandImgSelectButtonUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter p(this);
    PaintLook(p, rect());
    if (!handImage_.file.isEmpty()) PaintSkinImage(p, rect(), handImage_);
}

void CHandImgSelectButtonUI::enterEvent(QEnterEvent* event) {
    CButtonUI::enterEvent(event);
    SendNotify(QStringLiteral("msenter"));
}

void CHandImgSelectButtonUI::leaveEvent(QEvent* event) {
    CButtonUI::leaveEvent(event);
    SendNotify(QStringLiteral("msleave"));
}

}  // namespace tavro
