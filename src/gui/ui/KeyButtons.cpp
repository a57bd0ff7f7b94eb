// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/KeyButtons.h"

#include <json/json.h>

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEngine>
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

CSelectPanelUI* CDeviceKeyButtonUI::Panel() const {
    return drawnByPanel_ ? static_cast<CSelectPanelUI*>(parentWidget()) : nullptr;
}

void CDeviceKeyButtonUI::Repaint() {
    lookChanged_ = true;
    if (CSelectPanelUI* panel = Panel())
        panel->UpdateKeys(geometry());
    else
        update();
}

void CDeviceKeyButtonUI::SetFlag(int& flag, int value) {
    if (flag == value) return;
    flag = value;
    Repaint();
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
    ResetCache();
    SkinImage* image = name == QLatin1String("lightimage")      ? &lightImage_
                       : name == QLatin1String("keysetimage")   ? &keySetImage_
                       : name == QLatin1String("keyunsetimage") ? &keyUnsetImage_
                                                                : nullptr;
    if (!image) return CButtonUI::SetAttribute(name, value);
    if (!SetSkinImage(value, image)) return false;
    Repaint();
    return true;
}

void CDeviceKeyButtonUI::ResetCache() {
    cache_ = PaintCache();
    joined_.version = -1;
    lookChanged_ = true;
}

