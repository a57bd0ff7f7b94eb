// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "gui/ui/Window.h"

namespace tavro {

class CMainWnd;

// The skin window ("skin.xml"): a pop-up under the main window's "skinbtn" that closes when it
// loses the focus and deletes itself. Its pictures ("skin_image_btn", the picture in the user
// data) and colours ("skin_color_btn", its background colour) become the main window's
// background at once; "skin_reset" brings back the skin's own, "skin_Custom" lets the user pick
// a picture file.
class CSkinFrame : public WindowImplBase {
  public:
    explicit CSkinFrame(CMainWnd& main);
    QString GetSkinFile() const override { return QStringLiteral("skin.xml"); }
    QString GetWindowClassName() const override { return QStringLiteral("UISkinFrame"); }
    void Notify(TNotifyUI& msg) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    CMainWnd& main_;
};

}  // namespace tavro
