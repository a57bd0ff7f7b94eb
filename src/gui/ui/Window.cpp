// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/Window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "gui/ui/Controls.h"

namespace tavro {

// Qt::FramelessWindowHint is added to whatever flags the caller passes, so every such window draws
// its own caption. The zero-margin layout later holds the root control's widget. Registering with
// pm_ sends this window's own control notifications into Notify.
WindowImplBase::WindowImplBase(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::FramelessWindowHint) {
    setProperty("skin", QStringLiteral("Window"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pm_.AddNotifier(this);
}

// The window unregisters first so no notification reaches it half destroyed. Quitting a running
// modal loop lets ShowModal return; its QPointer then sees the window gone and gives 0. The root
// is taken out of pm_ before it is deleted, so the paint manager never holds a deleted root.
WindowImplBase::~WindowImplBase() {
    pm_.RemoveNotifier(this);
    if (loop_) loop_->quit();
    // The controls go before their paint manager does.
    if (CControlUI* root = pm_.GetRoot()) {
        pm_.SetRoot(nullptr);
        delete root;
    }
}

// Build errors are kept even when a root was built. The root must be in pm_ before the title,
// sizes and caption buttons are read from it. InitWindow runs before "windowinit", which a zero
// timer queues until the event loop next runs; the timer is tied to this window and is dropped if
// the window goes first.
bool WindowImplBase::Create() {
    CDialogBuilder builder;
    builder.SetHost(this);
    CControlUI* root = builder.Create(GetSkinFile(), this, &pm_);
    buildErrors_ = builder.Errors();
    if (!root) return false;
    layout()->addWidget(root->Widget());
    root->Widget()->setVisible(root->IsVisible());
    pm_.SetRoot(root);
    if (!pm_.GetWindowInfo().title.isEmpty()) setWindowTitle(pm_.GetWindowInfo().title);
    ApplyWindowSize();
    UpdateCaptionButtons();
    InitWindow();
    QTimer::singleShot(0, this, [this] {
        if (pm_.GetRoot()) pm_.SendNotify(pm_.GetRoot(), QStringLiteral("windowinit"));
    });
    return true;
}

// A skin size left empty keeps Qt's current constraint; the others pass through pm_.Scale, so
// SetDPI can apply them again at the new scale.
void WindowImplBase::ApplyWindowSize() {
    const CPaintManagerUI::WindowInfo& info = pm_.GetWindowInfo();
    auto scaled = [this](QSize s) { return QSize(pm_.Scale(s.width()), pm_.Scale(s.height())); };
    if (!info.minSize.isEmpty()) setMinimumSize(scaled(info.minSize));
    if (!info.maxSize.isEmpty()) setMaximumSize(scaled(info.maxSize));
    if (!info.size.isEmpty()) resize(scaled(info.size));
}

// result_ is reset, so a window closed other than through Close reports 0. If the window was
// deleted while the nested loop ran, the QPointer is null and no member may be touched, so 0 is
// returned at once.
int WindowImplBase::ShowModal() {
    result_ = 0;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    loop_ = &loop;
    QPointer<WindowImplBase> self(this);
    loop.exec(QEventLoop::DialogExec);
    if (!self) return 0;
    loop_ = nullptr;
    return result_;
}

void WindowImplBase::ShowWindow(bool show) {
    setVisible(show);
    if (show) {
        raise();
        activateWindow();
    }
}

void WindowImplBase::Close(int result) {
    // The result is stored before close(), whose closeEvent quits the modal loop, so ShowModal
    // returns this value.
    result_ = result;
    close();
}

void WindowImplBase::closeEvent(QCloseEvent* event) {
    event->accept();
    if (loop_) loop_->quit();
}

void WindowImplBase::CenterWindow() {
    // A hidden owner is passed over for the screen's free area. Example: area (0,0,1920,1080) has
    // centre (959,539), so an 800x600 window moves to (559,239). With no valid area the window
    // stays where it is.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen* s = screen())
        area = s->availableGeometry();
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

bool WindowImplBase::SetDPI(int dpi) {
    const bool accepted = pm_.SetDPI(dpi);
    // The size is applied again even when the DPI is refused, since the paint manager then scales
    // for 96.
    ApplyWindowSize();
    return accepted;
}

void WindowImplBase::SetTimer(int id, int ms) {
    // There is one QTimer per id, made on first use and reused; starting it again restarts the
    // interval with the new `ms`.
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(ms);
}

void WindowImplBase::KillTimer(int id) {
    // take removes the id, so IsTimerRunning turns false at once; an unknown id does nothing.
    QTimer* timer = timers_.take(id);
    if (!timer) return;
    timer->stop();
    timer->deleteLater();  // it may be the timer whose handler is running
}

bool WindowImplBase::PopupMenu(const QString& skin, const QPoint& globalPos) {
    QMenu* menu = BuildMenu(skin, this, [this](const MenuCommand& c) { OnMenuCommand(c); });
    if (!menu) return false;
    // The menu deletes itself when closed. popup does not block, so the chosen command reaches
    // OnMenuCommand later.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return true;
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    // Only clicks from a known sender count. Other names, "menubtn" among them, are left to
    // subclasses that override Notify.
    if (msg.type != QLatin1String("click") || !msg.sender) return;
    const QString name = msg.sender->GetName();
    if (name == QLatin1String("closebtn"))
        Close(0);
    else if (name == QLatin1String("minbtn"))
        showMinimized();
    else if (name == QLatin1String("maxbtn"))
        showMaximized();
    else if (name == QLatin1String("restorebtn"))
        showNormal();
}

CControlUI* WindowImplBase::CreateControl(const QString& className) {
    // No custom control classes are offered here: every name gets null.
    Q_UNUSED(className);
    return nullptr;
}

void WindowImplBase::UpdateCaptionButtons() {
    const bool maximized = isMaximized();
    if (CControlUI* max = FindControl(QStringLiteral("maxbtn"))) max->SetVisible(!maximized);
    if (CControlUI* restore = FindControl(QStringLiteral("restorebtn")))
        restore->SetVisible(maximized);
}

bool WindowImplBase::InCaption(const QPoint& pos) const {
    // The left, right and top margins are insets from the window's edges, but the bottom value
    // marks where the caption ends, measured from the top. With margins (0, 0, 0, 32) at an
    // unchanged scale, a point is in the caption when 0 <= y < 32, across the whole width.
    const QMargins c = pm_.GetWindowInfo().caption;
    return pos.x() >= pm_.Scale(c.left()) && pos.x() < width() - pm_.Scale(c.right()) &&
           pos.y() >= pm_.Scale(c.top()) && pos.y() < pm_.Scale(c.bottom());
}

void WindowImplBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !InCaption(event->position().toPoint())) return;
    // The window manager moves the window where it can; elsewhere we follow the pointer.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // For the fallback drag, the offset between the pointer and the window's origin is kept so the
    // window follows without jumping.
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void WindowImplBase::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void WindowImplBase::mouseReleaseEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    dragging_ = false;
}

void WindowImplBase::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !InCaption(event->position().toPoint())) return;
    // Only windows that offer maximising toggle it from the caption.
    if (!FindControl(QStringLiteral("maxbtn"))) return;
    isMaximized() ? showNormal() : showMaximized();
}

void WindowImplBase::changeEvent(QEvent* event) {
    // Any state change, including ones made by the window manager or a caption double-click, keeps
    // the maximise and restore buttons in step.
    if (event->type() == QEvent::WindowStateChange) UpdateCaptionButtons();
    QWidget::changeEvent(event);
}

void WindowImplBase::showEvent(QShowEvent* event) {
    // windowHandle exists only once the widget has a native window, so the screen hook is made on
    // the first show, and only once.
    if (!screenHooked_ && windowHandle()) {
        screenHooked_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { OnScreenChanged(); });
    }
    QWidget::showEvent(event);
}

}  // namespace tavro
