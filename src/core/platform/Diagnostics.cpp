// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tavro {

namespace {

struct Sink {
    std::mutex mutex;
    bool loaded = false;
    bool enabled = false;
    FILE* file = nullptr;  // stderr or an opened log file

    // The caller holds the mutex. Any file opened earlier is closed first, then the settings are
    // rebuilt. An unset, empty or "0" value leaves output off, and a file that fails to open also
    // leaves it off.
    void LoadLocked() {
        if (file && file != stderr) std::fclose(file);
        file = nullptr;
        enabled = false;
        loaded = true;
        const char* value = std::getenv("TAVRO_DEBUG");
        if (!value || !*value || std::string_view(value) == "0") return;
        std::string_view v(value);
        if (v.find('/') != std::string_view::npos) {
            file = std::fopen(value, "a");
        } else {
            file = stderr;
        }
        enabled = file != nullptr;
    }
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

}  // namespace

bool DebugEnabled() {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    if (!s.loaded) s.LoadLocked();
    return s.enabled;
}

void EnableDebugOutput() {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    if (!s.loaded) s.LoadLocked();
    // An explicit TAVRO_DEBUG choice, a file included, wins over this call.
    if (s.enabled) return;  // TAVRO_DEBUG chose already
    s.file = stderr;
    s.enabled = true;
}

void ReloadDebugSettings() {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    s.LoadLocked();
}

void DebugLog(std::string_view text) {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    if (!s.loaded) s.LoadLocked();
    if (!s.enabled) return;
    std::fwrite(text.data(), 1, text.size(), s.file);
    // Each entry is flushed and ends with a newline, so lines from different writers do not run
    // together.
    if (text.empty() || text.back() != '\n') std::fputc('\n', s.file);
    std::fflush(s.file);
}

void DebugLogf(const char* format, ...) {
    if (!DebugEnabled()) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length it needs. Anything of 1024 characters or more is formatted
    // again into a string one byte longer for the terminator, after restarting args because the
    // first pass consumed them. For example, n=1500 gives a 1501-byte string that is cut back to
    // 1500.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        DebugLog(std::string_view(buffer, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    DebugLog(big);
}

}  // namespace tavro
