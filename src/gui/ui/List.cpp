// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/List.h"

#include <json/json.h>

#include <QMouseEvent>
#include <QPainter>

#include "gui/ui/PaintManager.h"

namespace tavro {

// --- Rows -------------------------------------------------------------------------------

CListContainerElementUI::CListContainerElementUI() {
    // Hover tracking is switched on so that enterEvent and leaveEvent fire, which lets the hot
    // state and its colours follow the mouse.
    setAttribute(Qt::WA_Hover);
    SetFixedHeight(30);
}

// This walks up through the widget parents instead of taking the direct parent, because a row sits
// inside the list's scrolling body. The nearest CListUI ancestor wins, and a row that is not yet
// inside a list gets null.
CListUI* CListContainerElementUI::GetOwner() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* list = dynamic_cast<CListUI*>(w)) return list;
    return nullptr;
}

// The index is the row's position among the list's rows, so the header never counts. It is -1 when
// the row has no list.
int CListContainerElementUI::GetIndex() const {
    CListUI* owner = GetOwner();
    return owner ? owner->GetItemIndex(const_cast<CListContainerElementUI*>(this)) : -1;
}

// Selection goes through the list so that every other row is deselected in the same pass. The
// result is false when the row has no list or when SelectItem rejects the index.
bool CListContainerElementUI::Select(bool notify) {
    CListUI* owner = GetOwner();
    return owner && owner->SelectItem(GetIndex(), notify);
}

void CListContainerElementUI::Describe(Json::Value& out) const {
    CHorizontalLayoutUI::Describe(out);
    out["selected"] = selected_;
}

// An unchanged state returns early, so the list's pass over all rows repaints only the rows whose
// state actually changed.
void CListContainerElementUI::SetSelectedState(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// For "bkcolor" the lookup tries "itemselectedbkcolor" when the row is selected, then
// "itemhotbkcolor" when it is hovered and enabled, then "itembkcolor". The first name the list has
// set wins, because ItemColor returns an invalid QColor for a name that was never set. So a
// selected, hovered row in a list with only "itemhotbkcolor" set still gets the hot colour.
QColor CListContainerElementUI::StateColor(const char* what) const {
    CListUI* owner = GetOwner();
    const QString name = QLatin1String(what);
    QColor c;
    if (owner) {
        if (selected_) c = owner->ItemColor(QStringLiteral("itemselected") + name);
        if (!c.isValid() && hot_ && isEnabled())
            c = owner->ItemColor(QStringLiteral("itemhot") + name);
        if (!c.isValid()) c = owner->ItemColor(QStringLiteral("item") + name);
    }
    if (c.isValid()) return c;
    // The theme's colours when the list names none.
    const QPalette& p = palette();
    // When the list sets no colour, the background is the palette highlight if the row is selected
    // and the alternate base if it is hot. Otherwise it is transparent, so the list's own
    // background shows through.
    if (name == QLatin1String("bkcolor")) {
        if (selected_) return p.color(QPalette::Highlight);
        if (hot_ && isEnabled()) return p.color(QPalette::AlternateBase);
        return Qt::transparent;
    }
    // The disabled test comes before the selection test, so a disabled, selected row is drawn in
    // the disabled text colour and not the highlighted one.
    if (!isEnabled()) return p.color(QPalette::Disabled, QPalette::Text);
    return selected_ ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text);
}

void CListContainerElementUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    // The order of painting matters: the state background goes down first, then PaintLook draws on
    // it, then the text is drawn on top.
    painter.fillRect(rect(), StateColor("bkcolor"));
    PaintLook(painter, rect());
    PaintText(painter);
}

void CListContainerElementUI::mousePressEvent(QMouseEvent* event) {
    // Buttons other than the left one go to the base class unchanged. A left press is consumed
    // here.
    if (event->button() != Qt::LeftButton) return CHorizontalLayoutUI::mousePressEvent(event);
    // "itemclick" goes out before the selection changes, so its handlers still see the previous
    // GetCurSel. The list then sends "itemselect" through Select(true), but only if the selection
    // really moves.
    SendNotify(QStringLiteral("itemclick"));
    Select(true);
}

// Only a left double click activates. The press that comes before the double click has already
// selected the row.
void CListContainerElementUI::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    SendNotify(QStringLiteral("itemactivate"));
}

void CListContainerElementUI::enterEvent(QEnterEvent* event) {
    // hot_ is set before update(), so the repaint it schedules already uses the new state.
    // leaveEvent mirrors this with false.
    hot_ = true;
    update();
    CHorizontalLayoutUI::enterEvent(event);
}

void CListContainerElementUI::leaveEvent(QEvent* event) {
    hot_ = false;
    update();
    CHorizontalLayoutUI::leaveEvent(event);
}

