// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/Event.h"

#include <algorithm>
#include <chrono>

namespace tavro {

namespace {
// Events are set and waited on rarely (stop requests, hand-offs), so one lock for all of them
// keeps waiting on several events simple and free of lock-order problems.
std::mutex& EventMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

struct Event::Waiter {
    std::condition_variable cv;
};

Event::Event(bool manualReset, bool initiallySet)
    : manualReset_(manualReset), signalled_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lock(EventMutex());
    signalled_ = true;
    for (Waiter* w : waiters_) w->cv.notify_all();
}

void Event::Reset() {
    std::lock_guard lock(EventMutex());
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(EventMutex());
    return signalled_;
}

bool Event::TryConsumeLocked() {
    if (!signalled_) return false;
    if (!manualReset_) signalled_ = false;
    return true;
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

// Waits do not allocate once each event's waiter list has grown to its usual size, so the
// light threads can wait every tick without touching the heap.
int Event::WaitAny(Event* const* events, size_t count, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);

    std::unique_lock lock(EventMutex());
    auto consumeFirst = [&]() -> int {
        for (size_t i = 0; i < count; ++i) {
            if (events[i]->TryConsumeLocked()) return static_cast<int>(i);
        }
        return -1;
    };

    int index = consumeFirst();
    if (index >= 0 || timeoutMs == 0) return index;

    Waiter waiter;
    for (size_t i = 0; i < count; ++i) events[i]->waiters_.push_back(&waiter);
    while ((index = consumeFirst()) < 0) {
        if (timeoutMs < 0) {
            waiter.cv.wait(lock);
        } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            index = consumeFirst();
            break;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        auto& w = events[i]->waiters_;
        w.erase(std::remove(w.begin(), w.end(), &waiter), w.end());
    }
    return index;
}

}  // namespace tavro
