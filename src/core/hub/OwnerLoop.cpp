// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hub/OwnerLoop.h"

#include <algorithm>

namespace tavro {

// The task is queued under the lock, and wake_ is set only after the lock is released, so that a
// loop blocked in Run wakes and checks the queue again.
void OwnerLoop::Post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.Set();
}

void OwnerLoop::PostAfter(int delayMs, Task task) {
    {
        std::lock_guard lock(mutex_);
        // A negative delay is clamped to 0, which makes the task due at once. Timers with equal
        // due times run in the order they were posted, because a multimap keeps equal keys in
        // insertion order.
        timers_.emplace(Clock::now() + std::chrono::milliseconds(std::max(delayMs, 0)),
                        std::move(task));
    }
    wake_.Set();
}

// The next task to run now, if any; `next` is when the first timer falls due.
bool OwnerLoop::TakeDue(Task& task, Clock::time_point& next) {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // A due timer is taken before any posted task. `next` is written only on the path that returns
    // false.
    if (!timers_.empty() && timers_.begin()->first <= now) {
        task = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        return true;
    }
    if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
        return true;
    }
    // Clock::time_point::max() stands for "no timer pending", and Run then waits without a time
    // limit.
    next = timers_.empty() ? Clock::time_point::max() : timers_.begin()->first;
    return false;
}

int OwnerLoop::RunPending() {
    int ran = 0;
    Task task;
    Clock::time_point next;
    // Each task runs outside the lock, so it may Post or PostAfter. A task posted by a running
    // task is also run before RunPending returns.
    while (TakeDue(task, next)) {
        task();
        ++ran;
    }
    return ran;
}

int OwnerLoop::Run(Event& stop, int timeoutMs) {
    const Clock::time_point end = timeoutMs < 0
                                      ? Clock::time_point::max()
                                      : Clock::now() + std::chrono::milliseconds(timeoutMs);
    int ran = 0;
    while (!stop.IsSet()) {
        Task task;
        Clock::time_point next;
        if (TakeDue(task, next)) {
            task();
            ++ran;
            continue;
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point until = std::min(next, end);
        // The loop leaves only once the overall end has passed. A timer that fell due after
        // TakeDue gives a zero wait instead, and the next pass takes it.
        if (until <= now && until == end) break;
        int waitMs = -1;
        if (until != Clock::time_point::max()) {
            // The remaining time is rounded up so the wait never ends before the timer is due; for
            // example, 2.3 ms left becomes 3. The clamp keeps the value non-negative and inside
            // int.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            waitMs = int(std::clamp<long long>(left, 0, 1 << 30));
        }
        Event::WaitAny({&stop, &wake_}, waitMs);
    }
    return ran;
}

}  // namespace tavro
