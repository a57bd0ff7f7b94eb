// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/lighting/LightState.h"
#include "core/lighting/LightStepper.h"
#include "core/platform/WorkerThread.h"

namespace tavro {

// What the light threads write when they end.
inline constexpr const char* kKeyboardLightThreadExit = "KB灯光线程设定退出";
inline constexpr const char* kMouseLightThreadExit = "MS灯光线程设定退出";  // mouse and pad

// A device's light thread: runs its stepper once per tick of TickCount() (about 64 times a
// second) instead of waking every millisecond while frames are streamed to the device; while
// only a picture uses the colours it wakes when the picture asks for a frame and catches up
// with the ticks since the last one; while nobody does it sleeps until the state's
// demandChanged is set (`wanted` says which). While the device cannot be reached it checks
// again every 100 ms; while the cross-device synchronisation drives its colours (LightSynced) it
// skips the stepper. Start and Stop are called on the UI thread.
class LightThread {
  public:
    // `reachable` (may be empty: always reachable) is asked on the light thread at every pass,
    // typically whether the device's command channel is open; `wanted` (may be empty: every
    // tick) before every pass and after every demandChanged. `exitText` is logged when the
    // thread ends.
    LightThread(std::string name, LightState& state, LightStepper& stepper,
                std::function<bool()> reachable, std::string exitText,
                std::function<LightDemand()> wanted = {});
    ~LightThread();  // stops the thread
    LightThread(const LightThread&) = delete;
    LightThread& operator=(const LightThread&) = delete;

    // Starts the thread, stopping a running one first. The thread holds `keepAlive` (the owner
    // of the state and the stepper, may be null) while it runs.
    void Start(std::shared_ptr<const void> keepAlive);
    // Signals the thread and waits up to timeoutMs; true when it ended in time.
    bool Stop(int timeoutMs = 1000);
    bool Running() const { return worker_.Running(); }

  private:
    void Run(Event& stop);

    LightState& state_;
    LightStepper& stepper_;
    std::function<bool()> reachable_;
    std::function<LightDemand()> wanted_;
    std::string exitText_;
    WorkerThread worker_;
};

}  // namespace tavro
