// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/macros/InputHook.h"

namespace tavro {

// Key and mouse button events read from the input devices (/dev/input/event*), for sessions
// where the program cannot grab the display's input (Wayland) and for recording from a
// terminal. Only devices the user may read are opened; keyboards can be grabbed so that their
// keys reach no other program meanwhile (pointing devices never are, so that the pointer keeps
// working). Not thread-safe except for Abort.
class EvdevInput {
  public:
    EvdevInput();
    ~EvdevInput();
    EvdevInput(const EvdevInput&) = delete;
    EvdevInput& operator=(const EvdevInput&) = delete;

    // Opens every readable event device of `folder` that has keys or mouse buttons. Returns the
    // number opened.
    int Open(bool grabKeyboards, const std::string& folder = "/dev/input");
    void Close();
    bool IsOpen() const { return !devices_.empty(); }
    // Whether any event device of the folder can be read by this user.
    static bool Available(const std::string& folder = "/dev/input");

    // Waits up to timeoutMs (-1: no limit) for events and appends them: 1 when some arrived,
    // 0 on time-out or after Abort, -1 when no device is left. Lock keys (IsLockKey) are
    // reported like any other key.
    int Wait(int timeoutMs, std::vector<HookEvent>& out);
    // Reads what one device has pending without waiting (for an event loop that watches Fds).
    void ReadPending(int fd, std::vector<HookEvent>& out);
    std::vector<int> Fds() const;
    // Ends a Wait of another thread, and every later one, at once.
    void Abort();

  private:
    struct Device {
        int fd = -1;
        bool grabbed = false;
    };
    void Drop(int fd);

    std::vector<Device> devices_;
    int abortFd_ = -1;
};

}  // namespace tavro
