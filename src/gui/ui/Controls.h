// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

#include "gui/ui/Control.h"

namespace tavro {

// A plain control: a spacer, a divider, a coloured or pictured area.
class CBlankUI : public QWidget, public CControlUI {
  public:
    CBlankUI() : CControlUI(this) {}
    QString GetClass() const override { return QStringLiteral("Control"); }

  protected:
    bool UsesStyleSheet() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
};

// Text: "align" (left, center, right), "valign" (top, vcenter, bottom), "wordbreak",
// "showhtml", "endellipsis" (a line too long ends in "...").
class CLabelUI : public QLabel, public CControlUI {
  public:
    CLabelUI();
    QString GetClass() const override { return QStringLiteral("Label"); }
    bool SetAttribute(const QString& name, const QString& value) override;

  protected:
    void ShowText(const QString& text) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool endEllipsis_ = false;
    QString shown_;
};

// A label for longer texts: wraps by default.
class CTextUI : public CLabelUI {
  public:
    CTextUI();
    QString GetClass() const override { return QStringLiteral("Text"); }
};

// Sends "click" when the user clicks it (or presses space on it). "icon" and "iconsize" put
// a picture before the text; "align" places the text.
class CButtonUI : public QPushButton, public CControlUI {
  public:
    CButtonUI();
    QString GetClass() const override { return QStringLiteral("Button"); }
    bool SetAttribute(const QString& name, const QString& value) override;
    void ApplyScale() override;

  protected:
    void ShowText(const QString& text) override { setText(text); }
    QString ExtraStyle() const override;

  private:
    QString textAlign_;
    QSize iconSize_;
};

// A button with a selected state. Options of one "group" keep one selection: clicking a
// selected grouped option leaves it selected. A user's click sends "click", then
// "selectchanged" when the state changed (in a group only from the option that became
// selected). Images per state: normalimage, hotimage, pushedimage, selectedimage,
// selectedhotimage, disabledimage.
class COptionUI : public CButtonUI {
  public:
    COptionUI();
    QString GetClass() const override { return QStringLiteral("Option"); }
    bool IsSelected() const { return isChecked(); }
    void Selected(bool selected, bool notify = false);
    void Describe(Json::Value& out) const override;
    QString GetGroup() const { return group_; }
    void SetGroup(const QString& group);
    bool SetAttribute(const QString& name, const QString& value) override;
    void SetManager(CPaintManagerUI* manager) override;

  protected:
    // The click handler changes the state, so that "click" goes out before "selectchanged".
    void nextCheckState() override {}

  private:
    QString group_;
};

// A check box; a user's click sends "click" and "selectchanged". "normalimage" and
// "selectedimage" draw the box unchecked and checked.
class CCheckBoxUI : public QCheckBox, public CControlUI {
  public:
    CCheckBoxUI();
    QString GetClass() const override { return QStringLiteral("CheckBox"); }
    bool GetCheck() const { return isChecked(); }
    void SetCheck(bool checked, bool notify = false);
    void Describe(Json::Value& out) const override;
    bool SetAttribute(const QString& name, const QString& value) override;

  protected:
    void ShowText(const QString& text) override { setText(text); }
    QString ExtraStyle() const override;
    // The whole control answers a click, not only the box and its text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    // The click handler changes the state, so that "click" goes out before "selectchanged".
    void nextCheckState() override {}

