// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/macros/InputHook.h"

class QWidget;

namespace tavro {

// The program's input hook: while it is installed, every key press and release (and, while a
// macro is recorded, every mouse button) goes to the sink as a HookEvent, and keys reach no
// other program. One mode at a time: installing replaces the previous installation.
// Destroying the hook removes it.
class CDeviceHook {
  public:
    using Sink = std::function<void(int mode, const HookEvent& event)>;
    virtual ~CDeviceHook() = default;
    // False when the input could not be taken (the previous installation is gone then).
    virtual bool InstallHooks(int mode) = 0;
    // False when nothing was installed.
    virtual bool RemoveHooks() = 0;
    int Mode() const { return mode_; }
    bool IsInstalled() const { return mode_ != kHookOff; }
    void SetSink(Sink sink) { sink_ = std::move(sink); }

  protected:
    void Deliver(const HookEvent& event) {
        if (sink_ && mode_ != kHookOff) sink_(mode_, event);
    }
    int mode_ = kHookOff;
    Sink sink_;
};

// The hook a session can have: on X11 the window grabs keyboard and pointer; elsewhere the
// input devices are read where the user may (EvdevInput). Null when neither can run.
std::unique_ptr<CDeviceHook> CreateInputHook(QWidget& window);

// Drives the tests: installing always works, and Inject delivers an event as a hook would.
class TestInputHook : public CDeviceHook {
  public:
    ~TestInputHook() override {
        if (onGone) onGone(mode_);
    }
    bool InstallHooks(int mode) override {
        mode_ = mode;
        ++installs;
        return true;
    }
    bool RemoveHooks() override {
        const bool was = mode_ != kHookOff;
        mode_ = kHookOff;
        return was;
    }
    void Inject(const HookEvent& event) { Deliver(event); }
    int installs = 0;
    std::function<void(int mode)> onGone;  // told the mode it had when it went
};

}  // namespace tavro