void CDeviceKeyButtonUI::ApplyScale() {
    ResetCache();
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

CDeviceKeyButtonUI::PaintCache::Drawn CDeviceKeyButtonUI::DrawnNow() const {
    return {State(), keySet_, keyUnset_, size(), devicePixelRatioF(), text()};
}

void CDeviceKeyButtonUI::UpdateLayers() {
    UpdateLook();
    const PaintCache::Drawn drawn = DrawnNow();
    const int state = drawn.state;
    const qreal ratio = drawn.ratio;
    const bool same = drawn == cache_.drawn;
    if (same && !cache_.under.isNull()) return;
    cache_.drawn = drawn;
    // Layers drawn again after they were let go are what the joined key was made from.
    if (!same) ++cache_.version;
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

const QImage& CDeviceKeyButtonUI::Mask() {
    const qreal ratio = devicePixelRatioF();
    if (cache_.mask.size() == size() * ratio) return cache_.mask;
    UpdateLook();
    cache_.mask = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    cache_.mask.setDevicePixelRatio(ratio);
    cache_.mask.fill(Qt::transparent);
    QPainter mp(&cache_.mask);
    if (lightImage_.file.isEmpty()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cache_.radius,
                             cache_.radius);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.fillPath(shape, Qt::white);
    } else {
        PaintSkinImage(mp, rect(), lightImage_);
    }
    mp.end();
    cache_.light = QImage();
    return cache_.mask;
}

const QImage& CDeviceKeyButtonUI::Light() {
    const QImage& mask = Mask();
    if (cache_.light.size() != mask.size()) {
        cache_.light = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
        cache_.light.setDevicePixelRatio(mask.devicePixelRatio());
        cache_.lightDrawn = ~uint64_t(0);
    }
    const uint64_t drawn = uint64_t(lightColor_) << 8 | uint64_t(lightAlpha_);
    if (drawn == cache_.lightDrawn) return cache_.light;
    cache_.lightDrawn = drawn;
    // The mask's shape in the light's colour: what a source-in fill of the colour gives, made
    // by hand because a painter per key and step costs more than the whole key.
    const QColor c = LightColor();
    const uint red = uint(c.red()), green = uint(c.green()), blue = uint(c.blue());
    const uint alpha = uint(lightAlpha_);
    const int pixels = mask.width() * mask.height();
    const auto* from = reinterpret_cast<const QRgb*>(mask.constBits());
    auto* to = reinterpret_cast<QRgb*>(cache_.light.bits());
    // A mask holds few levels of coverage: each level's pixel is worked out once.
    QRgb shade[256];
    for (uint coverage = 0; coverage < 256; ++coverage) {
        const uint a = coverage * alpha / 255;
        shade[coverage] =
            qRgba(int(red * a / 255), int(green * a / 255), int(blue * a / 255), int(a));
    }
    for (int i = 0; i < pixels; ++i)
        to[i] = shade[qAlpha(from[i])];
    return cache_.light;
}

void CDeviceKeyButtonUI::DrawOnto(QImage& canvas, const QImage& background, const QPoint& at,
                                  bool again) {
    // Whatever changes the layers repaints the key; a light's colour alone does not. Layers
    // that were let go are drawn again only to join the key anew (below).
    if (again || lookChanged_) {
        lookChanged_ = false;
        if (DrawnNow() != cache_.drawn) UpdateLayers();
    }
    const int alpha = showLight_ ? lightAlpha_ : 0;
    const qreal ratio = canvas.devicePixelRatio();
    Joined& j = joined_;
    if (again || j.version != cache_.version || j.alpha != alpha || j.ratio != ratio) {
        UpdateLayers();  // they are let go once joined
        const QImage& mask = Mask();
        j.version = cache_.version;
        j.alpha = alpha;
        j.ratio = ratio;
        const QSize px = mask.size();
        // What shows through the key: the background and the layer under the light.
        QImage under =
            background.copy(QRect(at, px)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        under.setDevicePixelRatio(ratio);
        QPainter p(&under);
        p.drawPixmap(0, 0, cache_.under);
        p.end();
        const QImage over =
            cache_.over.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        j.base = QImage(px, QImage::Format_RGB32);
        j.weight.resize(size_t(px.width()) * size_t(px.height()));
        // Light coverage k over what is under it, the over layer O on top:
        //   O + (1 - O.a) * ((1 - k) * under + k * colour)
        // Every part is rounded down, so the base and the colour's part never sum past 255.
        size_t n = 0;
        for (int y = 0; y < px.height(); ++y) {
            const auto* u = reinterpret_cast<const QRgb*>(under.constScanLine(y));
            const auto* o = reinterpret_cast<const QRgb*>(over.constScanLine(y));
            const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            auto* b = reinterpret_cast<QRgb*>(j.base.scanLine(y));
            for (int x = 0; x < px.width(); ++x, ++n) {
                const uint k = uint(qAlpha(m[x])) * uint(alpha) / 255;
                const uint left = 255 - uint(qAlpha(o[x]));
                auto channel = [&](uint over, uint under) {
                    return over + left * (255 - k) * under / (255 * 255);
                };
                b[x] = qRgb(int(channel(uint(qRed(o[x])), uint(qRed(u[x])))),
                            int(channel(uint(qGreen(o[x])), uint(qGreen(u[x])))),
                            int(channel(uint(qBlue(o[x])), uint(qBlue(u[x])))));
                j.weight[n] = uint8_t(left * k / 255);
            }
        }
        // A key has few weights: each pixel keeps the index of its own among them, and a
        // colour change works out only those.
        int index[256];
        std::fill(std::begin(index), std::end(index), -1);
        j.levels.clear();
        for (uint8_t& w : j.weight) {
            if (index[w] < 0) {
                index[w] = int(j.levels.size());
                j.levels.push_back(w);
            }
            w = uint8_t(index[w]);
        }
        // The joined key is all the canvas needs: the layers are drawn again if the key is
        // joined anew. A key that has been drawn layer by layer (music fades it) keeps them:
        // it goes back and forth between the two ways.
        if (!j.layered) {
            cache_.under = cache_.over = QPixmap();
            cache_.mask = cache_.light = QImage();
        }
        again = true;
    }
    if (!again && j.joinedShown && j.colour == lightColor_) return;
    j.colour = lightColor_;
    j.onCanvas = j.joinedShown = true;
    const uint red = lightColor_ & 0xFF, green = lightColor_ >> 16 & 0xFF,
               blue = lightColor_ >> 8 & 0xFF;
    // x / 255 rounded down, for x up to 255 * 255.
    auto by255 = [](uint x) { return (x + 1 + (x >> 8)) >> 8; };
    QRgb add[256];
    for (size_t i = 0; i < j.levels.size(); ++i) {
        const uint w = j.levels[i];
        add[i] = by255(red * w) << 16 | by255(green * w) << 8 | by255(blue * w);
    }
    // Within the canvas, whatever the rounding of a fractional pixel ratio made of the key.
    const QRect onto = QRect(at, j.base.size()) & canvas.rect();
    if (onto.isEmpty() || onto.topLeft() != at) return;
    // Rows by pointer: QImage's row accessors check and detach at every call.
    const int width = onto.width(), height = onto.height(), baseWidth = j.base.width();
    const qsizetype baseStride = j.base.bytesPerLine(), canvasStride = canvas.bytesPerLine();
    const uchar* baseRow = j.base.constBits();
    uchar* outRow = canvas.bits() + at.y() * canvasStride + at.x() * qsizetype(sizeof(QRgb));
    const uint8_t* w = j.weight.data();
    for (int y = 0; y < height;
         ++y, baseRow += baseStride, outRow += canvasStride, w += baseWidth) {
        const auto* b = reinterpret_cast<const QRgb*>(baseRow);
        auto* out = reinterpret_cast<QRgb*>(outRow);
        for (int x = 0; x < width; ++x)
            out[x] = b[x] + add[w[x]];
    }
}

bool CDeviceKeyButtonUI::AlphaKeepsMoving() {
    const int alpha = showLight_ ? lightAlpha_ : 0;
    const bool moved = alpha != joined_.lastAlpha;
    const bool keeps = moved && joined_.alphaMoved;
    joined_.lastAlpha = alpha;
    joined_.alphaMoved = moved;
    return keeps;
}

void CDeviceKeyButtonUI::PaintKey(QPainter& painter) {
    UpdateLayers();
    painter.drawPixmap(0, 0, cache_.under);
    if (showLight_ && lightAlpha_ > 0) painter.drawImage(0, 0, Light());
    painter.drawPixmap(0, 0, cache_.over);
}

void CDeviceKeyButtonUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    PaintKey(painter);
}

void CDeviceKeyButtonUI::ShowText(const QString& text) {
    CButtonUI::ShowText(text);
    Repaint();
}

bool CDeviceKeyButtonUI::event(QEvent* event) {
    const bool wasDown = isDown();
    const bool handled = CButtonUI::event(event);
    if (!drawnByPanel_) return handled;
    // What Qt repaints a widget for, where the panel has to do it.
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The canvas was laid out for the keys where they were.
            Panel()->DropCanvas();
            break;
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::EnabledChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            Repaint();
            break;
        default:
            if (isDown() != wasDown) Repaint();
            break;
    }
    return handled;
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

CSelectPanelUI::~CSelectPanelUI() {
    // The keys go after the panel: they must not tell it anything then.
    for (CDeviceKeyButtonUI* key : std::as_const(keys_))
        if (key) key->drawnByPanel_ = false;
}

bool CSelectPanelUI::AddAt(CControlUI* control, int index) {
    if (!CVerticalLayoutUI::AddAt(control, index)) return false;
    // A drag may start on a key: the panel watches the presses its children get.
    control->Widget()->installEventFilter(this);
    if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(control); key && Content() == this) {
        // Drawn by the panel: Qt leaves a widget whose updates are off out of every paint.
        key->drawnByPanel_ = true;
        key->setUpdatesEnabled(false);
        keys_.clear();
        for (QObject* child : children())
            if (auto* k = dynamic_cast<CDeviceKeyButtonUI*>(child); k && k->drawnByPanel_)
                keys_.append(k);
        DropCanvas();
    }
    return true;
}

