// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/VirtualHidBackend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "core/hid/HidPath.h"

namespace tavro {

// A null node is ignored. Watchers are notified after the node lock is released.
void VirtualHidBackend::AddNode(std::shared_ptr<VirtualHidNode> node) {
    if (!node) return;
    {
        std::lock_guard lock(mutex_);
        nodes_.push_back(std::move(node));
    }
    Changed();
}

// Matches by pointer, and watchers are notified even when nothing was removed.
void VirtualHidBackend::RemoveNode(const VirtualHidNode* node) {
    {
        std::lock_guard lock(mutex_);
        nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                                    [&](const auto& n) { return n.get() == node; }),
                     nodes_.end());
    }
    Changed();
}

// Adds 1 to each watcher's eventfd counter. The counter sums pending writes, so several changes
// before a read wake the watcher once.
void VirtualHidBackend::Changed() {
    std::lock_guard lock(watchers_->mutex);
    for (int fd : watchers_->fds) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
}

namespace {

class VirtualWatch : public HidChangeWatch {
  public:
    template <class Watchers>
    VirtualWatch(std::shared_ptr<Watchers> watchers, int fd)
        : fd_(fd), unregister_([watchers, fd] {
              std::lock_guard lock(watchers->mutex);
              std::erase(watchers->fds, fd);
          }) {}
    ~VirtualWatch() override {
        unregister_();
        ::close(fd_);
    }
    int Fd() const override { return fd_; }
    bool TakeChanges() override {
        uint64_t count = 0;
        // Reading resets the counter. With nothing pending the non-blocking read fails, giving
        // false.
        return ::read(fd_, &count, sizeof count) == sizeof count && count > 0;
    }

  private:
    int fd_;
    std::function<void()> unregister_;
};

}  // namespace

std::unique_ptr<HidChangeWatch> VirtualHidBackend::Watch() {
    // The eventfd is non-blocking and registered before the watch object takes charge of
    // unregistering and closing it.
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    {
        std::lock_guard lock(watchers_->mutex);
        watchers_->fds.push_back(fd);
    }
    return std::make_unique<VirtualWatch>(watchers_, fd);
}

bool VirtualHidBackend::Owns(std::string_view path) const {
    return path.rfind("vhid/", 0) == 0;
}

// One counter shared by every backend, so names such as "vhid/0", "vhid/1" are not repeated within
// the process.
std::string VirtualHidBackend::MakeNodeName() {
    static std::atomic<unsigned> next{0};
    return "vhid/" + std::to_string(next++);
}

// Copied under the lock and described outside it, for the reason given in Lookup.
bool VirtualHidBackend::ListNodes(std::vector<HidNode>& nodes) {
    std::vector<std::shared_ptr<VirtualHidNode>> present;
    {
        std::lock_guard lock(mutex_);
        present = nodes_;
    }
    nodes.clear();
    for (const auto& node : present)
        nodes.push_back(node->Describe());
    return true;
}

std::shared_ptr<VirtualHidNode> VirtualHidBackend::Lookup(const std::string& name) {
    std::vector<std::shared_ptr<VirtualHidNode>> present;
    {
        std::lock_guard lock(mutex_);
        present = nodes_;
    }
    // Described outside the lock: a device may remove its nodes while holding its own lock.
    for (const auto& node : present) {
        // The first node whose current description has this name wins.
        if (node->Describe().name == name) return node;
    }
    return nullptr;
}

bool VirtualHidBackend::FindNode(const std::string& name, HidNode& node) {
    auto found = Lookup(name);
    if (!found) return false;
    node = found->Describe();
    return true;
}

int VirtualHidBackend::OpenNode(const HidNode& node, bool wantRead, bool wantWrite) {
    auto found = Lookup(node.name);
    // -1 when no node has that name; otherwise the node's own Connect opens it.
    return found ? found->Connect(wantRead, wantWrite) : -1;
}

}  // namespace tavro
