// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <vector>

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
// In a select panel the panel draws its keys and the key widgets only take the input: a
// picture whose lights move repaints one area many times a second, not a hundred widgets.
class CSelectPanelUI;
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
    // Has the key drawn again, by itself or by the panel that draws it.
    void Repaint();
    // The panel that draws the key; null when it draws itself.
    CSelectPanelUI* Panel() const;
    // Draws the key with its top-left corner at the painter's origin.
    void PaintKey(QPainter& painter);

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
    void ShowText(const QString& text) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    friend class CSelectPanelUI;
    void SetFlag(int& flag, int value);
    void ResetCache();
    // The light's shape (its coverage in the alpha channel) at the button's size.
    const QImage& Mask();
    // The light's shape in its colour and alpha, made again only when those change.
    const QImage& Light();
    // Draws the key into `canvas` (opaque, device pixels) at `at`, over `background` (what is
    // under the panel, the same size). The key's layers and the background are joined once, so
    // that a change of colour costs one pass over the key's pixels; everything is joined again
    // when the layers, the light's alpha or `again` say so. Only the colour is redrawn when it
    // changed.
    void DrawOnto(QImage& canvas, const QImage& background, const QPoint& at, bool again);
    // The button drawn in two layers around its light, kept until something but the light
    // changes: a picture's keys repaint many times a second while their lights move. A key
    // joined on its panel's canvas lets the layers and its light's images go (they are drawn
    // again when needed), since a picture holds a hundred keys; one that is also drawn layer
    // by layer keeps them.
    struct PaintCache {
        bool lookValid = false;
        qreal radius = 0;
        int border = 0;
        QColor bk[4], line[4], text[4];  // normal, hot, pushed, disabled
        QList<SkinImage> images;
        QImage mask;                         // the light's shape (its alpha) at the button's size
        QImage light;                        // the mask in the light's colour
        uint64_t lightDrawn = ~uint64_t(0);  // colour and alpha `light` was made for
        QPixmap under;                       // background and pictures
        QPixmap over;                        // border, overlays and caption
        int version = 0;                     // counts the drawings of `under` and `over`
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
    // What the layers would be drawn for now.
    PaintCache::Drawn DrawnNow() const;
    // Draws the two layers for the button's state, flags and caption unless they are there.
    void UpdateLayers();

    int keySet_ = 1;
    int keyUnset_ = 1;
    int mark_ = 0;
    bool showLight_ = false;
    uint32_t lightColor_ = 255;
    int lightAlpha_ = 200;
    int dragSelected_ = 0;
    bool drawnByPanel_ = false;
    bool lookChanged_ = true;  // the layers may have to be drawn again
    SkinImage lightImage_, keySetImage_, keyUnsetImage_;
    PaintCache cache_;
    // The key joined with what is under it, for the panel's canvas: each pixel is
    // `base` + the light's colour * its weight / 255 (the light's coverage left by the layer
    // over it), which never carries out of a channel.
    struct Joined {
        QImage base;                  // opaque
        std::vector<uint8_t> weight;  // per pixel, the index of its weight in `levels`
        std::vector<uint8_t> levels;
        int version = -1;  // of the layers
        int alpha = -1;    // 0 when no light is shown
        qreal ratio = 0;
        uint32_t colour = 0;       // of the joined drawing on the canvas
        bool joinedShown = false;  // the canvas shows the joined drawing in `colour`
        bool onCanvas = false;     // the key is drawn on the canvas, one way or the other
        int lastAlpha = -1;        // at the panel's last paint of the key
        bool alphaMoved = false;
        bool layered = false;  // drawn layer by layer on the canvas since it was taken
    } joined_;
    // True when the light's alpha changed at this paint and the one before (music fades it at
    // every step): joining the key again each time would cost more than drawing it.
    bool AlphaKeepsMoving();
};

// The panel of a device picture: it holds the key buttons (floating at their places) and lets
// the user mark keys by dragging a rectangle over the picture, starting anywhere on it, on a
// key too. When the drag ends every key button directly in the panel gets drag-selection flag
// 1 when it meets the rectangle and 0 otherwise, and the panel sends "click_select_end". A
// drag does not click the key it started on. The rectangle is not drawn.
//
// The panel draws the key buttons directly in it. Once it has been painted whole, it keeps what
// was under it and its keys on a canvas of its own and paints that alone (opaque: the windows
// under it are not painted again), redrawing there only the keys whose colours changed. A paint
// the panel did not ask for (an expose, a change of what is under it) or a key that moves makes
// it paint through once more and keep what is under it again. Keys that overlap, or that reach
// out of the panel, are drawn one by one over what is under them each time.
class CSelectPanelUI : public CVerticalLayoutUI {
  public:
    ~CSelectPanelUI() override;
    QString GetClass() const override { return QStringLiteral("SelectPanel"); }
    bool AddAt(CControlUI* control, int index) override;
    // Repaints the area of keys (panel coordinates) whose look changed.
    void UpdateKeys(const QRect& area);
    // Forgets the canvas: the next paint goes through to what is under the panel.
    void DropCanvas();
    bool HasCanvas() const { return canvasOn_; }
    // Without a canvas the keys are drawn one by one at every paint (on by default).
    void SetKeepsCanvas(bool keep);
    bool IsDragging() const { return dragging_; }
    // The last rectangle dragged, in the panel's coordinates.
    QRect GetSelectionRect() const { return selection_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Takes what is under the panel from the paint device, where the windows under it have
    // just been painted; false when the picture does not suit a canvas.
    bool TakeBackground(QPainter& painter, const QRegion& region);
    // Each takes a point in the panel's coordinates; true when the event is the drag's.
    bool Press(const QPoint& at);
    bool Move(const QPoint& at, QWidget* source);
    bool Release();

    bool pressed_ = false;
    bool dragging_ = false;
    QPoint start_, current_;
    QRect selection_;
    QList<QPointer<CDeviceKeyButtonUI>> keys_;  // the keys it draws, bottom first
    bool keepsCanvas_ = true;
    bool canvasOn_ = false;
    QImage background_, canvas_;  // device pixels
    QPoint canvasOrigin_;         // the panel's place in the paint device when taken
    QRegion asked_;               // repaints the panel asked for since its last paint
};

}  // namespace tavro