void CSelectPanelUI::UpdateKeys(const QRect& area) {
    asked_ += area;
    update(area);
}

void CSelectPanelUI::DropCanvas() {
    if (canvasOn_) {
        canvasOn_ = false;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        background_ = canvas_ = QImage();
        for (CDeviceKeyButtonUI* key : std::as_const(keys_))
            if (key) key->joined_ = {};
    }
    update();
}

bool CSelectPanelUI::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            DropCanvas();
            break;
        default:
            break;
    }
    return CVerticalLayoutUI::event(event);
}

void CSelectPanelUI::SetKeepsCanvas(bool keep) {
    keepsCanvas_ = keep;
    DropCanvas();
}

bool CSelectPanelUI::TakeBackground(QPainter& painter, const QRegion& region) {
    if (!keepsCanvas_) return false;
    // Only a whole paint shows everything under the panel, and only a picture in the device's
    // pixels can be read back.
    if (!(QRegion(rect()) - region).isEmpty()) return false;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    const auto* image = static_cast<const QImage*>(device);
    const qreal ratio = devicePixelRatioF();
    const QTransform& toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio ||
        toDevice.m22() != ratio || image->devicePixelRatio() != ratio)
        return false;
    const QRect area(toDevice.map(QPoint(0, 0)), size() * ratio);
    if (!image->rect().contains(area)) return false;
    // Each key is joined with what is under it alone.
    QList<QRect> taken;
    for (const CDeviceKeyButtonUI* key : std::as_const(keys_)) {
        if (!key || key->isHidden()) continue;
        const QRect r = key->geometry();
        if (!rect().contains(r)) return false;
        for (const QRect& other : std::as_const(taken))
            if (other.intersects(r)) return false;
        taken.append(r);
    }
    QImage under = image->copy(area);
    // The canvas is opaque: a window that lets the desktop show through cannot be kept.
    if (under.hasAlphaChannel()) {
        under.convertTo(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < under.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(under.constScanLine(y));
            for (int x = 0; x < under.width(); ++x)
                if (qAlpha(line[x]) != 255) return false;
        }
    }
    background_ = under.convertToFormat(QImage::Format_RGB32);
    background_.setDevicePixelRatio(ratio);
    canvas_ = background_.copy();
    canvasOrigin_ = area.topLeft();
    return true;
}

