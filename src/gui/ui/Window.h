// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QHash>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include "gui/ui/DialogBuilder.h"
#include "gui/ui/Menu.h"
#include "gui/ui/PaintManager.h"

class QEventLoop;
class QTimer;

namespace tavro {

// A frameless window built from a skin file, with its paint manager. The caption area of the
// skin moves the window; the caption buttons are found by name: "closebtn" closes (result 0),
// "minbtn" minimises, "maxbtn" maximises, "restorebtn" restores (the last two are shown in
// turn), "menubtn" does nothing here. A window registers itself as a receiver of its own
// notifications and sends "windowinit" once the event loop first runs after Create.
class WindowImplBase : public QWidget, public INotifyUI, public IDialogBuilderCallback {
  public:
    explicit WindowImplBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~WindowImplBase() override;

    virtual QString GetSkinFile() const = 0;
    virtual QString GetWindowClassName() const = 0;

    // Builds the controls, sizes the window and runs InitWindow. False when the skin could
    // not be built (BuildErrors() and the diagnostics say why).
    bool Create();
    const QStringList& BuildErrors() const { return buildErrors_; }
    CPaintManagerUI& PaintManager() { return pm_; }
    CControlUI* FindControl(const QString& name) const { return pm_.FindControl(name); }
    template <class T>
    T* FindControl(const QString& name) const {
        return pm_.FindControl<T>(name);
    }

    // Runs the window modally and returns the result given to Close.
    int ShowModal();
    void ShowWindow(bool show = true);
    void Close(int result = 0);
    // Centres over the parent window, or on the screen without one.
    void CenterWindow();
    // Scales the window and its controls; another value than the accepted ones uses 96 and
    // returns false.
    bool SetDPI(int dpi);

    // Timers of the window itself: OnTimer(id) every `ms` until KillTimer.
    void SetTimer(int id, int ms);
    void KillTimer(int id);
    bool IsTimerRunning(int id) const { return timers_.contains(id); }

    // Opens a menu built from a menu skin file at a screen position; the chosen item goes to
    // OnMenuCommand.
    bool PopupMenu(const QString& skin, const QPoint& globalPos);

    void Notify(TNotifyUI& msg) override;
    CControlUI* CreateControl(const QString& className) override;

  protected:
    // After the controls are built and before "windowinit".
    virtual void InitWindow() {}
    virtual void OnTimer(int id) { Q_UNUSED(id); }
    virtual void OnMenuCommand(const MenuCommand& command) { Q_UNUSED(command); }
    // The screen (and so its pixel density) of the window changed; Qt has rescaled already.
    virtual void OnScreenChanged() {}
    // Shows "maxbtn" or "restorebtn" for the window's state.
    void UpdateCaptionButtons();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    CPaintManagerUI pm_;

  private:
    bool InCaption(const QPoint& pos) const;
    void ApplyWindowSize();

    QStringList buildErrors_;
    QEventLoop* loop_ = nullptr;
    int result_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
    QHash<int, QTimer*> timers_;
    bool screenHooked_ = false;
};

}  // namespace tavro