  private:
    QString boxImage_, checkedImage_;
};

// A one-line edit. "numberonly" accepts digits only, "maxchar" limits the length,
// "minvalue"/"maxvalue" bring a number into range when editing ends. The user's typing sends
// "textchanged", Enter "return", getting the focus "setfocus" and losing it "killfocus".
class CEditUI : public QLineEdit, public CControlUI {
  public:
    CEditUI();
    QString GetClass() const override { return QStringLiteral("Edit"); }
    QString GetText() const override { return text(); }
    void SetText(const QString& text) override { setText(text); }
    void SetNumberOnly(bool on);
    void SetMaxChar(int count) { setMaxLength(count); }
    void SetMinMaxValue(int min, int max);
    void SetReadOnly(bool on) { setReadOnly(on); }
    // The grey hint shown while the edit is empty (a text id with the resource-text flag).
    void SetPromptText(const QString& text);
    void RefreshText() override;
    bool SetAttribute(const QString& name, const QString& value) override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void ClampValue();
    QString prompt_;
    bool numberOnly_ = false;
    bool hasRange_ = false;
    int min_ = 0, max_ = 0;
};

// A multi-line plain-text edit. Sends "textchanged" on the user's edits, "setfocus" and
// "killfocus"; with "wantreturn" false, Enter sends "return" instead of starting a new line.
class CRichEditUI : public QTextEdit, public CControlUI {
  public:
    CRichEditUI();
    QString GetClass() const override { return QStringLiteral("RichEdit"); }
    QString GetText() const override { return toPlainText(); }
    void SetText(const QString& text) override;
    void AppendText(const QString& text);
    bool SetAttribute(const QString& name, const QString& value) override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool wantReturn_ = true;
    int maxChar_ = -1;
    bool programmatic_ = false;
};

// A slider. Dragging sends "movevaluechanged" with each new value; the value a user settles
// on (drag released, a click on the track, a key) sends "valuechanged". "thumbimage",
// "thumbhotimage", "thumbpushedimage" and "thumbsize" draw the handle, "forecolor" the part
// before it.
class CSliderUI : public QSlider, public CControlUI {
  public:
    CSliderUI();
    QString GetClass() const override { return QStringLiteral("Slider"); }
    int GetValue() const { return value(); }
    void SetValue(int value) { setValue(value); }
    int GetMinValue() const { return minimum(); }
    int GetMaxValue() const { return maximum(); }
    void SetMinValue(int value) { setMinimum(value); }
    void SetMaxValue(int value) { setMaximum(value); }
    bool SetAttribute(const QString& name, const QString& value) override;
    void Describe(Json::Value& out) const override;

  protected:
    QString ExtraStyle() const override;

  private:
    bool userAction_ = false;
    QMap<QString, QString> thumb_;  // thumb images and the fore colour
    QSize thumbSize_;
};

// A progress bar: "min", "max", "value", "forecolor", "foreimage" (the filled part),
// "inverted" (filled from the far end).
class CProgressUI : public QProgressBar, public CControlUI {
  public:
    CProgressUI();
    QString GetClass() const override { return QStringLiteral("Progress"); }
    int GetValue() const { return value(); }
    void SetValue(int value) { setValue(value); }
    void SetMinValue(int value) { setMinimum(value); }
    void SetMaxValue(int value) { setMaximum(value); }
    bool SetAttribute(const QString& name, const QString& value) override;
    void Describe(Json::Value& out) const override;

  protected:
    QString ExtraStyle() const override;

  private:
    QString fore_;
};

// A drop-down list of items, each with a text (a text id when the item is resource text),
// user data and visibility. The user's choice sends "itemselect" (wParam new index, lParam
// old); SelectItem sends it only when asked. Skin files list the items as ListLabelElement
// children.
class CComboUI : public QComboBox, public CControlUI {
  public:
    CComboUI();
    QString GetClass() const override { return QStringLiteral("Combo"); }
    int GetCount() const { return count(); }
    int GetCurSel() const { return currentIndex(); }
    bool SelectItem(int index, bool notify = false);
    int AddItem(const QString& text, const QString& userData = {}, bool resourceText = false);
    bool RemoveAt(int index);
    void RemoveAll();
    QString GetItemText(int index) const { return itemText(index); }
    void SetItemText(int index, const QString& text);
    QString GetItemUserData(int index) const;
    void SetItemVisible(int index, bool visible);
    bool IsItemVisible(int index) const;
    void SetItemHeight(int height);
    void RefreshText() override;
    void ApplyScale() override;
    bool AddSkinChild(CControlUI* child) override;
    bool SetAttribute(const QString& name, const QString& value) override;
    // The items, the current index and, while the list is open, where each item is.
    void Describe(Json::Value& out) const override;

  private:
    int itemHeight_ = 30;
    // For lParam of "itemselect": the selection before the user's choice.
    int lastIndex_ = -1;
    int indexBeforeChange_ = -1;
    bool changed_ = false;
};

}  // namespace tavro
