// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/hid/HidDescriptor.h"

namespace tavro {

// A HID node: one hidraw device (one USB interface) or a virtual stand-in for one.
struct HidNode {
    std::string name;  // "/dev/hidraw3", "vhid/3"
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t version = 0;
    int interfaceNumber = -1;  // USB interface number; -1 when the node is not a USB interface
    std::vector<uint8_t> descriptor;  // the report descriptor as the device gives it
};

// What is known of one interface (one top-level collection of a node) without opening it.
struct HidInterfaceInfo {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t version = 0;
    int interfaceNumber = -1;
    int collectionNumber = 0;  // 1-based; 0 when the node has a single collection
    bool numbered = false;     // the node's reports carry report IDs
    HidCollectionInfo collection;
};

// The interfaces of a node, one per top-level collection, with their synthesized paths. Empty
// when the node's descriptor is refused.
std::vector<HidInterfaceInfo> SplitNode(const HidNode& node);

// Results of HidHandle transfers besides a byte count.
inline constexpr int kHidIoTimeout = 0;
inline constexpr int kHidIoFailed = -1;   // the device is gone, or the transfer was refused
inline constexpr int kHidIoAborted = -2;  // Abort() was called

// An open interface. Reads and writes carry the report ID in byte 0 (0 for unnumbered reports).
class HidHandle {
  public:
    virtual ~HidHandle() = default;
    virtual const HidInterfaceInfo& Info() const = 0;
    // One input report of this collection: its length (> 0, cut to `length`), or a kHidIo code.
    // timeoutMs -1 waits without limit.
    virtual int Read(uint8_t* buffer, size_t length, int timeoutMs) = 0;
    // One output report: the bytes written, or a kHidIo code.
    virtual int Write(const uint8_t* buffer, size_t length, int timeoutMs) = 0;
    // Ends every pending and every later transfer on this handle at once. Used to close a
    // handle from a thread other than the one blocked in a transfer.
    virtual void Abort() = 0;
};

// Tells that interfaces of a backend came or went, so that a scan need not poll.
class HidChangeWatch {
  public:
    virtual ~HidChangeWatch() = default;
    // A descriptor that is readable while changes are pending (for poll).
    virtual int Fd() const = 0;
    // Takes the pending changes: true when an interface was added or removed.
    virtual bool TakeChanges() = 0;
};

// Where HID interfaces come from: the system's hidraw nodes, virtual devices, or both.
class HidBackend {
  public:
    virtual ~HidBackend() = default;
    // Paths of every interface present now.
    virtual bool Enumerate(std::vector<std::string>& paths) = 0;
    // Opens an interface. With neither read nor write access only the interface's presence is
    // checked and its information returned: the handle transfers nothing.
    virtual std::unique_ptr<HidHandle> Open(const std::string& path, bool wantRead,
                                            bool wantWrite) = 0;
    // True when paths of this form belong to this backend.
    virtual bool Owns(std::string_view path) const = 0;
    // A new watch of arrivals and removals, or null when this backend cannot tell them (its
    // user then has to look again from time to time).
    virtual std::unique_ptr<HidChangeWatch> Watch() { return nullptr; }
};

// The process-wide backend used by every HidInterface not given one of its own. Until one is
// set it is the Linux hidraw backend; nullptr restores that.
std::shared_ptr<HidBackend> GetHidBackend();
void SetHidBackend(std::shared_ptr<HidBackend> backend);

// Enumerates all of its backends in order and routes each open to the backend owning the path.
class CompositeHidBackend : public HidBackend {
  public:
    explicit CompositeHidBackend(std::vector<std::shared_ptr<HidBackend>> backends)
        : backends_(std::move(backends)) {}
    bool Enumerate(std::vector<std::string>& paths) override;
    std::unique_ptr<HidHandle> Open(const std::string& path, bool wantRead,
                                    bool wantWrite) override;
    bool Owns(std::string_view path) const override;
    // Null unless every backend can be watched.
    std::unique_ptr<HidChangeWatch> Watch() override;

  private:
    std::vector<std::shared_ptr<HidBackend>> backends_;
};

// A backend made of nodes: it lists nodes and opens a node as a file descriptor; splitting
// nodes into collections, paths, report-ID routing and the I/O itself are shared.
class NodeHidBackend : public HidBackend {
  public:
    bool Enumerate(std::vector<std::string>& paths) override;
    std::unique_ptr<HidHandle> Open(const std::string& path, bool wantRead,
                                    bool wantWrite) override;

  protected:
    // The interfaces of a node, from a cache of the nodes split before: a node keeps its
    // name, ids and descriptor while it is present, so its descriptor is parsed once.
    std::vector<HidInterfaceInfo> Split(const HidNode& node);

    virtual bool ListNodes(std::vector<HidNode>& nodes) = 0;
    virtual bool FindNode(const std::string& name, HidNode& node);  // default: through ListNodes
    // A new file descriptor on the node, non-blocking and close-on-exec; -1 on failure. Every
    // open of a node gets its own descriptor, which sees every input report of the node.
    virtual int OpenNode(const HidNode& node, bool wantRead, bool wantWrite) = 0;

  private:
    struct SplitNodeEntry {
        HidNode node;
        std::vector<HidInterfaceInfo> interfaces;
    };
    std::mutex splitMutex_;
    std::vector<SplitNodeEntry> split_;  // the nodes of the latest enumeration
};

// The file-descriptor handle both node backends hand out: poll() with the time-out and an
// eventfd that Abort() sets; input reports of other collections are dropped; reads of
// unnumbered reports are given a leading 0 byte. `fd` may be -1 for an info-only handle.
std::unique_ptr<HidHandle> MakeNodeHandle(int fd, HidInterfaceInfo info, bool canRead,
                                          bool canWrite);

}  // namespace tavro
