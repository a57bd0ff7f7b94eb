// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

#include "gui/ui/Control.h"

class QTimer;

namespace tavro {

// Registers the program's 24 custom control classes with the control factory, in the
// program's order. Each class the later parts of the program implement starts as the standard
// control it derives from, under its own class name, so that every skin builds; those parts
// register their classes again under the same names (which keeps the order).
void RegisterCustomControls();

// A control of a registered class: its base control under the class's own name.
template <class Base>
class CRegisteredControlUI : public Base {
  public:
    explicit CRegisteredControlUI(QString className) : className_(std::move(className)) {}
    QString GetClass() const override { return className_; }

  private:
    QString className_;
};

// A progress ring: the part from "min" to "value" of "max" drawn as an arc in "forecolor" on
// a track in "trackcolor", "thickness" wide. With max not above min it spins while shown: the
// busy mark of the settings progress.
class CCircleProgressUI : public QWidget, public CControlUI {
  public:
    CCircleProgressUI();
    QString GetClass() const override { return QStringLiteral("CircleProgress"); }
    void SetValue(int value);
    int GetValue() const { return value_; }
    bool SetAttribute(const QString& name, const QString& value) override;

  protected:
    bool UsesStyleSheet() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    bool Spinning() const { return max_ <= min_; }
    int min_ = 0, max_ = 100, value_ = 0;
    int thickness_ = 4;
    QColor fore_, track_;
    QTimer* spin_;
    int angle_ = 0;
};

}  // namespace tavro
