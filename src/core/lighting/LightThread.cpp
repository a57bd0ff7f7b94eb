// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/LightThread.h"

#include "core/platform/Diagnostics.h"
#include "core/platform/Time.h"

namespace tavro {

LightThread::LightThread(std::string name, LightState& state, LightStepper& stepper,
                         std::function<bool()> reachable, std::string exitText,
                         std::function<LightDemand()> wanted)
    : state_(state),
      stepper_(stepper),
      reachable_(std::move(reachable)),
      wanted_(std::move(wanted)),
      exitText_(std::move(exitText)),
      worker_(std::move(name)) {}

LightThread::~LightThread() {
    // Stops the worker, which runs Run on this object, before the object goes away.
    Stop();
}

void LightThread::Start(std::shared_ptr<const void> keepAlive) {
    // Ends any earlier worker first, so at most one runs Run.
    Stop();
    worker_.Start([this](Event& stop) { Run(stop); }, std::move(keepAlive));
}

bool LightThread::Stop(int timeoutMs) {
    if (!worker_.Running()) {
        worker_.Stop(0);  // joins a thread that has already ended
        return true;
    }
    const bool ended = worker_.Stop(timeoutMs);
    // The log text records whether the worker ended within the timeout.
    DebugLog(ended ? "线程退出：：对象处于激发状态\n" : "线程退出：：对象处于非激发状态，超时\n");
    return ended;
}

void LightThread::Run(Event& stop) {
    for (;;) {
        // With no demand callback the thread works on every tick.
        const LightDemand demand = wanted_ ? wanted_() : LightDemand::kEveryTick;
        if (demand == LightDemand::kNone) {
            // Nobody looks at the colours: no wake-up until that may have changed.
            if (Event::WaitAny({&stop, &state_.demandChanged}) == 0) break;
            continue;
        }
        if (demand == LightDemand::kOnRequest) {
            // WaitAny's result is the index of the event that woke it: 0 stop, 1 demandChanged, 2
            // frameWanted.
            const int woke = Event::WaitAny({&stop, &state_.demandChanged, &state_.frameWanted});
            if (woke == 0) break;
            // The demand may have changed, so it is asked for again before any work.
            if (woke == 1) continue;
        } else if (WaitForNextTick(stop)) {
            break;
        }
        if (reachable_ && !reachable_()) {
            // While the device is unreachable the thread retries every 100 ms; stop still ends it
            // early.
            if (stop.Wait(100)) break;
            continue;
        }
        if (state_.LightSynced.load()) continue;
        // On request, CatchUp replays the ticks missed since the last frame; on every tick, one
        // pass suffices.
        if (demand == LightDemand::kOnRequest)
            stepper_.CatchUp();
        else
            stepper_.Pass();
    }
    DebugLog(exitText_);
}

}  // namespace tavro
