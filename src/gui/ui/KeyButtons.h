// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <cstdint>

#include "gui/ui/Containers.h"
#include "gui/ui/Controls.h"

namespace tavro {

// A light colour as key buttons take it: red | blue << 8 | green << 16.
constexpr uint32_t PackKeyLight(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(red) | uint32_t(blue) << 8 | uint32_t(green) << 16;
}

// One key (or one light) of a device picture. Besides the look of a button it shows a light:
// its colour and alpha, drawn while the show-light flag is set, through the "lightimage" mask
// (the whole button without one). "keysetimage" is drawn over it while the key-set flag is 0,
// "keyunsetimage" while the key-unset flag is 0; the page decides what the flags mean. The mark
// flag is the page's own (not drawn) and the drag-selection flag is set by the select panel.
// A double click sends "dbclick", the pointer entering and leaving "msenter" and "msleave".
class CDeviceKeyButtonUI : public CButtonUI {
  public:
    CDeviceKeyButtonUI();
    QString GetClass() const override { return QStringLiteral("DeviceKeyButton"); }

    // Colour (PackKeyLight), alpha 0-255 and the show-light flag, without repainting; true
    // when anything changed, so that the caller repaints only the buttons that did.
    bool SetLight(uint32_t packed, int alpha, bool show);
    uint32_t GetLightColor() const { return lightColor_; }
    int GetLightAlpha() const { return lightAlpha_; }
    bool IsLightShown() const { return showLight_; }
    // The colour as shown (red, green and blue unpacked).
    QColor LightColor() const;

    // Each repaints when its value changes.
    void SetKeySet(int flag);
    int GetKeySet() const { return keySet_; }
    void SetKeyUnset(int flag);
    int GetKeyUnset() const { return keyUnset_; }
    void SetMark(int flag);
    int GetMark() const { return mark_; }
    void SetDragSelected(int flag) { dragSelected_ = flag; }
    int GetDragSelected() const { return dragSelected_; }

    bool SetAttribute(const QString& name, const QString& value) override;
    void Describe(Json::Value& out) const override;
    void ApplyScale() override;

  protected:
    bool UsesStyleSheet() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void SetFlag(int& flag, int value);
    // The button drawn in two layers around its light, kept until something but the light
    // changes: a picture's keys repaint many times a second while their lights move.
    struct PaintCache {
        bool lookValid = false;
        qreal radius = 0;
        int border = 0;
        QColor bk[4], line[4], text[4];  // normal, hot, pushed, disabled
        QList<SkinImage> images;
        QImage mask;    // the light mask at the button's size
        QPixmap under;  // background and pictures
        QPixmap over;   // border, overlays and caption
        // What the layers were drawn for; the font is not among them: changing it clears
        // `drawn`.
        struct Drawn {
            int state = -1, keySet = 0, keyUnset = 0;
            QSize size;
            qreal ratio = 0;
            QString caption;
            bool operator==(const Drawn&) const = default;
        } drawn;
    };
    void UpdateLook();
    int State() const;
    // Draws the two layers for the button's state, flags and caption unless they are there.
    void UpdateLayers();

    int keySet_ = 1;
    int keyUnset_ = 1;
    int mark_ = 0;
    bool showLight_ = false;
    uint32_t lightColor_ = 255;
    int lightAlpha_ = 200;
    int dragSelected_ = 0;
    SkinImage lightImage_, keySetImage_, keyUnsetImage_;
    PaintCache cache_;
};

// The panel of a device picture: it holds the key buttons (floating at their places) and lets
// the user mark keys by dragging a rectangle over the picture, starting anywhere on it, on a
// key too. When the drag ends every key button directly in the panel gets drag-selection flag
// 1 when it meets the rectangle and 0 otherwise, and the panel sends "click_select_end". A
// drag does not click the key it started on. The rectangle is not drawn.
class CSelectPanelUI : public CVerticalLayoutUI {
  public:
    QString GetClass() const override { return QStringLiteral("SelectPanel"); }
    bool AddAt(CControlUI* control, int index) override;
    bool IsDragging() const { return dragging_; }
    // The last rectangle dragged, in the panel's coordinates.
    QRect GetSelectionRect() const { return selection_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Each takes a point in the panel's coordinates; true when the event is the drag's.
    bool Press(const QPoint& at);
    bool Move(const QPoint& at, QWidget* source);
    bool Release();

    bool pressed_ = false;
    bool dragging_ = false;
    QPoint start_, current_;
    QRect selection_;
};

}  // namespace tavro
