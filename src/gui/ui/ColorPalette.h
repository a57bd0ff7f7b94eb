// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

#include "gui/ui/Control.h"

namespace tavro {

// A hue/saturation/value colour picker: a saturation-value field over a hue bar. When the
// user lets go of the pointer after picking, it sends "colorchanged" with the colour as
// 0xAARRGGBB in wParam. Attributes: "barheight" (the hue bar, default 14).
class CColorPaletteUI : public QWidget, public CControlUI {
  public:
    CColorPaletteUI();
    QString GetClass() const override { return QStringLiteral("ColorPalette"); }
    QColor GetSelectColor() const { return QColor::fromHsv(hue_, sat_, val_); }
    // Shows a colour without a notification.
    void SetSelectColor(const QColor& color);
    bool SetAttribute(const QString& name, const QString& value) override;

  protected:
    bool UsesStyleSheet() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QRect Field() const;
    QRect Bar() const;
    void Pick(const QPoint& p);

    int hue_ = 0, sat_ = 255, val_ = 255;
    int barHeight_ = 14;
    enum class Drag { None, Field, Bar } drag_ = Drag::None;
};

}  // namespace tavro
