// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/Time.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "core/platform/Event.h"

namespace tavro {

namespace {
using Clock = std::chrono::steady_clock;

constexpr int64_t kTickUs = 15625;  // 1/64 s

int64_t ElapsedUs() {
    // The start is fixed on the first call, so times count from the first use in the process.
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}
}  // namespace

uint32_t TickCount() {
    const uint64_t ticks = static_cast<uint64_t>(ElapsedUs() / kTickUs);
    // Whole ticks are converted to milliseconds and truncated: 100000 us is 6 ticks, and 6*1000/64
    // = 93 ms. The 32-bit cast gives the wrap.
    return static_cast<uint32_t>(ticks * 1000 / 64);
}

int MsUntilNextTick() {
    const int64_t us = ElapsedUs();
    const int64_t tickUs = kTickUs;
    int64_t remaining = tickUs - (us % tickUs);
    // Rounded up: at 10000 us into a tick, 5625 us remain, which gives 6 ms.
    int ms = static_cast<int>((remaining + 999) / 1000);
    return ms < 1 ? 1 : ms;
}

bool WaitForNextTick(Event& stop) {
    const uint32_t now = TickCount();
    // The tick is checked again because a wait can end just before it turns; a true wait result
    // means the stop event ended the wait.
    while (TickCount() == now) {
        if (stop.Wait(MsUntilNextTick())) return true;
    }
    return false;
}

void SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string MakeTimestampId(const std::function<bool(const std::string&)>& taken) {
    static std::mutex mutex;
    static int64_t lastMs = 0;
    std::lock_guard lock(mutex);

    auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    // A clock that has not moved, or that went back, still gives one millisecond past the last
    // identifier.
    int64_t ms = nowMs > lastMs ? nowMs : lastMs + 1;
    for (;;) {
        std::time_t seconds = static_cast<std::time_t>(ms / 1000);
        std::tm local{};
        localtime_r(&seconds, &local);
        char text[64];
        std::snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<int>(ms % 1000));
        // Without `taken` the first candidate is used; lastMs remembers the returned one for the
        // next call.
        if (!taken || !taken(text)) {
            lastMs = ms;
            return text;
        }
        ++ms;
    }
}

}  // namespace tavro
