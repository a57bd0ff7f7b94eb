// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace tavro {

// A waitable event with manual or automatic reset, the primitive every worker thread of the
// program waits on. A thread can wait on one event or on the first of several; waits take a
// time-out in milliseconds, -1 meaning infinite. Each event has a lock of its own, so threads
// waiting on different events never contend.
class Event {
  public:
    explicit Event(bool manualReset = true, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) signalled within the time-out. An auto-reset event
    // is reset by the wait that sees it.
    bool Wait(int timeoutMs = -1);
    // Signalled right now, without consuming an auto-reset event.
    bool IsSet() const;

    // Waits for the first of several events. Returns the index of the event that ended the
    // wait (the lowest index when several are set), or -1 on time-out.
    static int WaitAny(std::initializer_list<Event*> events, int timeoutMs = -1);
    static int WaitAny(const std::vector<Event*>& events, int timeoutMs = -1);
    static int WaitAny(Event* const* events, size_t count, int timeoutMs);
    // The same, and ends as well when the file descriptor `fd` becomes readable: then it
    // returns events.size() (an event set at the same time wins). The file is not read.
    static int WaitAnyOrFile(std::initializer_list<Event*> events, int fd, int timeoutMs = -1);

  private:
    struct Waiter;
    bool TryConsume();
    void AddWaiter(const std::shared_ptr<Waiter>& waiter);
    void RemoveWaiter(const Waiter* waiter);

    const bool manualReset_;
    mutable std::mutex mutex_;  // signalled_, waiters_
    bool signalled_;
    // Shared with Set, which wakes them after letting go of mutex_: a woken thread then finds
    // neither lock taken, and a waiter that already left is still there to be told.
    std::vector<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace tavro
