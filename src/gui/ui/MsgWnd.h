// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "gui/ui/Window.h"

namespace tavro {

// The message box of every prompt and notice, built from the skin "XML_MSG": a title
// "MessageTitle", a text "MessageText", the buttons "confirm_btn" and "cancel_btn" and the
// caption's "closebtn".
class CMsgWnd : public WindowImplBase {
  public:
    explicit CMsgWnd(QWidget* parent = nullptr);

    // Asks over `parent` and waits for the answer: 1 when the user pressed "confirm_btn", 0
    // for "cancel_btn", the close button, Escape or closing the window. An empty title or
    // message keeps the skin's text; with `textIsId` both are text ids of the language file.
    // `buttons` 0 shows only "confirm_btn", 1 "confirm_btn" and "cancel_btn", any other value
    // leaves the skin's choice. A message box whose skin cannot be built answers 0.
    static int ShowMessage(QWidget* parent, const QString& title, const QString& message,
                           bool textIsId, int dpi = 96, int buttons = 1);
    // Shows `text` over `parent` with only "confirm_btn" and returns at once; the box deletes
    // itself when it is closed. Null when its skin cannot be built.
    static CMsgWnd* ShowNotice(QWidget* parent, const QString& text, int dpi = 96);

    QString GetSkinFile() const override { return QStringLiteral("XML_MSG"); }
    QString GetWindowClassName() const override { return QStringLiteral("MsgWnd"); }
    // Only the accepted DPI values; another is logged and replaced by 96.
    void SetDPI(int dpi);
    void Notify(TNotifyUI& msg) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Builds the box and sets its texts and buttons as ShowMessage says; false when the skin
    // cannot be built.
    bool Fill(const QString& title, const QString& message, bool textIsId, int dpi, int buttons);
};

}  // namespace tavro
