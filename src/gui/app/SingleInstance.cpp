// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/ipc/PortClient.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Event.h"
#include "core/platform/Folders.h"

namespace tavro {

std::string SingleInstance::DefaultLockPath() {
    const std::string dir = RuntimeDir();
    // With no runtime folder the path is empty. The `open` in the constructor then fails, and this
    // start counts as the first.
    return dir.empty() ? std::string() : dir + "tavro-qlx40.lock";
}

SingleInstance::SingleInstance(const std::string& lockPath) {
    // `O_CLOEXEC` keeps the descriptor, and so the lock, out of processes this one starts.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        DebugLogf("single-instance lock %s cannot be made: errno %d", lockPath.c_str(), errno);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Only `EWOULDBLOCK` means another process holds the lock; any other `flock` error leaves
        // this start counted as first.
        first_ = errno != EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool NotifyFirstInstance(int waitMs) {
    PortMessage m;
    m.name = kProductMessage;
    m.wParam = 0;
    m.lParam = 1;
    // The send is retried about every 50 ms until the deadline, so `waitMs` 1000 allows roughly 20
    // tries.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // `never` is only waited on, which makes it a pause between tries.
    Event never;
    std::string error;
    // The first start takes its lock before it opens its port: give it a moment.
    while (!SendToProgram(m, &error)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            DebugLogf("second start: %s", error.c_str());
            return false;
        }
        never.Wait(50);
    }
    return true;
}

}  // namespace tavro
