// SPDX-License-Identifier: GPL-2.0-or-later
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
    cache_ = PaintCache();
    SkinImage* image = name == QLatin1String("lightimage")      ? &lightImage_
                       : name == QLatin1String("keysetimage")   ? &keySetImage_
                       : name == QLatin1String("keyunsetimage") ? &keyUnsetImage_
                                                                : nullptr;
    if (!image) return CButtonUI::SetAttribute(name, value);
    if (!SetSkinImage(value, image)) return false;
    update();
    return true;
}

void CDeviceKeyButtonUI::ApplyScale() {
    cache_ = PaintCache();
    CButtonUI::ApplyScale();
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

void CDeviceKeyButtonUI::UpdateLook() {
    if (cache_.lookValid) return;
    cache_.lookValid = true;
    cache_.radius = Scaled(Look().value(QStringLiteral("borderround")).toInt());
    cache_.border = Scaled(Look().value(QStringLiteral("bordersize")).toInt());
    // The "hot", "pushed" and "disabled" variants of an attribute, where the skin gives them.
    const char* states[] = {"", "hot", "pushed", "disabled"};
    for (int i = 0; i < 4; ++i) {
        const QString prefix = QLatin1String(states[i]);
        cache_.bk[i] = LookColor(prefix + QLatin1String("bkcolor"));
        cache_.line[i] = LookColor(prefix + QLatin1String("bordercolor"));
        cache_.text[i] = LookColor(prefix + QLatin1String("textcolor"));
    }
    for (const char* attribute : {"bkimage", "normalimage"}) {
        SkinImage image;
        const QString value = Look().value(QLatin1String(attribute));
        if (!value.isEmpty() && ParseImage(value, &image)) cache_.images.append(image);
    }
}

int CDeviceKeyButtonUI::State() const {
    return !isEnabled() ? 3 : isDown() ? 2 : underMouse() ? 1 : 0;
}

void CDeviceKeyButtonUI::UpdateLayers() {
    UpdateLook();
    const int state = State();
    const qreal ratio = devicePixelRatioF();
    const PaintCache::Drawn drawn{state, keySet_, keyUnset_, size(), ratio, text()};
    if (drawn == cache_.drawn) return;
    cache_.drawn = drawn;
    auto pick = [state](const QColor(&colors)[4]) {
        return colors[state].isValid() ? colors[state] : colors[0];
    };
    auto layer = [&] {
        QPixmap pixmap(size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        return pixmap;
    };
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cache_.radius,
                         cache_.radius);

    cache_.under = layer();
    QPainter under(&cache_.under);
    under.setRenderHint(QPainter::Antialiasing);
    const QColor bk = pick(cache_.bk);
    if (bk.isValid()) under.fillPath(shape, bk);
    for (const SkinImage& image : cache_.images)
        PaintSkinImage(under, rect(), image);
    under.end();

    cache_.over = layer();
    QPainter over(&cache_.over);
    over.setRenderHint(QPainter::Antialiasing);
    const QColor border = pick(cache_.line);
    if (border.isValid() && cache_.border > 0) {
        over.setPen(QPen(border, cache_.border));
        over.setBrush(Qt::NoBrush);
        over.drawPath(shape);
    }
    if (keySet_ == 0 && !keySetImage_.file.isEmpty()) PaintSkinImage(over, rect(), keySetImage_);
    if (keyUnset_ == 0 && !keyUnsetImage_.file.isEmpty())
        PaintSkinImage(over, rect(), keyUnsetImage_);
    const QString caption = text();
    if (caption.isEmpty()) return;
    const QRect area = rect().adjusted(2, 1, -2, -1);
    // A long name gets a smaller font before it is cut short.
    QFont f = font();
    const int smallest = qMax(1, Scaled(7));
    while (f.pixelSize() > smallest && QFontMetrics(f).horizontalAdvance(caption) > area.width())
        f.setPixelSize(f.pixelSize() - 1);
    const QColor color = pick(cache_.text);
    over.setPen(color.isValid() ? color : palette().color(QPalette::ButtonText));
    over.setFont(f);
    over.drawText(area, Qt::AlignCenter,
                  QFontMetrics(f).elidedText(caption, Qt::ElideRight, area.width()));
}

void CDeviceKeyButtonUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    UpdateLayers();
    QPainter p(this);
    p.drawPixmap(0, 0, cache_.under);
    if (showLight_ && lightAlpha_ > 0) {
        QColor light = LightColor();
        light.setAlpha(lightAlpha_);
        if (lightImage_.file.isEmpty()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cache_.radius,
                                 cache_.radius);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(shape, light);
        } else {
            const qreal ratio = devicePixelRatioF();
            if (cache_.mask.size() != size() * ratio) {
                cache_.mask = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
                cache_.mask.setDevicePixelRatio(ratio);
                cache_.mask.fill(Qt::transparent);
                QPainter mp(&cache_.mask);
                PaintSkinImage(mp, rect(), lightImage_);
            }
            // The mask's shape in the light's colour.
            QImage shaded = cache_.mask;
            QPainter sp(&shaded);
            sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            sp.fillRect(rect(), light);
            sp.end();
            p.drawImage(QPoint(), shaded);
        }
    }
    p.drawPixmap(0, 0, cache_.over);
}

void CDeviceKeyButtonUI::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        cache_.drawn = {};
    CButtonUI::changeEvent(event);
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
