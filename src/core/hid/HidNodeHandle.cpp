// SPDX-License-Identifier: GPL-2.0-or-later
// The I/O of an open HID node collection, shared by the hidraw and the virtual backend.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/hid/HidBackend.h"

namespace tavro {

namespace {

using Clock = std::chrono::steady_clock;

class NodeHandle final : public HidHandle {
  public:
    NodeHandle(int fd, HidInterfaceInfo info, bool canRead, bool canWrite)
        : fd_(fd), info_(std::move(info)), canRead_(canRead), canWrite_(canWrite) {
        abortFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        struct stat st {};
        isSocket_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISSOCK(st.st_mode);
    }

    ~NodeHandle() override {
        if (fd_ >= 0) ::close(fd_);
        if (abortFd_ >= 0) ::close(abortFd_);
    }

    const HidInterfaceInfo& Info() const override { return info_; }

    int Read(uint8_t* buffer, size_t length, int timeoutMs) override {
        if (!canRead_ || fd_ < 0 || abortFd_ < 0 || !buffer || length == 0) return kHidIoFailed;
        const auto deadline = Deadline(timeoutMs);
        // One report at most kHidMaxReportBytes of data plus its ID; a longer one is cut.
        std::array<uint8_t, kHidMaxReportBytes + 1> report;
        for (;;) {
            const int ready = Wait(POLLIN, timeoutMs, deadline);
            if (ready <= 0) return ready;
            const ssize_t n = ::read(fd_, report.data(), report.size());
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return kHidIoFailed;
            }
            if (n == 0) return kHidIoFailed;  // the other end is gone
            if (info_.numbered) {
                // Every open collection of a node sees every report: keep only our own.
                if (!info_.collection.HasReport(HidReportType::Input, report[0])) continue;
                const size_t count = std::min(length, size_t(n));
                std::memcpy(buffer, report.data(), count);
                return static_cast<int>(count);
            }
            buffer[0] = 0;  // unnumbered: the rest of the program expects an ID byte
            const size_t count = std::min(length - 1, size_t(n));
            std::memcpy(buffer + 1, report.data(), count);
            return static_cast<int>(count + 1);
        }
    }

    int Write(const uint8_t* buffer, size_t length, int timeoutMs) override {
        if (!canWrite_ || fd_ < 0 || abortFd_ < 0 || !buffer || length == 0) return kHidIoFailed;
        const auto deadline = Deadline(timeoutMs);
        for (;;) {
            const int ready = Wait(POLLOUT, timeoutMs, deadline);
            if (ready <= 0) return ready;
            // A socket standing in for a node must not raise SIGPIPE when its device is gone.
            const ssize_t n = isSocket_ ? ::send(fd_, buffer, length, MSG_NOSIGNAL | MSG_DONTWAIT)
                                        : ::write(fd_, buffer, length);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return kHidIoFailed;
            }
            return static_cast<int>(n);
        }
    }

    void Abort() override {
        aborted_.store(true);
        const uint64_t one = 1;
        if (abortFd_ >= 0) {
            [[maybe_unused]] ssize_t ignored = ::write(abortFd_, &one, sizeof one);
        }
    }

  private:
    static Clock::time_point Deadline(int timeoutMs) {
        return Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    }

    // Waits until the node is ready for `events`: 1 ready, or a kHidIo code.
    int Wait(short events, int timeoutMs, Clock::time_point deadline) {
        for (;;) {
            if (aborted_.load()) return kHidIoAborted;
            int wait = -1;
            if (timeoutMs >= 0) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
                wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            }
            pollfd fds[2] = {{fd_, events, 0}, {abortFd_, POLLIN, 0}};
            const int n = ::poll(fds, 2, wait);
            if (n < 0) {
                if (errno == EINTR) continue;
                return kHidIoFailed;
            }
            if (fds[1].revents) return kHidIoAborted;
            if (n == 0) return kHidIoTimeout;
            const short r = fds[0].revents;
            // Queued input is still delivered after a hang-up; an unplugged node fails at once.
            if (events == POLLIN && (r & POLLIN)) return 1;
            if (r & (POLLERR | POLLHUP | POLLNVAL)) return kHidIoFailed;
            if (r & events) return 1;
        }
    }

    int fd_;
    int abortFd_ = -1;
    HidInterfaceInfo info_;
    bool canRead_;
    bool canWrite_;
    bool isSocket_ = false;
    std::atomic<bool> aborted_{false};
};

}  // namespace

std::unique_ptr<HidHandle> MakeNodeHandle(int fd, HidInterfaceInfo info, bool canRead,
                                          bool canWrite) {
    return std::make_unique<NodeHandle>(fd, std::move(info), canRead, canWrite);
}

}  // namespace tavro
