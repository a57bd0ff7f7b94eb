// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/HidBackend.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "core/hid/HidPath.h"
#include "core/hid/HidrawBackend.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Text.h"

namespace tavro {

namespace {

// Holds the process-wide backend and the mutex that serializes GetHidBackend and SetHidBackend.
struct BackendSlot {
    std::mutex mutex;
    std::shared_ptr<HidBackend> backend;
};

BackendSlot& TheBackendSlot() {
    // A function-local static, built once on first use with thread-safe initialization.
    static BackendSlot slot;
    return slot;
}

}  // namespace

// The result is empty when the descriptor is refused. The reason then goes only to the debug log,
// and Enumerate simply lists no paths for that node.
std::vector<HidInterfaceInfo> SplitNode(const HidNode& node) {
    std::vector<HidInterfaceInfo> interfaces;
    HidDescriptor descriptor;
    std::string error;
    if (!ParseReportDescriptor(node.descriptor, descriptor, &error)) {
        DebugLogf("HID node %s: report descriptor refused (%s)", node.name.c_str(), error.c_str());
        return interfaces;
    }
    // A node with one collection gets collectionNumber 0. With three collections, they are
    // numbered 1, 2 and 3, so each gets its own path.
    const bool several = descriptor.collections.size() > 1;
    for (size_t i = 0; i < descriptor.collections.size(); ++i) {
        HidInterfaceInfo info;
        info.collectionNumber = several ? static_cast<int>(i + 1) : 0;
        info.path = MakeHidPath(node.name, node.vendorId, node.productId, node.interfaceNumber,
                                info.collectionNumber);
        info.vendorId = node.vendorId;
        info.productId = node.productId;
        info.version = node.version;
        info.interfaceNumber = node.interfaceNumber;
        info.numbered = descriptor.numbered;
        // Moved out, which is fine because the parsed descriptor is not used after this loop.
        info.collection = std::move(descriptor.collections[i]);
        interfaces.push_back(std::move(info));
    }
    return interfaces;
}

std::shared_ptr<HidBackend> GetHidBackend() {
    BackendSlot& slot = TheBackendSlot();
    std::lock_guard lock(slot.mutex);
    // Created on first use, and again after SetHidBackend(nullptr) cleared the slot.
    if (!slot.backend) slot.backend = std::make_shared<HidrawBackend>();
    return slot.backend;
}

void SetHidBackend(std::shared_ptr<HidBackend> backend) {
    BackendSlot& slot = TheBackendSlot();
    std::lock_guard lock(slot.mutex);
    slot.backend = std::move(backend);
}

// Backends whose listing fails are skipped. The result is true when at least one backend
// succeeded, or when there are no backends at all. For example, with two backends where one fails,
// the result is the other's paths and true.
bool CompositeHidBackend::Enumerate(std::vector<std::string>& paths) {
    paths.clear();
    bool any = false;
    for (const auto& backend : backends_) {
        std::vector<std::string> part;
        if (!backend->Enumerate(part)) continue;
        any = true;
        paths.insert(paths.end(), part.begin(), part.end());
    }
    return any || backends_.empty();
}

std::unique_ptr<HidHandle> CompositeHidBackend::Open(const std::string& path, bool wantRead,
                                                     bool wantWrite) {
    for (const auto& backend : backends_) {
        // The first backend in order that owns the path decides. Its result is returned even when
        // null, with no fall-through to later backends.
        if (backend->Owns(path)) return backend->Open(path, wantRead, wantWrite);
    }
    return nullptr;
}

bool CompositeHidBackend::Owns(std::string_view path) const {
    for (const auto& backend : backends_) {
        if (backend->Owns(path)) return true;
    }
    return false;
}

namespace {

// The watches of several backends as one: an epoll descriptor over theirs.
class CompositeWatch : public HidChangeWatch {
  public:
    // epoll_create1 may fail and leave fd_ at -1. Valid() reports that.
    explicit CompositeWatch(std::vector<std::unique_ptr<HidChangeWatch>> parts)
        : parts_(std::move(parts)), fd_(::epoll_create1(EPOLL_CLOEXEC)) {}
    ~CompositeWatch() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // Must be called once after construction. It registers every part's descriptor for input, so
    // this descriptor becomes readable when any part's is. It is false when the epoll descriptor
    // could not be made or any registration failed.
    bool Valid() {
        if (fd_ < 0) return false;
        for (const auto& part : parts_) {
            epoll_event e{};
            e.events = EPOLLIN;
            if (::epoll_ctl(fd_, EPOLL_CTL_ADD, part->Fd(), &e) != 0) return false;
        }
        return true;
    }
    int Fd() const override { return fd_; }
    // Every part is asked in turn, even after one reported a change, because TakeChanges comes
    // before || in the loop. That way each part's pending changes are consumed.
    bool TakeChanges() override {
        bool changed = false;
        for (const auto& part : parts_)
            changed = part->TakeChanges() || changed;
        return changed;
    }

