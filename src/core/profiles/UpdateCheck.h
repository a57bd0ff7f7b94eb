// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

// When the user last looked at the updates: "updatetime.config" in the user's data folder,
// "updatelasttime"."value", a date as year-month-day.

namespace tavro {

inline constexpr const char* kUpdateTimeFile = "updatetime.config";

// The stored date. The first time, or when the file holds no usable date, `today` is stored and
// returned; a file that is not a JSON document is kept aside first, never written over.
std::string LastUpdateCheck(const std::string& path, const std::string& today);
// Today's local date as the file keeps it: "2026-3-7".
std::string TodayText();

}  // namespace tavro
