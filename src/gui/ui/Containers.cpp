// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/Containers.h"

#include <json/json.h>

#include <QBoxLayout>
#include <QGridLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "gui/ui/PaintManager.h"

namespace tavro {

namespace {

// A layout item that keeps a control's padding around it (Qt layouts have no per-item
// margins) and puts a control smaller than its cell at the cell's top left.
class SkinItem : public QWidgetItem {
  public:
    // Keeps the control as well as its widget, so padding and scale are read again on every layout
    // pass.
    explicit SkinItem(CControlUI* control) : QWidgetItem(control->Widget()), control_(control) {}

    // Each size the layout asks for is the widget's own plus the padding, so the cell reserves
    // room for it.
    QSize sizeHint() const override { return Grow(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return Grow(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return Grow(QWidgetItem::maximumSize()); }
    void setGeometry(const QRect& rect) override {
        // A hidden widget counts as empty to QWidgetItem and is given no geometry.
        if (isEmpty()) return;
        const QRect inner = rect.marginsRemoved(Padding());
        const QSize max = wid->maximumSize();
        const QSize min = wid->minimumSize();
        const QSize size(qBound(min.width(), inner.width(), max.width()),
                         qBound(min.height(), inner.height(), max.height()));
        // Placed at the inner top-left and clamped into its own limits, not centred: a 40-wide
        // fixed control in a 100-wide cell with left padding 5 lands at x+5 and stays 40 wide.
        wid->setGeometry(QRect(inner.topLeft(), size));
    }

  private:
    // Padding is in skin units and is scaled by the manager; before a manager is set it is used as
    // it is.
    QMargins Padding() const {
        CPaintManagerUI* m = control_->GetManager();
        const QMargins p = control_->GetPadding();
        if (!m) return p;
        return QMargins(m->Scale(p.left()), m->Scale(p.top()), m->Scale(p.right()),
                        m->Scale(p.bottom()));
    }
    QSize Grow(QSize s) const {
        const QMargins p = Padding();
        auto add = [](int v, int extra) {
            // Saturates, so an unbounded maximum stays QWIDGETSIZE_MAX and the sum does not
            // overflow.
            return v >= QWIDGETSIZE_MAX - extra ? QWIDGETSIZE_MAX : v + extra;
        };
        return QSize(add(s.width(), p.left() + p.right()), add(s.height(), p.top() + p.bottom()));
    }
    CControlUI* control_;
};

}  // namespace

// content_ is the container itself until EnableScrollBar moves the layout into a scroll area.
CContainerUI::CContainerUI(Arrange arrange) : CControlUI(this), arrange_(arrange), content_(this) {
    BuildLayout(this);
}

CContainerUI::~CContainerUI() = default;

void CContainerUI::BuildLayout(QWidget* host) {
    if (arrange_ == Arrange::Stack) {
        // Every child goes into grid cell 0,0, so they overlap over the whole area.
        layout_ = new QGridLayout(host);
    } else {
        auto* box = new QBoxLayout(
            arrange_ == Arrange::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
            host);
        // Children with fixed sizes pack at the start; what no child can take stays empty at
        // the end rather than being spread between them.
        box->addStretch(0);
        layout_ = box;
    }
    // Margins and spacing depend on the scale; ApplyScale sets them again when the scale changes.
    ApplyLayoutMetrics();
}

void CContainerUI::ApplyLayoutMetrics() {
    layout_->setContentsMargins(Scaled(inset_.left()), Scaled(inset_.top()), Scaled(inset_.right()),
                                Scaled(inset_.bottom()));
    layout_->setSpacing(Scaled(childPadding_));
}

// items_ keeps the order of insertion. Destroyed widgets, widgets moved to another parent and
// non-controls are skipped, so counts and indexes cover live children only. Every index method
// rebuilds this list, so each one costs linear time.
QList<CControlUI*> CContainerUI::Items() const {
    QList<CControlUI*> items;
    for (const QPointer<QWidget>& w : items_)
        if (w && w->parentWidget() == content_)
            if (CControlUI* c = CControlUI::From(w)) items.append(c);
    return items;
}

int CContainerUI::GetCount() const {
    return Items().size();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    const QList<CControlUI*> items = Items();
    // Out of range gives null; RemoveAt passes that to Remove, which finds index -1 and returns
    // false.
    return index >= 0 && index < items.size() ? items[index] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    return Items().indexOf(control);
}

bool CContainerUI::Add(CControlUI* control) {
    return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    if (!control || control == this) return false;
    QWidget* w = control->Widget();
    // A second add of the same child is refused.
    if (w->parentWidget() == content_ && items_.contains(w)) return false;
    QList<CControlUI*> items = Items();
    // A negative index puts the child first, and an index past the end appends it.
    index = qBound(0, index, static_cast<int>(items.size()));
    // Drop dead or moved entries so that positions match the list of live children.
    items_.clear();
    for (CControlUI* c : items)
        items_.append(c->Widget());
    items_.insert(index, w);
    w->setParent(content_);
    if (control->IsFloat()) {
        // A floating child stays out of the layout; it is raised above its siblings and placed by
        // ApplySize from its pos.
        w->raise();
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout_)) {
        // The box holds only non-floating children plus the trailing stretch, so the box position
        // counts the non-floating children before index. For example, with [A, F(float), B] and
        // index 3, the position is 2.
        int at = 0;
        for (int i = 0; i < index; ++i)
            if (!items[i]->IsFloat()) ++at;
        box->insertItem(at, new SkinItem(control));
        // Stretch 1 for every child gives equal shares of the space left; a fixed size still holds
        // through its min and max.
        box->setStretch(at, 1);
    } else {
        static_cast<QGridLayout*>(layout_)->addItem(new SkinItem(control), 0, 0);
    }
    // SetManager applies the scale itself, and a container passes it on to its own children.
    // Otherwise the child is only rescaled.
    if (GetManager() && control->GetManager() != GetManager())
        control->SetManager(GetManager());
    else
        control->ApplyScale();
    // Shown only now that it has a parent, which SetVisible waits for.
    w->setVisible(control->IsVisible());
    return true;
}

bool CContainerUI::Remove(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    QWidget* w = control->Widget();
    items_.removeAll(w);
    layout_->removeWidget(w);
    w->hide();
    // Hidden and unparented at once, so it leaves Items immediately even though deleteLater
    // destroys it later.
    w->setParent(nullptr);
    w->deleteLater();
    return true;
}

bool CContainerUI::RemoveAt(int index) {
    return Remove(GetItemAt(index));
}

void CContainerUI::RemoveAll() {
    // Iterates a snapshot taken from Items, because each Remove changes items_.
    for (CControlUI* c : Items())
        Remove(c);
}

void CContainerUI::SetInset(const QMargins& inset) {
    inset_ = inset;
    ApplyLayoutMetrics();
}

void CContainerUI::SetChildPadding(int padding) {
    childPadding_ = padding;
    ApplyLayoutMetrics();
}

void CContainerUI::EnableScrollBar(bool vertical) {
    // Only once, and only while empty: the layout is deleted and rebuilt inside a new content
    // widget, which would strand any child already added. false does nothing, so a scroll bar
    // cannot be turned off.
    if (!vertical || scroll_ || !items_.isEmpty()) return;
    // Deleted first because a widget holds only one layout; the new outer layout needs the slot.
    delete layout_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // With no horizontal scrolling the children are fitted to the width, and setWidgetResizable
    // lets the content fill the viewport when it is shorter.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    BuildLayout(content_);
    scroll_->setWidget(content_);
    outer->addWidget(scroll_);
}

void CContainerUI::EnsureVisible(CControlUI* control) {
    // Zero margins scroll just far enough to bring the child's edges into view.
    if (scroll_ && control) scroll_->ensureWidgetVisible(control->Widget(), 0, 0);
}

bool CContainerUI::SetAttribute(const QString& name, const QString& value) {
    QMargins margins;
    int number = 0;
    bool flag = false;
    if (name == QLatin1String("inset")) {
        if (!ParseMargins(value, &margins)) return false;
        SetInset(margins);
    } else if (name == QLatin1String("childpadding")) {
        // A negative gap is refused.
        if (!ParseInt(value, &number) || number < 0) return false;
        SetChildPadding(number);
    } else if (name == QLatin1String("vscrollbar")) {
        // Only before children are added: the skin builder applies attributes first.
        if (!ParseBool(value, &flag) || !items_.isEmpty()) return false;
        EnableScrollBar(flag);
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

void CContainerUI::SetManager(CPaintManagerUI* manager) {
    CControlUI::SetManager(manager);
    for (CControlUI* c : Items())
        c->SetManager(manager);
}

void CContainerUI::ApplyScale() {
    CControlUI::ApplyScale();
    ApplyLayoutMetrics();
}

void CContainerUI::DeferChildren(std::function<QStringList()> build) {
    // Replaces any build still pending.
    deferred_ = std::move(build);
}

void CContainerUI::NeedChildren() {
    if (!deferred_) return;
    // The handler lets an owner build several containers together; it is expected to end in
    // BuildDeferredChildren.
    if (deferredHandler_)
        deferredHandler_();
    else
        BuildDeferredChildren();
}

QStringList CContainerUI::BuildDeferredChildren() {
    // Taken first: a build that shows this container asks again.
    const std::function<QStringList()> build = std::move(deferred_);
    // Set empty on purpose, because a moved-from std::function is only valid and not necessarily
    // empty; this empty value is what makes a nested NeedChildren return at once.
    deferred_ = nullptr;
    return build ? build() : QStringList();
}

void CContainerUI::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown some other way than by a tab layout choosing it.
    NeedChildren();
}

void CContainerUI::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only what is to be painted again: under live keys that is their own small areas, and a
    // picture drawn whole would be blended (on several threads) for each light step.
    painter.setClipRegion(event->region());
    // PaintLook draws the whole rectangle, but only the clipped region reaches the screen.
    PaintLook(painter, rect());
}

bool CTabLayoutUI::SelectItem(int index, bool notify) {
    const int count = GetCount();
    // An invalid index changes nothing and sends nothing. Selecting the current index again still
    // re-shows it and notifies.
    if (index < 0 || index >= count) return false;
    const int old = current_;
    current_ = index;
    ShowCurrent();
    if (notify) SendNotify(QStringLiteral("tabselect"), index, old);
    return true;
}

void CTabLayoutUI::Describe(Json::Value& out) const {
    CContainerUI::Describe(out);
    out["current"] = current_;
}

bool CTabLayoutUI::SelectItem(CControlUI* control, bool notify) {
    return SelectItem(GetItemIndex(control), notify);
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    // current_ keeps its number, so visibility is recomputed for whichever child now holds that
    // index.
    ShowCurrent();
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control)) return false;
    // Removing a child before the selection shifts the index down so the same child stays shown.
    // Removing the selected child leaves current_ on its successor, or past the end if it was the
    // last one, and then no child is shown.
    if (index < current_) --current_;
    ShowCurrent();
    return true;
}

void CTabLayoutUI::ShowCurrent() {
    const QList<CControlUI*> items = Items();
    // Built before it shows, so that it never shows empty.
    if (current_ >= 0 && current_ < items.size())
        if (auto* chosen = dynamic_cast<CContainerUI*>(items[current_])) chosen->NeedChildren();
    for (int i = 0; i < items.size(); ++i)
        items[i]->SetVisible(i == current_);
}

bool CTabLayoutUI::SetAttribute(const QString& name, const QString& value) {
    if (name != QLatin1String("selectedid")) return CContainerUI::SetAttribute(name, value);
    int index = 0;
    if (!ParseInt(value, &index) || index < 0) return false;
    // Any non-negative number is accepted even past the count; until a child reaches that index
    // all are hidden, and each AddAt shows the one that does.
    current_ = index;  // children usually follow this attribute in the skin
    ShowCurrent();
    return true;
}

}  // namespace tavro
