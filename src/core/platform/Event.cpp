// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tavro {

// One waiting thread. It is registered with every event it waits on; a Set wakes it, and it
// then looks at its events again. Lock order: an event's lock, then a waiter's; a waiter never
// takes an event's lock while it holds its own.
struct Event::Waiter {
    ~Waiter() {
        if (fd >= 0) ::close(fd);
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    int fd = -1;  // an eventfd a Set writes to, when the wait polls a file as well
};

Event::Event(bool manualReset, bool initiallySet)
    : manualReset_(manualReset), signalled_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
        if (waiters_.empty()) return;
        waiters = waiters_;
    }
    // Told with no lock held, so that the woken thread does not wake only to wait for one.
    for (const std::shared_ptr<Waiter>& w : waiters) {
        {
            std::lock_guard waiterLock(w->mutex);
            w->woken = true;
        }
        w->cv.notify_one();
        if (w->fd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(w->fd, &one, sizeof one);
        }
    }
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool Event::TryConsume() {
    std::lock_guard lock(mutex_);
    if (!signalled_) return false;
    if (!manualReset_) signalled_ = false;
    return true;
}

void Event::AddWaiter(const std::shared_ptr<Waiter>& waiter) {
    std::lock_guard lock(mutex_);
    waiters_.push_back(waiter);
}

void Event::RemoveWaiter(const Waiter* waiter) {
    std::lock_guard lock(mutex_);
    waiters_.erase(std::remove_if(waiters_.begin(), waiters_.end(),
                                  [waiter](const auto& w) { return w.get() == waiter; }),
                   waiters_.end());
}

bool Event::Wait(int timeoutMs) {
    Event* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

int Event::WaitAny(std::initializer_list<Event*> events, int timeoutMs) {
    return WaitAny(events.begin(), events.size(), timeoutMs);
}

int Event::WaitAny(const std::vector<Event*>& events, int timeoutMs) {
    return WaitAny(events.data(), events.size(), timeoutMs);
}

// Waits do not allocate once each event's waiter list has grown to its usual size, so a thread
// can wait every tick without touching the heap.
int Event::WaitAny(Event* const* events, size_t count, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // The lowest index wins when several are set; only the one returned is consumed.
    auto consumeFirst = [&]() -> int {
        for (size_t i = 0; i < count; ++i) {
            if (events[i]->TryConsume()) return static_cast<int>(i);
        }
        return -1;
    };

    int index = consumeFirst();
    if (index >= 0 || timeoutMs == 0) return index;

    // Registered before looking again, so that a Set in between wakes this wait.
    const auto waiter = std::make_shared<Waiter>();
    for (size_t i = 0; i < count; ++i)
        events[i]->AddWaiter(waiter);
    while ((index = consumeFirst()) < 0) {
        std::unique_lock lock(waiter->mutex);
        const auto woken = [&] { return waiter->woken; };
        if (timeoutMs < 0) {
            waiter->cv.wait(lock, woken);
        } else if (!waiter->cv.wait_until(lock, deadline, woken)) {
            lock.unlock();
            index = consumeFirst();
            break;
        }
        waiter->woken = false;
    }
    for (size_t i = 0; i < count; ++i)
        events[i]->RemoveWaiter(waiter.get());
    return index;
}

int Event::WaitAnyOrFile(std::initializer_list<Event*> events, int fd, int timeoutMs) {
    const size_t count = events.size();
    Event* const* list = events.begin();
    auto consumeFirst = [&]() -> int {
        for (size_t i = 0; i < count; ++i) {
            if (list[i]->TryConsume()) return static_cast<int>(i);
        }
        return -1;
    };
    int index = consumeFirst();
    if (index >= 0) return index;

    const auto waiter = std::make_shared<Waiter>();
    waiter->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (waiter->fd < 0) return WaitAny(events, timeoutMs);  // no file then: the events alone
    for (Event* e : events)
        e->AddWaiter(waiter);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while ((index = consumeFirst()) < 0) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd files[2] = {{fd, POLLIN, 0}, {waiter->fd, POLLIN, 0}};
        const int ready = ::poll(files, 2, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {  // time-out, or a poll that cannot work: give the events a last look
            index = consumeFirst();
            break;
        }
        if (files[0].revents != 0) {
            index = consumeFirst();
            if (index < 0) index = static_cast<int>(count);
            break;
        }
        uint64_t sets;
        [[maybe_unused]] const ssize_t n = ::read(waiter->fd, &sets, sizeof sets);
    }
    for (Event* e : events)
        e->RemoveWaiter(waiter.get());
    return index;
}

}  // namespace tavro
