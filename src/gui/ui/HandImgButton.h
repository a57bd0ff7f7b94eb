// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "gui/ui/Controls.h"

namespace tavro {

// A button drawn as its "handimage" picture that can be deleted where it stands: while the
// pointer is over it a 20 x 20 delete icon shows near its bottom right corner
// ("deletenormalimage", "deletehotimage" while the pointer is on the icon). A click on the icon
// sends "click_handdelete", anywhere else "click"; entering and leaving send "msenter" and
// "msleave".
class CHandImgButtonUI : public CButtonUI {
  public:
    CHandImgButtonUI();
    QString GetClass() const override { return QStringLiteral("HandImgButton"); }
    bool SetAttribute(const QString& name, const QString& value) override;
    // Where the delete icon is, in the button's coordinates.
    QRect DeleteIconRect() const;

  protected:
    bool UsesStyleSheet() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The icon takes the click instead of the button.
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    SkinImage handImage_, deleteImage_, deleteHotImage_;
    bool onIcon_ = false;
};

// A button drawn as its "handimage" picture, with any of the system's pointer shapes
// ("cursor": arrow, ibeam, wait, cross, uparrow, size, icon, sizenwse, sizenesw, sizewe,
// sizens, sizeall, no, hand); entering and leaving send "msenter" and "msleave".
class CHandImgSelectButtonUI : public CButtonUI {
  public:
    CHandImgSelectButtonUI();
    QString GetClass() const override { return QStringLiteral("HandImgSelectButton"); }
    bool SetAttribute(const QString& name, const QString& value) override;

  protected:
    bool UsesStyleSheet() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    SkinImage handImage_;
};

}  // namespace tavro
