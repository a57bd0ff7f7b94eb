// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/HidrawBackend.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {

// Trailing newlines and spaces, as sysfs values end, are stripped first. Up to 8 plain hex digits
// fit 32 bits, with no prefix or sign: "0003\n" gives 3.
bool ParseHex(std::string_view text, uint32_t& out) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 8) return false;
    uint32_t value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * 16 + uint32_t(d);
    }
    out = value;
    return true;
}

// Reads a sysfs binary attribute, refusing anything longer than a descriptor may be.
bool ReadDescriptorFile(const std::string& path, std::vector<uint8_t>& out) {
    // Reads into a buffer one byte larger than the limit, so filling it marks the file as too
    // long.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<uint8_t> bytes(kHidMaxDescriptorSize + 1);
    size_t used = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        // EINTR is retried; end of file or any other error ends the read with what was read so
        // far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += size_t(n);
        if (used == bytes.size()) break;
    }
    ::close(fd);
    // An empty or oversized file fails and leaves `out` unchanged.
    if (used == 0 || used > kHidMaxDescriptorSize) return false;
    bytes.resize(used);
    out = std::move(bytes);
    return true;
}

// Asks the node for the descriptor size, then fetches it into the fixed buffer of
// hidraw_report_descriptor. The size must fit both limits, or the fetch is skipped.
bool ReadDescriptorIoctl(const std::string& devnode, std::vector<uint8_t>& out) {
    const int fd = ::open(devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int size = 0;
    bool ok = false;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 &&
        size_t(size) <= kHidMaxDescriptorSize && size <= HID_MAX_DESCRIPTOR_SIZE) {
        hidraw_report_descriptor desc{};
        desc.size = static_cast<__u32>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &desc) == 0) {
            out.assign(desc.value, desc.value + size);
            ok = true;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

// Splits at the first two colons, and each part must be 1 to 8 hex digits. The bus is checked but
// dropped, and vendor and product must fit 16 bits: "0003:0000320F:00005055" gives 0x320F and
// 0x5055. A third colon lands in the product part and fails it.
bool ParseHidId(std::string_view hidId, uint16_t& vendorId, uint16_t& productId) {
    const size_t a = hidId.find(':');
    const size_t b = a == std::string_view::npos ? a : hidId.find(':', a + 1);
    if (b == std::string_view::npos) return false;
    uint32_t bus, vendor, product;
    if (!ParseHex(hidId.substr(0, a), bus) || !ParseHex(hidId.substr(a + 1, b - a - 1), vendor) ||
        !ParseHex(hidId.substr(b + 1), product) || vendor > 0xFFFF || product > 0xFFFF)
        return false;
    vendorId = static_cast<uint16_t>(vendor);
    productId = static_cast<uint16_t>(product);
    return true;
}

namespace {

// A node's ids, interface number, version and descriptor, read through udev and sysfs. False
// when it is not a HID node with a readable descriptor.
bool ReadNode(udev_device* raw, HidNode& node) {
    const char* devnode = udev_device_get_devnode(raw);
    // Parents belong to `raw` and are freed with it.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr);
    const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    // Without a device node or a HID parent carrying a valid HID_ID the node is skipped.
    // interfaceNumber and version below stay as they are when their parents or attributes are
    // missing.
    if (!devnode || !hidId || !ParseHidId(hidId, node.vendorId, node.productId)) return false;
    node.name = devnode;
    udev_device* intf = udev_device_get_parent_with_subsystem_devtype(raw, "usb", "usb_interface");
    uint32_t value = 0;
    const char* number = intf ? udev_device_get_sysattr_value(intf, "bInterfaceNumber") : nullptr;
    // bInterfaceNumber is read as hex and must fit a byte.
    if (number && ParseHex(number, value) && value <= 0xFF)
        node.interfaceNumber = static_cast<int>(value);
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(raw, "usb", "usb_device");
    const char* bcd = usb ? udev_device_get_sysattr_value(usb, "bcdDevice") : nullptr;
    if (bcd && ParseHex(bcd, value) && value <= 0xFFFF) node.version = static_cast<uint16_t>(value);
    // `hid` is non-null here, since a non-null HID_ID came from it.
    const std::string sysfs = std::string(udev_device_get_syspath(hid)) + "/report_descriptor";
    // sysfs is tried first, then the ioctl on the device node.
    if (ReadDescriptorFile(sysfs, node.descriptor) ||
        ReadDescriptorIoctl(node.name, node.descriptor))
        return true;
    DebugLogf("hidraw %s: report descriptor not readable", devnode);
    return false;
}

class UdevWatch : public HidChangeWatch {
  public:
    // udev_new may fail, and the monitor is kept only when both the filter and enable_receiving
    // succeed; Valid reports that.
    UdevWatch() : context_(udev_new()) {
        monitor_ = context_ ? udev_monitor_new_from_netlink(context_, "udev") : nullptr;
        if (monitor_ &&
            (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
             udev_monitor_enable_receiving(monitor_) < 0)) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    ~UdevWatch() override {
        if (monitor_) udev_monitor_unref(monitor_);
        if (context_) udev_unref(context_);
    }
    bool Valid() const { return monitor_ != nullptr; }
    // Only reached on a valid watch, since Watch returns null for an invalid one.
    int Fd() const override { return udev_monitor_get_fd(monitor_); }
    bool TakeChanges() override {
        bool changed = false;
        // The monitor's socket does not block: this ends when nothing is pending.
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const char* action = udev_device_get_action(device);
            // Only add and remove count as changes; other events are drained and dropped.
            if (action &&
                (std::string_view(action) == "add" || std::string_view(action) == "remove"))
                changed = true;
            udev_device_unref(device);
        }
        return changed;
    }

  private:
    udev* context_;
    udev_monitor* monitor_ = nullptr;
};

}  // namespace

// Caches nodes by sysfs path: a path listed before reuses its stored node, while a new one is read
// through ReadNode and dropped if that fails. The mutex is held through the loop, so concurrent
// listings run one at a time.
bool UdevHidrawEnumerator::List(std::vector<HidNode>& nodes) {
    nodes.clear();
    udev* context = udev_new();
    if (!context) return false;
    udev_enumerate* enumerate = udev_enumerate_new(context);
    if (!enumerate) {
        udev_unref(context);
        return false;
    }
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    const bool scanned = udev_enumerate_scan_devices(enumerate) >= 0;
    udev_list_entry* entry = scanned ? udev_enumerate_get_list_entry(enumerate) : nullptr;
    std::lock_guard lock(mutex_);
    std::vector<Known> listed;
    for (; entry; entry = udev_list_entry_get_next(entry)) {
        const std::string syspath = udev_list_entry_get_name(entry);
        const auto known = std::find_if(known_.begin(), known_.end(),
                                        [&](const Known& k) { return k.syspath == syspath; });
        if (known != known_.end()) {
            listed.push_back(*known);
            continue;
        }
        udev_device* raw = udev_device_new_from_syspath(context, syspath.c_str());
        if (!raw) continue;
        HidNode node;
        if (ReadNode(raw, node)) listed.push_back({syspath, std::move(node)});
        udev_device_unref(raw);
    }
    udev_enumerate_unref(enumerate);
    udev_unref(context);
    // A failed scan keeps the previous cache and returns false with `nodes` empty.
    if (scanned) known_ = listed;
    // Moves out of `listed` only, after known_ has taken its own copy.
    for (Known& k : listed)
        nodes.push_back(std::move(k.node));
    return scanned;
}

std::unique_ptr<HidChangeWatch> UdevHidrawEnumerator::Watch() {
    auto watch = std::make_unique<UdevWatch>();
    if (!watch->Valid()) return nullptr;
    return watch;
}

int DevNodeOpener::Open(const HidNode& node, bool wantRead, bool wantWrite) {
    // wantRead and wantWrite pick O_RDWR, O_WRONLY or O_RDONLY; passing neither falls through to
    // read-only.
    const int access = wantRead && wantWrite ? O_RDWR : (wantWrite ? O_WRONLY : O_RDONLY);
    return ::open(node.name.c_str(), access | O_NONBLOCK | O_CLOEXEC);
}

HidrawBackend::HidrawBackend()
    : HidrawBackend(std::make_unique<UdevHidrawEnumerator>(), std::make_unique<DevNodeOpener>()) {}

HidrawBackend::HidrawBackend(std::unique_ptr<HidNodeEnumerator> enumerator,
                             std::unique_ptr<HidNodeOpener> opener)
    : enumerator_(std::move(enumerator)), opener_(std::move(opener)) {}

// Only absolute file names belong to this backend.
bool HidrawBackend::Owns(std::string_view path) const {
    return !path.empty() && path[0] == '/';
}

std::unique_ptr<HidChangeWatch> HidrawBackend::Watch() {
    return enumerator_->Watch();
}

bool HidrawBackend::ListNodes(std::vector<HidNode>& nodes) {
    return enumerator_->List(nodes);
}

int HidrawBackend::OpenNode(const HidNode& node, bool wantRead, bool wantWrite) {
    return opener_->Open(node, wantRead, wantWrite);
}

}  // namespace tavro
