// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace tavro {

// The program runs once per user: the first start holds a lock on a file in the runtime
// folder for as long as it runs. The lock goes with the process, also when it crashes.
class SingleInstance {
  public:
    explicit SingleInstance(const std::string& lockPath = DefaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the lock, or when no lock file could be made at all (then
    // this start counts as the first, rather than as a second start of nothing).
    bool IsFirst() const { return first_; }
    static std::string DefaultLockPath();  // $XDG_RUNTIME_DIR/tavro-qlx40.lock

  private:
    int fd_ = -1;
    bool first_ = true;
};

// A second start: tells the running program (the product message, lParam 1) so that it comes
// to the front. Waits up to `waitMs` for a first start that is still setting up its port.
bool NotifyFirstInstance(int waitMs);

}  // namespace tavro