// PaintText reads the text back through GetText, so showing new text only needs a repaint.
void CListLabelElementUI::ShowText(const QString& text) {
    Q_UNUSED(text);
    update();
}

void CListLabelElementUI::PaintText(QPainter& painter) {
    CListUI* owner = GetOwner();
    painter.setPen(StateColor("textcolor"));
    // A font is applied only when the list names one with "itemfont" (an id of 0 or more) and the
    // row has a manager. Otherwise the widget's current font stays.
    if (owner && owner->ItemFont() >= 0 && GetManager())
        painter.setFont(GetManager()->GetFont(owner->ItemFont()));
    const QMargins pad = owner ? owner->ItemTextPadding() : QMargins();
    const Qt::Alignment align = owner ? owner->ItemAlign() : Qt::AlignLeft | Qt::AlignVCenter;
    // The list has already scaled the padding. Text wider than the padded rectangle is cut with an
    // ellipsis on the right.
    const QRect r = rect().marginsRemoved(pad);
    painter.drawText(r, int(align),
                     painter.fontMetrics().elidedText(GetText(), Qt::ElideRight, r.width()));
}

QString CListTextElementUI::GetText(int column) const {
    // Column 0 is the control's own text. The other columns come from texts_, where
    // QStringList::value gives an empty string for a column that was never set or is negative.
    return column == 0 ? CControlUI::GetText() : texts_.value(column);
}

void CListTextElementUI::SetText(int column, const QString& text) {
    if (column < 0) return;
    if (column == 0) return CControlUI::SetText(text);
    // Setting column 3 on an empty row grows texts_ to four entries, with empty strings at 0 to 2.
    // Entry 0 stays empty, because column 0 is kept in the control's text.
    while (texts_.size() <= column)
        texts_.append(QString());
    texts_[column] = text;
    update();
}

void CListTextElementUI::Describe(Json::Value& out) const {
    CListLabelElementUI::Describe(out);
    Json::Value columns(Json::arrayValue);
    // "columns" lists texts_ exactly as stored, so its entry 0, when present, is always the empty
    // placeholder.
    for (const QString& text : texts_)
        columns.append(text.toStdString());
    out["columns"] = columns;
}

void CListTextElementUI::PaintText(QPainter& painter) {
    CListUI* owner = GetOwner();
    // The working copy is padded to at least one entry, so the control's text can go into slot 0
    // even when no other column was ever set.
    QStringList columns = texts_;
    while (columns.size() < 1)
        columns.append(QString());
    columns[0] = CControlUI::GetText();
    // Column edges from the header items, mapped into this row; equal widths otherwise.
    QList<QRect> cells;
    // Each header item's left edge is taken in global coordinates and mapped into this row. That
    // way the cells line up with the header even though it sits outside the scrolling body, and
    // each cell takes the row's full height.
    if (owner && owner->GetHeader()) {
        CListHeaderUI* header = owner->GetHeader();
        for (int i = 0; i < header->GetCount(); ++i) {
            QWidget* item = header->GetItemAt(i)->Widget();
            const int x = mapFromGlobal(item->mapToGlobal(QPoint(0, 0))).x();
            cells.append(QRect(x, 0, item->width(), height()));
        }
    }
    // With no header, the width is split evenly. For example, a row 300 wide with three columns
    // gets cells at x 0, 100 and 200, each 100 wide. Integer division can leave the last few
    // pixels unused.
    if (cells.isEmpty()) {
        const int n = static_cast<int>(columns.size());
        for (int i = 0; i < n; ++i)
            cells.append(QRect(width() * i / n, 0, width() / n, height()));
    }
    painter.setPen(StateColor("textcolor"));
    if (owner && owner->ItemFont() >= 0 && GetManager())
        painter.setFont(GetManager()->GetFont(owner->ItemFont()));
    const QMargins pad = owner ? owner->ItemTextPadding() : QMargins();
    const Qt::Alignment align = owner ? owner->ItemAlign() : Qt::AlignLeft | Qt::AlignVCenter;
    // Only as many columns as there are both cells and texts get drawn. With four header items and
    // two texts, two cells are filled, and texts beyond the header's count are not drawn.
    for (int i = 0; i < cells.size() && i < columns.size(); ++i) {
        const QRect r = cells[i].marginsRemoved(pad);
        painter.drawText(r, int(align),
                         painter.fontMetrics().elidedText(columns[i], Qt::ElideRight, r.width()));
    }
}

// --- List -------------------------------------------------------------------------------

CListUI::CListUI() : body_(new CVerticalLayoutUI) {
    // The rows live in body_, a scrolling vertical layout placed at index 0 of this list. A header
    // added later is also inserted at 0, which puts it above the body.
    body_->EnableScrollBar(true);
    CVerticalLayoutUI::AddAt(body_, 0);
}

