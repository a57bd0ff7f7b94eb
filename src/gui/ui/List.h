// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "gui/ui/Containers.h"
#include "gui/ui/Controls.h"

namespace tavro {

class CListUI;

// A row of a list: a horizontal container (its children may be labels, edits, ...) that can
// be selected. A click sends "itemclick" and selects the row (the list sends "itemselect"),
// a double click sends "itemactivate". Rows are 30 high unless the skin says otherwise.
class CListContainerElementUI : public CHorizontalLayoutUI {
  public:
    CListContainerElementUI();
    QString GetClass() const override { return QStringLiteral("ListContainerElement"); }
    CListUI* GetOwner() const;
    int GetIndex() const;
    bool IsSelected() const { return selected_; }
    // Selects this row in its list.
    bool Select(bool notify = false);
    void Describe(Json::Value& out) const override;

  protected:
    friend class CListUI;
    void SetSelectedState(bool selected);
    bool IsHot() const { return hot_; }
    // The colour of a list item attribute for the row's state ("bkcolor" or "textcolor").
    QColor StateColor(const char* what) const;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    virtual void PaintText(QPainter& painter) { Q_UNUSED(painter); }

  private:
    bool selected_ = false;
    bool hot_ = false;
};

// A row showing one text.
class CListLabelElementUI : public CListContainerElementUI {
  public:
    QString GetClass() const override { return QStringLiteral("ListLabelElement"); }

  protected:
    void ShowText(const QString& text) override;
    void PaintText(QPainter& painter) override;
};

// A row showing one text per column; the columns follow the list's header items (equal
// widths without a header).
class CListTextElementUI : public CListLabelElementUI {
  public:
    QString GetClass() const override { return QStringLiteral("ListTextElement"); }
    QString GetText(int column) const;
    void SetText(int column, const QString& text);
    void Describe(Json::Value& out) const override;
    using CListLabelElementUI::GetText;
    using CListLabelElementUI::SetText;

  protected:
    void PaintText(QPainter& painter) override;

  private:
    QStringList texts_;
};

class CListHeaderUI : public CHorizontalLayoutUI {
  public:
    QString GetClass() const override { return QStringLiteral("ListHeader"); }
};

class CListHeaderItemUI : public CLabelUI {
  public:
    QString GetClass() const override { return QStringLiteral("ListHeaderItem"); }
};

// A vertical, scrolling list of rows with an optional header. Attributes for the rows:
// "itembkcolor", "itemhotbkcolor", "itemselectedbkcolor", "itemtextcolor",
// "itemhottextcolor", "itemselectedtextcolor", "itemalign", "itemtextpadding", "itemfont".
class CListUI : public CVerticalLayoutUI {
  public:
    CListUI();
    QString GetClass() const override { return QStringLiteral("List"); }

    // The rows (the header is not one of them).
    int GetCount() const override;
    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    void RemoveAll() override;
    CListHeaderUI* GetHeader() const { return header_; }

    int GetCurSel() const;
    void Describe(Json::Value& out) const override;
    // Selects a row (-1: none) and scrolls it into view; "itemselect" only when asked.
    bool SelectItem(int index, bool notify = false);
    void EnsureVisible(int index);

    bool SetAttribute(const QString& name, const QString& value) override;
    // Row look taken from the list's attributes.
    QColor ItemColor(const QString& name) const { return itemColors_.value(name); }
    Qt::Alignment ItemAlign() const { return itemAlign_; }
    QMargins ItemTextPadding() const;
    int ItemFont() const { return itemFont_; }

  private:
    CVerticalLayoutUI* body_;
    CListHeaderUI* header_ = nullptr;
    QHash<QString, QColor> itemColors_;
    Qt::Alignment itemAlign_ = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins itemTextPadding_{10, 0, 10, 0};
    int itemFont_ = -1;
};

}  // namespace tavro