  private:
    std::vector<std::unique_ptr<HidChangeWatch>> parts_;
    int fd_;
};

}  // namespace

// One backend without a watch makes the whole result null. With no backends, the composite has no
// parts and is still valid.
std::unique_ptr<HidChangeWatch> CompositeHidBackend::Watch() {
    std::vector<std::unique_ptr<HidChangeWatch>> parts;
    for (const auto& backend : backends_) {
        std::unique_ptr<HidChangeWatch> part = backend->Watch();
        // Watches already taken from earlier backends are destroyed with `parts` here.
        if (!part) return nullptr;
        parts.push_back(std::move(part));
    }
    auto watch = std::make_unique<CompositeWatch>(std::move(parts));
    if (!watch->Valid()) return nullptr;
    return watch;
}

// The cache is searched linearly under splitMutex_. A hit needs every field to match, descriptor
// bytes included, so a changed device under the same name is split again.
std::vector<HidInterfaceInfo> NodeHidBackend::Split(const HidNode& node) {
    std::lock_guard lock(splitMutex_);
    for (const SplitNodeEntry& e : split_) {
        if (e.node.name == node.name && e.node.vendorId == node.vendorId &&
            e.node.productId == node.productId && e.node.version == node.version &&
            e.node.interfaceNumber == node.interfaceNumber && e.node.descriptor == node.descriptor)
            return e.interfaces;
    }
    // SplitNode runs while splitMutex_ is held, so concurrent calls never parse the same node
    // twice. A refused node is cached too, with no interfaces.
    SplitNodeEntry entry{node, SplitNode(node)};
    // A node name is reused after an unplug: the entry of the old node goes.
    std::erase_if(split_, [&](const SplitNodeEntry& e) { return e.node.name == node.name; });
    // A copy is stored in the cache, and the entry's interfaces are returned by value.
    split_.push_back(entry);
    return entry.interfaces;
}

bool NodeHidBackend::Enumerate(std::vector<std::string>& paths) {
    paths.clear();
    std::vector<HidNode> nodes;
    if (!ListNodes(nodes)) return false;
    for (const HidNode& node : nodes) {
        // Paths come in node order, and within a node in collection order.
        for (HidInterfaceInfo& info : Split(node))
            paths.push_back(std::move(info.path));
    }
    // Nodes that went are forgotten.
    std::lock_guard lock(splitMutex_);
    // After this, the cache holds only the names seen in this listing, so it cannot grow past the
    // present nodes.
    std::erase_if(split_, [&](const SplitNodeEntry& e) {
        return std::none_of(nodes.begin(), nodes.end(),
                            [&](const HidNode& n) { return n.name == e.node.name; });
    });
    return true;
}

// Lists every node just to find one. Backends with a cheaper lookup override this.
bool NodeHidBackend::FindNode(const std::string& name, HidNode& node) {
    std::vector<HidNode> nodes;
    if (!ListNodes(nodes)) return false;
    for (HidNode& n : nodes) {
        if (n.name == name) {
            node = std::move(n);
            return true;
        }
    }
    return false;
}

std::unique_ptr<HidHandle> NodeHidBackend::Open(const std::string& path, bool wantRead,
                                                bool wantWrite) {
    // Checked first, so a path of another backend never causes a node listing.
    if (!Owns(path)) return nullptr;
    HidNode node;
    if (!FindNode(PathNode(path), node)) return nullptr;
    // The path must still describe this node: node names are reused after an unplug.
    for (HidInterfaceInfo& info : Split(node)) {
        // Paths are compared without regard to case.
        if (!EqualsIgnoreCase(info.path, path)) continue;
        int fd = -1;
        // With neither access wanted, no descriptor is opened and the handle is info-only with fd
        // -1.
        if (wantRead || wantWrite) {
            fd = OpenNode(node, wantRead, wantWrite);
            if (fd < 0) return nullptr;
        }
        return MakeNodeHandle(fd, std::move(info), wantRead, wantWrite);
    }
    // The node exists but none of its collections has this path, for example a collection number
    // it does not have.
    return nullptr;
}

}  // namespace tavro
