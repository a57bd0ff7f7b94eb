// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavro {

class Event;

// Milliseconds since an arbitrary start, advancing in steps of 15.625 ms (64 Hz): the tick the
// light effects' speeds were tuned for. Wraps like a 32-bit counter.
uint32_t TickCount();
// Milliseconds until TickCount() next changes (1..16).
int MsUntilNextTick();
// Waits until the tick count changes or the stop event is set; true when stopped.
bool WaitForNextTick(Event& stop);

void SleepMs(int ms);

// An identifier made from the local time, "%d_%02d_%02d_%02d_%02d_%02d_%03d" (year, month, day,
// hour, minute, second, millisecond). Two calls never return the same identifier within one
// process; when `taken` is given, identifiers it reports as taken (a file of that name already
// exists, say) are skipped by moving on one millisecond.
std::string MakeTimestampId(const std::function<bool(const std::string&)>& taken = {});

}  // namespace tavro
