// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/ColorPalette.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavro {

namespace {
// Also splits presses: a press at or above the field's bottom plus half this gap drags the field,
// and any press lower drags the bar.
constexpr int kGap = 10;    // between the field and the bar
constexpr int kMarker = 8;  // room for the markers, which stay inside the control
}  // namespace

CColorPaletteUI::CColorPaletteUI() : CControlUI(this) {
    setCursor(Qt::CrossCursor);
}

void CColorPaletteUI::SetSelectColor(const QColor& color) {
    int h = 0, s = 0, v = 0;
    color.getHsv(&h, &s, &v);
    if (h >= 0) hue_ = h;  // a grey has no hue: keep the one shown
    sat_ = s;
    val_ = v;
    update();
}

bool CColorPaletteUI::SetAttribute(const QString& name, const QString& value) {
    if (name != QLatin1String("barheight")) return CControlUI::SetAttribute(name, value);
    int n = 0;
    // Non-numbers and zero or negative heights are refused and the old height is kept; the height
    // is in skin units and is scaled again at each layout.
    if (!ParseInt(value, &n) || n <= 0) return false;
    barHeight_ = n;
    update();
    return true;
}

// The marker margin is taken from every side, and the bar, the gap and the margins are taken from
// the height. For example, a 200x150 control at scale 1 with a 14 bar gives QRect(8, 8, 184, 110).
// Each side is at least 1, so Pick never divides by zero.
QRect CColorPaletteUI::Field() const {
    const int m = Scaled(kMarker);
    return QRect(m, m, qMax(1, width() - 2 * m),
                 qMax(1, height() - Scaled(barHeight_) - Scaled(kGap) - 2 * m));
}

// Placed 3 scaled pixels above the bottom so that the knob, 2 pixels wider than half the bar,
// still fits: at height 150 the bar spans 133..146 and the knob reaches 149.5.
QRect CColorPaletteUI::Bar() const {
    const int h = Scaled(barHeight_), m = Scaled(kMarker);
    return QRect(m, height() - h - Scaled(3), qMax(1, width() - 2 * m), h);
}

void CColorPaletteUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.3);  // it has no colour to offer now
    const QRect field = Field();
    const qreal radius = Scaled(6);

    QPainterPath fieldPath;
    fieldPath.addRoundedRect(field, radius, radius);
    // The same rounded path is painted twice. The first pass runs from white to the pure hue
    // across (saturation), then transparent to black downward (value), which is the mapping Pick
    // inverts.
    QLinearGradient across(field.topLeft(), field.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsv(hue_, 255, 255));
    p.fillPath(fieldPath, across);
    QLinearGradient down(field.topLeft(), field.bottomLeft());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    p.fillPath(fieldPath, down);

    const QRect bar = Bar();
    QPainterPath barPath;
    barPath.addRoundedRect(bar, bar.height() / 2.0, bar.height() / 2.0);
    QLinearGradient hues(bar.topLeft(), bar.topRight());
    // Seven stops, one every 60 degrees; i = 6 gives 360 % 360 = 0, so the bar ends on red as it
    // starts.
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    p.fillPath(barPath, hues);

    // Markers: a ring at the chosen saturation and value, a knob at the hue.
    const QPointF at(field.left() + sat_ * (field.width() - 1) / 255.0,
                     field.top() + (255 - val_) * (field.height() - 1) / 255.0);
    const qreal ring = Scaled(7);
    p.setBrush(GetSelectColor());
    p.setPen(QPen(Qt::white, Scaled(2)));
    p.drawEllipse(at, ring, ring);
    // Hue 0 sits at the left end and 359 at the right, the same scale Pick inverts.
    const QPointF knob(bar.left() + hue_ * (bar.width() - 1) / 359.0, bar.center().y() + 0.5);
    p.setBrush(QColor::fromHsv(hue_, 255, 255));
    p.drawEllipse(knob, bar.height() / 2.0 + Scaled(2), bar.height() / 2.0 + Scaled(2));
}

void CColorPaletteUI::Pick(const QPoint& pos) {
    if (drag_ == Drag::Field) {
        const QRect f = Field();
        // Inverts the marker mapping with integer division, clamped so that a drag past the edges
        // pins to 0 or 255. For example, offset 92 in a 184-wide field gives 92*255/183 = 128.
        sat_ = qBound(0, (pos.x() - f.left()) * 255 / qMax(1, f.width() - 1), 255);
        // Flipped, because the top row is full value.
        val_ = 255 - qBound(0, (pos.y() - f.top()) * 255 / qMax(1, f.height() - 1), 255);
    } else if (drag_ == Drag::Bar) {
        const QRect b = Bar();
        // Same for hue over 0..359; a drag past either end stops at red.
        hue_ = qBound(0, (pos.x() - b.left()) * 359 / qMax(1, b.width() - 1), 359);
    }
    update();
}

void CColorPaletteUI::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    const QPoint pos = event->position().toPoint();
    // Above the middle of the gap is the field, below it the bar; the margins count too.
    drag_ = pos.y() <= Field().bottom() + Scaled(kGap) / 2 ? Drag::Field : Drag::Bar;
    Pick(pos);
}

void CColorPaletteUI::mouseMoveEvent(QMouseEvent* event) {
    // Outside a drag, Pick changes nothing and only repaints.
    Pick(event->position().toPoint());
}

void CColorPaletteUI::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no left-button drag behind it (another button, or a press while disabled)
    // sends nothing.
    if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
    Pick(event->position().toPoint());
    drag_ = Drag::None;
    // The colour is announced only here, so one drag sends a single colorchanged and not one per
    // move.
    SendNotify(QStringLiteral("colorchanged"), ToArgb(GetSelectColor()));
}

}  // namespace tavro
