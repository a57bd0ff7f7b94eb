#include "gui/ui/KeyButtons.h"

#include <json/json.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "gui/ui/PaintManager.h"

namespace tavro {

// --- Key button -------------------------------------------------------------------------

CDeviceKeyButtonUI::CDeviceKeyButtonUI() {
    setAttribute(Qt::WA_Hover);
}

bool CDeviceKeyButtonUI::SetLight(uint32_t packed, int alpha, bool show) {
    alpha = qBound(0, alpha, 255);
    if (packed == lightColor_ && alpha == lightAlpha_ && show == showLight_) return false;
    // A light that is not shown looks the same whatever its colour.
    const bool looksDifferent =
        show != showLight_ || (show && (packed != lightColor_ || alpha != lightAlpha_));
    lightColor_ = packed;
    lightAlpha_ = alpha;
    showLight_ = show;
    return looksDifferent;
}

QColor CDeviceKeyButtonUI::LightColor() const {
    return QColor(int(lightColor_ & 0xFF), int(lightColor_ >> 16 & 0xFF),
                  int(lightColor_ >> 8 & 0xFF));
}

void CDeviceKeyButtonUI::SetFlag(int& flag, int value) {
    if (flag == value) return;
    flag = value;
    update();
}

void CDeviceKeyButtonUI::SetKeySet(int flag) {
    SetFlag(keySet_, flag);
}

void CDeviceKeyButtonUI::SetKeyUnset(int flag) {
    SetFlag(keyUnset_, flag);
}

void CDeviceKeyButtonUI::SetMark(int flag) {
    SetFlag(mark_, flag);
}

bool CDeviceKeyButtonUI::SetAttribute(const QString& name, const QString& value) {
    SkinImage* image = name == QLatin1String("lightimage")      ? &lightImage_
                       : name == QLatin1String("keysetimage")   ? &keySetImage_
                       : name == QLatin1String("keyunsetimage") ? &keyUnsetImage_
                                                                : nullptr;
    if (!image) return CButtonUI::SetAttribute(name, value);
    if (!SetSkinImage(value, image)) return false;
    update();
    return true;
}

void CDeviceKeyButtonUI::Describe(Json::Value& out) const {
    CButtonUI::Describe(out);
    const QColor c = LightColor();
    out["light"] = c.name(QColor::HexRgb).toStdString();
    out["lightAlpha"] = lightAlpha_;
    out["lightShown"] = showLight_;
    out["keySet"] = keySet_;
    out["keyUnset"] = keyUnset_;
    out["mark"] = mark_;
    out["dragSelected"] = dragSelected_;
}

QColor CDeviceKeyButtonUI::StateColor(const char* attribute) const {
    // "hot" and "pushed" variants of an attribute win while they apply.
    const QString name = QLatin1String(attribute);
    if (!isEnabled()) {
        const QColor c = LookColor(QStringLiteral("disabled") + name);
        if (c.isValid()) return c;
    } else if (isDown()) {
        const QColor c = LookColor(QStringLiteral("pushed") + name);
        if (c.isValid()) return c;
    } else if (underMouse()) {
        const QColor c = LookColor(QStringLiteral("hot") + name);
        if (c.isValid()) return c;
    }
    return LookColor(name);
}

void CDeviceKeyButtonUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = Scaled(Look().value(QStringLiteral("borderround")).toInt());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);

    const QColor bk = StateColor("bkcolor");
    if (bk.isValid()) p.fillPath(shape, bk);
    for (const char* attribute : {"bkimage", "normalimage"}) {
        SkinImage image;
        const QString value = Look().value(QLatin1String(attribute));
        if (!value.isEmpty() && ParseImage(value, &image)) PaintSkinImage(p, rect(), image);
    }

    if (showLight_ && lightAlpha_ > 0) {
        QColor light = LightColor();
        light.setAlpha(lightAlpha_);
        if (lightImage_.file.isEmpty()) {
            p.fillPath(shape, light);
        } else {
            // The mask's shape in the light's colour.
            QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(devicePixelRatioF());
            layer.fill(Qt::transparent);
            QPainter lp(&layer);
            PaintSkinImage(lp, rect(), lightImage_);
            lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            lp.fillRect(rect(), light);
            lp.end();
            p.drawImage(QPoint(), layer);
        }
    }

    const QColor border = StateColor("bordercolor");
    const int borderSize = Scaled(Look().value(QStringLiteral("bordersize")).toInt());
    if (border.isValid() && borderSize > 0) {
        p.setPen(QPen(border, borderSize));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    if (keySet_ == 0 && !keySetImage_.file.isEmpty()) PaintSkinImage(p, rect(), keySetImage_);
    if (keyUnset_ == 0 && !keyUnsetImage_.file.isEmpty()) PaintSkinImage(p, rect(), keyUnsetImage_);

    const QString caption = text();
    if (!caption.isEmpty()) {
        const QColor color = StateColor("textcolor");
        p.setPen(color.isValid() ? color : palette().color(QPalette::ButtonText));
        // A long name gets a smaller font before it is cut short.
        const QRect area = rect().adjusted(2, 1, -2, -1);
        QFont f = font();
        const int smallest = qMax(1, Scaled(7));
        while (f.pixelSize() > smallest &&
               QFontMetrics(f).horizontalAdvance(caption) > area.width())
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.drawText(area, Qt::AlignCenter,
                   QFontMetrics(f).elidedText(caption, Qt::ElideRight, area.width()));
    }
}

void CDeviceKeyButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
    CButtonUI::mouseDoubleClickEvent(event);
    if (isEnabled() && event->button() == Qt::LeftButton) SendNotify(QStringLiteral("dbclick"));
}

void CDeviceKeyButtonUI::enterEvent(QEnterEvent* event) {
    CButtonUI::enterEvent(event);
    SendNotify(QStringLiteral("msenter"));
}

void CDeviceKeyButtonUI::leaveEvent(QEvent* event) {
    CButtonUI::leaveEvent(event);
    SendNotify(QStringLiteral("msleave"));
}

// --- Select panel -----------------------------------------------------------------------

bool CSelectPanelUI::AddAt(CControlUI* control, int index) {
    if (!CVerticalLayoutUI::AddAt(control, index)) return false;
    // A drag may start on a key: the panel watches the presses its children get.
    control->Widget()->installEventFilter(this);
    return true;
}

QList<CDeviceKeyButtonUI*> CSelectPanelUI::GetDragSelection() const {
    QList<CDeviceKeyButtonUI*> keys;
    for (int i = 0; i < GetCount(); ++i)
        if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(GetItemAt(i)))
            if (key->GetDragSelected()) keys.append(key);
    return keys;
}

bool CSelectPanelUI::Press(const QPoint& at) {
    if (!isEnabled()) return false;
    pressed_ = true;
    dragging_ = false;
    start_ = current_ = at;
    return false;  // the press still reaches the key
}

bool CSelectPanelUI::Move(const QPoint& at, QWidget* source) {
    if (!pressed_) return false;
    if (!dragging_) {
        if ((at - start_).manhattanLength() < QApplication::startDragDistance()) return false;
        dragging_ = true;
        // The key the drag started on is not clicked.
        if (auto* button = qobject_cast<QAbstractButton*>(source)) button->setDown(false);
    }
    current_ = at;
    selection_ = QRect(start_, current_).normalized();
    update();
    return true;
}

bool CSelectPanelUI::Release() {
    pressed_ = false;
    if (!dragging_) return false;
    dragging_ = false;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        if (child->GetClass() != QLatin1String("DeviceKeyButton")) continue;
        if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(child))
            key->SetDragSelected(key->geometry().intersects(selection_) ? 1 : 0);
    }
    update();
    SendNotify(QStringLiteral("click_select_end"));
    return true;
}

bool CSelectPanelUI::eventFilter(QObject* watched, QEvent* event) {
    auto* child = qobject_cast<QWidget*>(watched);
    if (!child || child->parentWidget() != Content()) return false;
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return false;
    const QPoint at = child->mapToParent(mouse->position().toPoint());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            return mouse->button() == Qt::LeftButton && Press(at);
        case QEvent::MouseMove:
            return Move(at, child);
        case QEvent::MouseButtonRelease:
            // The key sees its release too: it was let go when the drag began, so it does not
            // click.
            if (mouse->button() == Qt::LeftButton) Release();
            return false;
        default:
            return false;
    }
}

void CSelectPanelUI::mousePressEvent(QMouseEvent* event) {
    CVerticalLayoutUI::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) Press(event->position().toPoint());
}

void CSelectPanelUI::mouseMoveEvent(QMouseEvent* event) {
    CVerticalLayoutUI::mouseMoveEvent(event);
    Move(event->position().toPoint(), nullptr);
}

void CSelectPanelUI::mouseReleaseEvent(QMouseEvent* event) {
    CVerticalLayoutUI::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) Release();
}

}  // namespace tavro
