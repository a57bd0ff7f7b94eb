// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

// Diagnostics sink. Silent unless TAVRO_DEBUG is set: "1" (or any value that is not a path)
// writes to stderr, a value containing '/' appends to that file. Diagnostics never change
// control flow.
bool DebugEnabled();
void DebugLog(std::string_view text);
void DebugLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Diagnostics to stderr from now on (a program's --verbose), unless TAVRO_DEBUG chose a file.
void EnableDebugOutput();

// Re-reads TAVRO_DEBUG; for tests that change the environment.
void ReloadDebugSettings();

}  // namespace tavro
