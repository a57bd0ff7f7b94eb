// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/hid/HidBackend.h"

namespace tavro {

// Lists the system's hidraw nodes with their ids and report descriptors.
class HidNodeEnumerator {
  public:
    virtual ~HidNodeEnumerator() = default;
    virtual bool List(std::vector<HidNode>& nodes) = 0;
    // A watch of nodes coming and going, or null (see HidBackend::Watch).
    virtual std::unique_ptr<HidChangeWatch> Watch() { return nullptr; }
};

// Opens a node for I/O: a non-blocking, close-on-exec descriptor, or -1.
class HidNodeOpener {
  public:
    virtual ~HidNodeOpener() = default;
    virtual int Open(const HidNode& node, bool wantRead, bool wantWrite) = 0;
};

// libudev: the "hidraw" subsystem; vendor and product from the HID parent's HID_ID, the
// interface number from the parent USB interface, the version from the USB device, the
// descriptor from sysfs "report_descriptor" (or HIDIOCGRDESC on the node when unreadable).
// What was read of a node is kept while the node stays under the same device node and sysfs
// path; a node plugged in again gets a new sysfs path. The watch is a udev monitor of hidraw
// devices added and removed.
class UdevHidrawEnumerator : public HidNodeEnumerator {
  public:
    bool List(std::vector<HidNode>& nodes) override;
    std::unique_ptr<HidChangeWatch> Watch() override;

  private:
    struct Known {
        std::string syspath;
        HidNode node;
    };
    std::mutex mutex_;
    std::vector<Known> known_;  // the nodes of the latest listing
};

// open(2) on the device node.
class DevNodeOpener : public HidNodeOpener {
  public:
    int Open(const HidNode& node, bool wantRead, bool wantWrite) override;
};

// The Linux hidraw backend. Owns paths whose node is an absolute file name ("/dev/hidraw3").
class HidrawBackend : public NodeHidBackend {
  public:
    HidrawBackend();  // libudev and the device nodes
    HidrawBackend(std::unique_ptr<HidNodeEnumerator> enumerator,
                  std::unique_ptr<HidNodeOpener> opener);
    bool Owns(std::string_view path) const override;
    std::unique_ptr<HidChangeWatch> Watch() override;

  protected:
    bool ListNodes(std::vector<HidNode>& nodes) override;
    int OpenNode(const HidNode& node, bool wantRead, bool wantWrite) override;

  private:
    std::unique_ptr<HidNodeEnumerator> enumerator_;
    std::unique_ptr<HidNodeOpener> opener_;
};

// "0003:0000320F:00005055" (bus:vendor:product, hexadecimal) as udev gives HID_ID.
bool ParseHidId(std::string_view hidId, uint16_t& vendorId, uint16_t& productId);

}  // namespace tavro