void CSelectPanelUI::paintEvent(QPaintEvent* event) {
    const QRegion& region = event->region();
    // What the panel did not ask for may have changed under it.
    const bool unasked = !(region - asked_).isEmpty();
    asked_ = QRegion();
    // Under an opaque panel nothing was painted this time.
    const bool underPainted = !canvasOn_;
    if (canvasOn_ && canvas_.size() != size() * devicePixelRatioF()) DropCanvas();
    if (canvasOn_) {
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        // Keys drawn layer by layer on the canvas: hidden ones (their area shows what is under
        // them again) and those whose alpha keeps changing.
        std::optional<QPainter> direct;
        for (CDeviceKeyButtonUI* key : std::as_const(keys_)) {
            if (!key || !region.intersects(key->geometry())) continue;
            const QPoint at = key->pos() * ratio;
            const bool hidden = key->isHidden();
            if (hidden && !key->joined_.onCanvas) continue;
            if (!hidden && !key->AlphaKeepsMoving()) {
                key->DrawOnto(canvas_, background_, at, false);
                continue;
            }
            if (!direct) direct.emplace(&canvas_);
            direct->setCompositionMode(QPainter::CompositionMode_Source);
            direct->drawImage(QPointF(key->pos()), background_, QRectF(at, key->size() * ratio));
            direct->setCompositionMode(QPainter::CompositionMode_SourceOver);
            key->joined_.onCanvas = !hidden;
            key->joined_.joinedShown = false;
            if (hidden) continue;
            key->joined_.layered = true;
            direct->translate(key->pos());
            key->PaintKey(*direct);
            direct->translate(-key->pos());
        }
        if (direct) direct->end();
        const QRect dirty = region.boundingRect() & rect();
        painter.drawImage(QRectF(dirty), canvas_,
                          QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
        // The canvas holds the panel's own pixels, right wherever it is shown (in a grab as
        // well); what was under it may have changed when the panel moved in the window or was
        // painted for something else: the next paint goes through and takes it again.
        if (painter.deviceTransform().map(QPoint(0, 0)) != canvasOrigin_ || unasked) {
            painter.end();
            DropCanvas();
        }
        return;
    }
    CVerticalLayoutUI::paintEvent(event);
    QPainter painter(this);
    if (underPainted && TakeBackground(painter, region)) {
        canvasOn_ = true;
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        const qreal ratio = devicePixelRatioF();
        for (CDeviceKeyButtonUI* key : std::as_const(keys_)) {
            if (!key) continue;
            key->joined_.onCanvas = false;
            if (!key->isHidden()) key->DrawOnto(canvas_, background_, key->pos() * ratio, true);
        }
        painter.drawImage(0, 0, canvas_);
        return;
    }
    for (CDeviceKeyButtonUI* key : std::as_const(keys_)) {
        if (!key || key->isHidden() || !region.intersects(key->geometry())) continue;
        painter.translate(key->pos());
        key->PaintKey(painter);
        painter.translate(-key->pos());
    }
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
        if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(source)) key->Repaint();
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