// Row access is delegated to body_, so every row index counts rows only and never the header.
int CListUI::GetCount() const {
    return body_->GetCount();
}

CControlUI* CListUI::GetItemAt(int index) const {
    return body_->GetItemAt(index);
}

int CListUI::GetItemIndex(CControlUI* control) const {
    return body_->GetItemIndex(control);
}

bool CListUI::AddAt(CControlUI* control, int index) {
    // A header is caught by its type before it reaches the body. Only the first header is
    // accepted, its index is ignored and it goes above the body. Any other control becomes a row
    // at `index`.
    if (auto* header = dynamic_cast<CListHeaderUI*>(control)) {
        if (header_) return false;
        header_ = header;
        return CVerticalLayoutUI::AddAt(header, 0);
    }
    return body_->AddAt(control, index);
}

bool CListUI::Remove(CControlUI* control) {
    // Remove and RemoveAll act on body_ alone, so the header stays in place.
    return body_->Remove(control);
}

void CListUI::RemoveAll() {
    body_->RemoveAll();
}

int CListUI::GetCurSel() const {
    // This is a linear scan that returns the first selected row, or -1 when none is selected.
    for (int i = 0; i < GetCount(); ++i) {
        auto* row = dynamic_cast<CListContainerElementUI*>(GetItemAt(i));
        if (row && row->IsSelected()) return i;
    }
    return -1;
}

void CListUI::Describe(Json::Value& out) const {
    CVerticalLayoutUI::Describe(out);
    // Besides the base description, the list reports its selected row as "current" and its row
    // count as "count".
    out["current"] = GetCurSel();
    out["count"] = GetCount();
}

bool CListUI::SelectItem(int index, bool notify) {
    // An index of -1 is accepted and clears the selection. Anything below -1 or past the last row
    // is rejected without touching any row.
    if (index < -1 || index >= GetCount()) return false;
    const int old = GetCurSel();
    // Selecting the current row again succeeds without scrolling or notifying.
    if (index == old) return true;
    // Every row is set, not only the old and new ones, so any other selected row is cleared too.
    // Children that are not CListContainerElementUI are skipped.
    for (int i = 0; i < GetCount(); ++i)
        if (auto* row = dynamic_cast<CListContainerElementUI*>(GetItemAt(i)))
            row->SetSelectedState(i == index);
    EnsureVisible(index);
    // "itemselect" carries the new index and then the previous one. Moving from row 2 to row 5
    // sends 5 and 2, and clearing sends -1 and the old row.
    if (notify) SendNotify(QStringLiteral("itemselect"), index, old);
    return true;
}

void CListUI::EnsureVisible(int index) {
    if (CControlUI* row = GetItemAt(index)) body_->EnsureVisible(row);
}

QMargins CListUI::ItemTextPadding() const {
    // The stored padding is unscaled (10 on the left and right by default), and each side goes
    // through Scaled whenever it is read.
    return QMargins(Scaled(itemTextPadding_.left()), Scaled(itemTextPadding_.top()),
                    Scaled(itemTextPadding_.right()), Scaled(itemTextPadding_.bottom()));
}

bool CListUI::SetAttribute(const QString& name, const QString& value) {
    // Any attribute named item…color is stored under its full name, which is the key StateColor
    // builds, such as "itemhottextcolor". A value that ParseColor rejects returns false and keeps
    // the earlier colour.
    if (name.startsWith(QLatin1String("item")) && name.endsWith(QLatin1String("color"))) {
        QColor c;
        if (!ParseColor(value, &c)) return false;
        itemColors_.insert(name, c);
        update();
        return true;
    }
    if (name == QLatin1String("itemalign")) {
        // Only "left", "center" and "right" are accepted. Any other word returns false and keeps
        // the current alignment.
        if (value == QLatin1String("left"))
            itemAlign_ = Qt::AlignLeft | Qt::AlignVCenter;
        else if (value == QLatin1String("center"))
            itemAlign_ = Qt::AlignCenter;
        else if (value == QLatin1String("right"))
            itemAlign_ = Qt::AlignRight | Qt::AlignVCenter;
        else
            return false;
        return true;
    }
    if (name == QLatin1String("itemtextpadding")) return ParseMargins(value, &itemTextPadding_);
    if (name == QLatin1String("itemfont")) return ParseInt(value, &itemFont_);
    // Child spacing is passed to body_, because the rows sit there.
    if (name == QLatin1String("childpadding")) return body_->SetAttribute(name, value);
    if (name == QLatin1String("vscrollbar")) return true;  // a list always scrolls
    return CVerticalLayoutUI::SetAttribute(name, value);
}

}  // namespace tavro
