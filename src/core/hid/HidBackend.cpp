// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/HidBackend.h"

#include <mutex>

#include "core/hid/HidPath.h"
#include "core/hid/HidrawBackend.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Text.h"

namespace tavro {

namespace {

struct BackendSlot {
    std::mutex mutex;
    std::shared_ptr<HidBackend> backend;
};

BackendSlot& TheBackendSlot() {
    static BackendSlot slot;
    return slot;
}

}  // namespace

std::vector<HidInterfaceInfo> SplitNode(const HidNode& node) {
    std::vector<HidInterfaceInfo> interfaces;
    HidDescriptor descriptor;
    std::string error;
    if (!ParseReportDescriptor(node.descriptor, descriptor, &error)) {
        DebugLogf("HID node %s: report descriptor refused (%s)", node.name.c_str(), error.c_str());
        return interfaces;
    }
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
        info.collection = std::move(descriptor.collections[i]);
        interfaces.push_back(std::move(info));
    }
    return interfaces;
}

std::shared_ptr<HidBackend> GetHidBackend() {
    BackendSlot& slot = TheBackendSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.backend) slot.backend = std::make_shared<HidrawBackend>();
    return slot.backend;
}

void SetHidBackend(std::shared_ptr<HidBackend> backend) {
    BackendSlot& slot = TheBackendSlot();
    std::lock_guard lock(slot.mutex);
    slot.backend = std::move(backend);
}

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

bool NodeHidBackend::Enumerate(std::vector<std::string>& paths) {
    paths.clear();
    std::vector<HidNode> nodes;
    if (!ListNodes(nodes)) return false;
    for (const HidNode& node : nodes) {
        for (HidInterfaceInfo& info : SplitNode(node))
            paths.push_back(std::move(info.path));
    }
    return true;
}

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
    if (!Owns(path)) return nullptr;
    HidNode node;
    if (!FindNode(PathNode(path), node)) return nullptr;
    // The path must still describe this node: node names are reused after an unplug.
    for (HidInterfaceInfo& info : SplitNode(node)) {
        if (!EqualsIgnoreCase(info.path, path)) continue;
        int fd = -1;
        if (wantRead || wantWrite) {
            fd = OpenNode(node, wantRead, wantWrite);
            if (fd < 0) return nullptr;
        }
        return MakeNodeHandle(fd, std::move(info), wantRead, wantWrite);
    }
    return nullptr;
}

}  // namespace tavro
