// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/macros/EvdevInput.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {

// One bit per key code from 0 to KEY_MAX, sized to hold the whole bitmap that EVIOCGBIT(EV_KEY)
// fills in.
constexpr size_t kKeyBytes = KEY_MAX / 8 + 1;

// Bit n lives in byte n / 8 at position n % 8, counted from the lowest bit. For example, bit 13 is
// bit 5 of byte 1.
bool TestBit(const unsigned char* bits, int bit) {
    return (bits[bit / 8] >> (bit % 8)) & 1;
}

// Returns full paths of the entries whose names start with "event". An unreadable folder gives an
// empty list. The sort is by string, so "event10" comes before "event2", but the order is the same
// on every call.
std::vector<std::string> EventNodes(const std::string& folder) {
    std::vector<std::string> nodes;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::strncmp(e->d_name, "event", 5) == 0) nodes.push_back(folder + "/" + e->d_name);
        ::closedir(dir);
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace

// The eventfd counter is only ever written, never read. If it cannot be created, abortFd_ stays
// negative, poll then ignores that slot, and Abort has no effect.
EvdevInput::EvdevInput() : abortFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EvdevInput::~EvdevInput() {
    // Close runs first so that grabbed keyboards are released before the object goes away.
    Close();
    if (abortFd_ >= 0) ::close(abortFd_);
}

// This only checks read permission. It does not look at what a device can report, so it may return
// true for a folder where Open would keep nothing.
bool EvdevInput::Available(const std::string& folder) {
    for (const std::string& node : EventNodes(folder))
        if (::access(node.c_str(), R_OK) == 0) return true;
    return false;
}

int EvdevInput::Open(bool grabKeyboards, const std::string& folder) {
    // Close comes first, so a second Open releases and replaces the earlier devices rather than
    // adding to them.
    Close();
    for (const std::string& node : EventNodes(folder)) {
        if (::access(node.c_str(), R_OK) != 0) continue;
        // Non-blocking, so ReadPending can drain a device until read reports EAGAIN.
        const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        unsigned char keys[kKeyBytes] = {};
        // A device that cannot report its key bitmap is skipped.
        if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) {
            ::close(fd);
            continue;
        }
        // A device counts as a keyboard only if it has both A and Space, and as a mouse if it has
        // a left button. A device may be both.
        const bool keyboard = TestBit(keys, KEY_A) && TestBit(keys, KEY_SPACE);
        const bool mouse = TestBit(keys, BTN_LEFT);
        if (!keyboard && !mouse) {
            ::close(fd);
            continue;
        }
        Device d{fd, false};
        // A keyboard with a pointer in it (some receivers) is not grabbed: the pointer must
        // keep working.
        if (grabKeyboards && keyboard && !mouse) d.grabbed = ::ioctl(fd, EVIOCGRAB, 1) == 0;
        // grabbed is true only when EVIOCGRAB succeeded. A device whose grab failed is still kept
        // and read, just not released later.
        DebugLogf("input events from %s%s", node.c_str(), d.grabbed ? " (grabbed)" : "");
        devices_.push_back(d);
    }
    // Returns 0 when nothing qualified. Wait then returns -1 at once.
    return int(devices_.size());
}

void EvdevInput::Close() {
    for (const Device& d : devices_) {
        // The grab is released explicitly before the descriptor is closed.
        if (d.grabbed) ::ioctl(d.fd, EVIOCGRAB, 0);
        ::close(d.fd);
    }
    devices_.clear();
}

// Same order as the devices, for a caller that polls them itself and hands each ready one to
// ReadPending.
std::vector<int> EvdevInput::Fds() const {
    std::vector<int> fds;
    for (const Device& d : devices_)
        fds.push_back(d.fd);
    return fds;
}

void EvdevInput::Abort() {
    const uint64_t one = 1;
    // The counter is never drained, so the abort slot stays readable. Every later Wait sees it and
    // returns 0 without reading.
    if (abortFd_ >= 0) (void)!::write(abortFd_, &one, sizeof one);
}

// An unknown descriptor is ignored. No ungrab ioctl is sent here.
void EvdevInput::Drop(int fd) {
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [fd](const Device& d) { return d.fd == fd; });
    if (it == devices_.end()) return;
    ::close(it->fd);  // a device that went away takes its grab with it
    devices_.erase(it);
}

// Reads in batches of up to 64 events until the device has nothing left (EAGAIN). EINTR retries
// the read.
void EvdevInput::ReadPending(int fd, std::vector<HookEvent>& out) {
    input_event events[64];
    for (;;) {
        const ssize_t n = ::read(fd, events, sizeof events);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // End of file, or any error other than EAGAIN, such as a device that was unplugged, drops
        // the device. After that, fd must not be used again.
        if (n <= 0) {
            Drop(fd);
            return;
        }
        // Only whole events are taken from the byte count.
        for (size_t i = 0; i < size_t(n) / sizeof(input_event); ++i) {
            const input_event& e = events[i];
            // Value 2 is the key's auto-repeat: the press it repeats was reported already.
            if (e.type != EV_KEY || e.value == 2) continue;
            // Value 1 is a press and 0 a release. Repeats were skipped above.
            const bool down = e.value == 1;
            HookEvent h;
            uint32_t mouseData = 0;
            // The button mapping is tried first, then the scan-code table. Codes with neither
            // mapping are dropped.
            if (const int message = MouseMessageOfLinuxButton(e.code, down, mouseData)) {
                h.mouse = true;
                h.message = message;
                h.mouseData = mouseData;
            } else if (ScanCodeOfLinuxKey(e.code, h.scan, h.extended)) {
                // 256 for a press and 257 for a release.
                h.message = down ? 256 : 257;
            } else {
                continue;
            }
            out.push_back(h);
        }
    }
}

// With no devices it returns -1 without polling.
int EvdevInput::Wait(int timeoutMs, std::vector<HookEvent>& out) {
    if (devices_.empty()) return -1;
    std::vector<pollfd> fds;
    // The abort descriptor sits in slot 0, which is why only fds[0] is checked for it.
    fds.push_back({abortFd_, POLLIN, 0});
    for (const Device& d : devices_)
        fds.push_back({d.fd, POLLIN, 0});
    const int r = ::poll(fds.data(), fds.size(), timeoutMs);
    // A time-out, a poll error or an abort all give 0. An abort wins even when devices also became
    // ready, and their data is left unread.
    if (r <= 0 || (fds[0].revents & POLLIN)) return 0;
    const size_t before = out.size();
    for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents) ReadPending(fds[i].fd, out);
    if (out.size() > before) return 1;
    // Nothing was appended. The result is -1 only if every device was dropped by now.
    return devices_.empty() ? -1 : 0;
}

}  // namespace tavro
