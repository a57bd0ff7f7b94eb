// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/macros/InputHook.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "core/macros/EvdevInput.h"
#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {

int MouseMessage(Qt::MouseButton button, bool down, uint32_t& mouseData) {
    mouseData = 0;
    switch (button) {
        case Qt::LeftButton:
            return down ? 0x0201 : 0x0202;
        case Qt::RightButton:
            return down ? 0x0204 : 0x0205;
        case Qt::MiddleButton:
            return down ? 0x0207 : 0x0208;
        case Qt::BackButton:
            mouseData = 1u << 16;
            return down ? 0x020B : 0x020C;
        case Qt::ForwardButton:
            mouseData = 2u << 16;
            return down ? 0x020B : 0x020C;
        default:
            return 0;
    }
}

// X11: the program's window grabs the keyboard (and, while recording, the pointer), so every
// key and button comes to it and to no other program. The lock keys still toggle: the X
// server keeps their state. Clicks inside the program's own window still reach its controls,
// so that the stop button can end a recording.
class GrabHook : public QObject, public CDeviceHook {
  public:
    explicit GrabHook(QWidget& window) : window_(&window) {}
    ~GrabHook() override { RemoveHooks(); }

    bool InstallHooks(int mode) override {
        RemoveHooks();
        QWindow* w = window_ ? window_->windowHandle() : nullptr;
        if (!w || !w->isVisible() || !w->setKeyboardGrabEnabled(true)) {
            DebugLog("input hook: the keyboard could not be grabbed");
            return false;
        }
        if (IsRecordingMode(mode) && !w->setMouseGrabEnabled(true))
            DebugLog(
                "input hook: the pointer could not be grabbed; buttons outside the window "
                "are not recorded");
        mode_ = mode;
        qApp->installEventFilter(this);
        return true;
    }

    bool RemoveHooks() override {
        if (mode_ == kHookOff) return false;
        mode_ = kHookOff;
        qApp->removeEventFilter(this);
        if (QWindow* w = window_ ? window_->windowHandle() : nullptr) {
            w->setKeyboardGrabEnabled(false);
            w->setMouseGrabEnabled(false);
        }
        return true;
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Each input event once: where it enters the program, at its window.
        if (!object->isWindowType()) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->isAutoRepeat()) return true;
                HookEvent e;
                // An X key code is the Linux key code plus 8.
                if (ScanCodeOfLinuxKey(int(key->nativeScanCode()) - 8, e.scan, e.extended)) {
                    e.message = event->type() == QEvent::KeyPress ? 256 : 257;
                    Deliver(e);
                }
                return true;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease: {
                if (!IsRecordingMode(mode_)) return false;
                auto* mouse = static_cast<QMouseEvent*>(event);
                HookEvent e;
                e.mouse = true;
                e.message = MouseMessage(mouse->button(), event->type() == QEvent::MouseButtonPress,
                                         e.mouseData);
                const QPoint at = mouse->globalPosition().toPoint();
                e.x = at.x();
                e.y = at.y();
                if (e.message) Deliver(e);
                return false;
            }
            default:
                return false;
        }
    }

  private:
    QPointer<QWidget> window_;
};

// Elsewhere (Wayland): the input devices the user may read. Keyboards are grabbed; pointing
// devices are only listened to, so that the pointer still reaches the stop button.
class EvdevHook : public QObject, public CDeviceHook {
  public:
    ~EvdevHook() override { RemoveHooks(); }

    bool InstallHooks(int mode) override {
        RemoveHooks();
        if (input_.Open(true) == 0) {
            DebugLog("input hook: no input device can be read");
            return false;
        }
        mode_ = mode;
        for (int fd : input_.Fds()) {
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, fd] { Read(fd); });
            notifiers_.push_back(notifier);
        }
        return true;
    }

    bool RemoveHooks() override {
        if (mode_ == kHookOff) return false;
        mode_ = kHookOff;
        for (QSocketNotifier* n : notifiers_)
            delete n;
        notifiers_.clear();
        input_.Close();
        return true;
    }

  private:
    void Read(int fd) {
        std::vector<HookEvent> events;
        input_.ReadPending(fd, events);
        const std::vector<int> open = input_.Fds();
        if (std::find(open.begin(), open.end(), fd) == open.end()) {
            // The device went away.
            for (QSocketNotifier* n : notifiers_)
                if (n->socket() == fd) n->setEnabled(false);
        }
        for (HookEvent& e : events) {
            if (e.mouse) {
                if (!IsRecordingMode(mode_)) continue;
                const QPoint at = QCursor::pos();
                e.x = at.x();
                e.y = at.y();
            }
            Deliver(e);
            if (mode_ == kHookOff) return;  // a handler removed the hook
        }
    }

    EvdevInput input_;
    std::vector<QSocketNotifier*> notifiers_;
};

}  // namespace

std::unique_ptr<CDeviceHook> CreateInputHook(QWidget& window) {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<GrabHook>(window);
    if (EvdevInput::Available()) return std::make_unique<EvdevHook>();
    return nullptr;
}

}  // namespace tavro
