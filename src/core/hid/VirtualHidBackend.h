// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/hid/HidBackend.h"

namespace tavro {

// A virtual HID node, served by a virtual device. Each Connect gives a new connection as one
// end of a SOCK_SEQPACKET socket pair (one packet per report), just as every open of a hidraw
// node gets its own copy of every input report: the device writes each input report to every
// connection and reads output reports (report ID in byte 0) from them.
class VirtualHidNode {
  public:
    virtual ~VirtualHidNode() = default;
    // Name (made by VirtualHidBackend::MakeNodeName), ids, interface number and descriptor.
    virtual HidNode Describe() const = 0;
    // The caller's end of a new connection (non-blocking, close-on-exec), or -1 (with errno)
    // when the node is gone or does not let this user in.
    virtual int Connect(bool wantRead, bool wantWrite) = 0;
};

// The seam through which virtual devices join enumeration and I/O. Owns paths whose node name
// starts with "vhid/"; above HidBackend they behave exactly like hidraw nodes.
class VirtualHidBackend : public NodeHidBackend {
  public:
    void AddNode(std::shared_ptr<VirtualHidNode> node);
    void RemoveNode(const VirtualHidNode* node);
    bool Owns(std::string_view path) const override;
    // Readable after every AddNode and RemoveNode.
    std::unique_ptr<HidChangeWatch> Watch() override;

    // A node name not used before in this process: "vhid/<n>".
    static std::string MakeNodeName();

  protected:
    bool ListNodes(std::vector<HidNode>& nodes) override;
    bool FindNode(const std::string& name, HidNode& node) override;
    int OpenNode(const HidNode& node, bool wantRead, bool wantWrite) override;

  private:
    std::shared_ptr<VirtualHidNode> Lookup(const std::string& name);

    void Changed();

    std::mutex mutex_;
    std::vector<std::shared_ptr<VirtualHidNode>> nodes_;
    // The eventfds of the watches; a watch may outlive the backend.
    struct Watchers {
        std::mutex mutex;
        std::vector<int> fds;
    };
    std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();
};

}  // namespace tavro
