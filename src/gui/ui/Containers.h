// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "gui/ui/Control.h"

class QLayout;
class QScrollArea;

namespace tavro {

// A control holding other controls. How they are placed depends on the kind: a Container
// stacks them all over its whole area, a VerticalLayout and a HorizontalLayout line them up
// (fixed sizes first, equal shares of the rest for the others, each with its padding), and a
// TabLayout shows one of them. Floating children sit at their own position. Attributes:
// "inset" (inner margins), "childpadding" (gap between children), "vscrollbar".
class CContainerUI : public QWidget, public CControlUI {
  public:
    enum class Arrange { Stack, Vertical, Horizontal };
    explicit CContainerUI(Arrange arrange = Arrange::Stack);
    ~CContainerUI() override;

    QString GetClass() const override { return QStringLiteral("Container"); }

    virtual int GetCount() const;
    virtual CControlUI* GetItemAt(int index) const;
    virtual int GetItemIndex(CControlUI* control) const;
    // The container takes ownership; false when the control already has this parent.
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Removes and destroys the control (after the current event, so that a control may
    // remove itself from its own notification).
    virtual bool Remove(CControlUI* control);
    bool RemoveAt(int index);
    virtual void RemoveAll();

    QMargins GetInset() const { return inset_; }
    void SetInset(const QMargins& inset);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding);
    // Lets the children scroll vertically when they need more height than there is.
    void EnableScrollBar(bool vertical);
    // Scrolls so that the child is fully visible.
    void EnsureVisible(CControlUI* control);

    bool SetAttribute(const QString& name, const QString& value) override;
    bool AddSkinChild(CControlUI* child) override { return Add(child); }
    void SetManager(CPaintManagerUI* manager) override;
    void ApplyScale() override;

    // Children built only when they are first needed (a skin container marked lazy="true"): a
    // page seldom opened costs no widgets until it is. `build` adds them and gives the problems
    // it met (as CDialogBuilder::Errors).
    void DeferChildren(std::function<QStringList()> build);
    bool HasDeferredChildren() const { return bool(deferred_); }
    // The deferred children are needed (the container is about to show): the handler decides
    // how they are built (its owner builds several together), or they are built at once.
    void NeedChildren();
    void SetDeferredHandler(std::function<void()> handler) {
        deferredHandler_ = std::move(handler);
    }
    // Builds the deferred children now (nothing when there are none); the problems met.
    QStringList BuildDeferredChildren();

  protected:
    // The widget the children live in: the container itself, or the inner widget of its
    // scroll area.
    QWidget* Content() const { return content_; }
    QList<CControlUI*> Items() const;
    bool UsesStyleSheet() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildLayout(QWidget* host);
    void ApplyLayoutMetrics();

    const Arrange arrange_;
    QWidget* content_;
    QLayout* layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QList<QPointer<QWidget>> items_;
    QMargins inset_;
    int childPadding_ = 0;
    std::function<QStringList()> deferred_;
    std::function<void()> deferredHandler_;
};

class CVerticalLayoutUI : public CContainerUI {
  public:
    CVerticalLayoutUI() : CContainerUI(Arrange::Vertical) {}
    QString GetClass() const override { return QStringLiteral("VerticalLayout"); }
};

class CHorizontalLayoutUI : public CContainerUI {
  public:
    CHorizontalLayoutUI() : CContainerUI(Arrange::Horizontal) {}
    QString GetClass() const override { return QStringLiteral("HorizontalLayout"); }
};

// Shows one child at a time ("selectedid" chooses the first). Selecting sends "tabselect"
// (wParam new index, lParam old) only when asked.
class CTabLayoutUI : public CContainerUI {
  public:
    CTabLayoutUI() : CContainerUI(Arrange::Stack) {}
    QString GetClass() const override { return QStringLiteral("TabLayout"); }
    int GetCurSel() const { return current_; }
    bool SelectItem(int index, bool notify = false);
    bool SelectItem(CControlUI* control, bool notify = false);
    void Describe(Json::Value& out) const override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool SetAttribute(const QString& name, const QString& value) override;

  private:
    void ShowCurrent();
    int current_ = 0;
};

}  // namespace tavro
