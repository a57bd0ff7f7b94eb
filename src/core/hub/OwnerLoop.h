// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "core/platform/Event.h"

namespace tavro {

// A small task loop for a program without a GUI toolkit: the thread that runs it owns the
// devices, as a GUI's UI thread does. Other threads post tasks to it (device hub arrivals,
// listener reports) and may ask for them to run later (timers).
class OwnerLoop {
  public:
    using Task = std::function<void()>;

    // Any thread.
    void Post(Task task);
    void PostAfter(int delayMs, Task task);

    // Runs tasks on the calling thread, in the order posted (timers when due), until `stop` is
    // set or `timeoutMs` has passed (-1: no limit). Returns the number of tasks run.
    int Run(Event& stop, int timeoutMs = -1);
    // Runs the tasks that are due now and returns.
    int RunPending();

  private:
    using Clock = std::chrono::steady_clock;
    bool TakeDue(Task& task, Clock::time_point& next);

    std::mutex mutex_;
    std::deque<Task> tasks_;
    std::multimap<Clock::time_point, Task> timers_;
    Event wake_{false, false};
};

}  // namespace tavro
