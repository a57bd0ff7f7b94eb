// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "gui/app/PopupWnd.h"

namespace tavro {

// The about window ("AboutWnd.xml"): the program, its version from the build
// ("software_ver_label") and, through "homepage_btn", the project's release page.
class CAboutWnd : public CPopupWnd {
  public:
    explicit CAboutWnd(QWidget* parent = nullptr);
    QString GetSkinFile() const override { return QStringLiteral("AboutWnd.xml"); }
    QString GetWindowClassName() const override { return QStringLiteral("AboutWnd"); }
    void Notify(TNotifyUI& msg) override;
    void OnMainMessage(int msg, qint64 wParam, qint64 lParam) override;

  protected:
    void InitWindow() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ShowVersion();
};

}  // namespace tavro
