// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/discovery/Catalogue.h"

#include "core/hid/HidPath.h"

namespace tavro {

// ---------------------------------------------------------------------------------------------
// The tables. Everything the program knows about the supported devices is here.
// ---------------------------------------------------------------------------------------------

namespace {

InterfaceSlot Row(uint16_t vid, uint16_t pid, uint16_t mi, uint16_t col, uint16_t kind,
                  uint16_t role, uint16_t page, uint16_t usage, uint16_t hasPartner,
                  uint16_t partner) {
    InterfaceSlot s;
    s.vendorId = vid;
    s.productId = pid;
    s.interfaceNumber = mi;
    s.collectionNumber = col;
    s.kindCode = kind;
    s.role = role;
    s.usagePage = page;
    s.usage = usage;
    s.hasPartner = hasPartner;
    s.partnerIndex = partner;
    return s;
}

constexpr const char* kListEntryLayout = "XML/CustomControlXML/DeviceOption.xml";
constexpr const char* kTabHeader = "tab_header_device";
constexpr const char* kPowerSwitch = "device_power_switch";

}  // namespace

const std::vector<InterfaceSlot>& InterfaceTable() {
    static const std::vector<InterfaceSlot> table = {
        //  vendor  product  mi col  kind  role  page    usage partner
        Row(0x320F, 0x5055, 1, 4, 1, 0, 0xFF1C, 0x92, 1, 2),    // keyboard commands
        Row(0x320F, 0x5055, 1, 3, 1, 255, 0x000C, 0x01, 1, 3),  // keyboard events
        Row(0x320F, 0x5088, 1, 4, 9, 0, 0xFF1C, 0x92, 1, 0),    // its receiver
        Row(0x320F, 0x5088, 1, 3, 9, 255, 0x000C, 0x01, 1, 1),
        Row(0x320F, 0x50EF, 1, 4, 2, 0, 0xFF1C, 0x92, 1, 6),  // mouse
        Row(0x320F, 0x50EF, 1, 3, 2, 255, 0x000C, 0x01, 1, 7),
        Row(0x320F, 0x221D, 1, 4, 6, 0, 0xFF1C, 0x92, 1, 4),  // its receiver
        Row(0x320F, 0x221D, 1, 3, 6, 255, 0x000C, 0x01, 1, 5),
        Row(0x320F, 0x1004, 1, 4, 3, 0, 0xFF1C, 0x92, 0, 0),  // mouse pad
        Row(0x320F, 0x1004, 1, 3, 3, 255, 0x000C, 0x01, 0, 0),
        Row(0x0C76, 0x1630, 3, 0, 7, 0, 0x000C, 0x01, 0, 0),  // headset
    };
    return table;
}

const std::array<DeviceKind, 4>& DeviceKinds() {
    static const std::array<DeviceKind, 4> kinds = {{
        {kListEntryLayout, kTabHeader, kPowerSwitch, "mouse", {0, 0, 0}, 1, 0x320F, 0x50EF, 2, 0},
        {kListEntryLayout,
         kTabHeader,
         kPowerSwitch,
         "keyboard",
         {1, 1, -1},
         0,
         0x320F,
         0x5055,
         1,
         0},
        {kListEntryLayout,
         kTabHeader,
         kPowerSwitch,
         "MousePad",
         {2, 2, 1},
         2,
         0x320F,
         0x1004,
         3,
         0},
        {kListEntryLayout, kTabHeader, kPowerSwitch, "HD", {3, 3, -1}, 3, 0x0C76, 0x1630, 7, 0},
    }};
    return kinds;
}

const std::array<DevicePageInfo, 4>& DevicePages() {
    static const std::array<DevicePageInfo, 4> pages = {{
        {15, 11, 1, -1, "XML/DeviceXml/mousedevice.xml", "kesto_light"},
        {170, 170, 0, -1, "XML/DeviceXml/keyboarddevice.xml", "kesto_light"},
        {15, 0, 0, -1, "XML/DeviceXml/mousepaddevice.xml", "kesto_light"},
        {13, 0, 0, -1, "XML/DeviceXml/hs6533device.xml", "kesto_light"},
    }};
    return pages;
}

const std::array<ModelInfo, 4>& Models() {
    // values: cable kind code, model index, connection state (filled in at run time).
    static const std::array<ModelInfo, 4> models = {{
        {{2, 0, 0}, "TAVRO", "QLX40-M", "TAVRO QLX40 Gaming Mouse", "QLX40 Mouse", "M40"},
        {{1, 1, 0}, "TAVRO", "QLX40-K", "TAVRO QLX40 Compact Keyboard", "QLX40 Keyboard", "K40"},
        {{3, 2, 0}, "TAVRO", "QLX40-P", "TAVRO QLX40 RGB Mouse Pad", "QLX40 Pad", "P40"},
        {{7, 3, 0}, "TAVRO", "QLX40-H", "TAVRO QLX40 Headset", "QLX40 Headset", "H40"},
    }};
    return models;
}

// ---------------------------------------------------------------------------------------------

uint16_t CableKind(uint16_t kindCode) {
    if (kindCode == kKindKeyboardReceiver) return kKindKeyboard;
    if (kindCode == kKindMouseReceiver) return kKindMouse;
    return kindCode;
}

bool IsReceiverKind(uint16_t kindCode) {
    return kindCode == kKindKeyboardReceiver || kindCode == kKindMouseReceiver;
}

const char* KindCodeName(uint16_t kindCode) {
    switch (kindCode) {
        case kKindKeyboard:
            return "keyboard";
        case kKindKeyboardReceiver:
            return "keyboard receiver";
        case kKindMouse:
            return "mouse";
        case kKindMouseReceiver:
            return "mouse receiver";
        case kKindMousePad:
            return "mouse pad";
        case kKindHeadset:
            return "headset";
        default:
            return "unknown";
    }
}

const char* KindWord(int kindCode) {
    switch (CableKind(uint16_t(kindCode))) {
        case kKindKeyboard:
            return "keyboard";
        case kKindMouse:
            return "mouse";
        case kKindMousePad:
            return "pad";
        case kKindHeadset:
            return "headset";
        default:
            return "device";
    }
}

std::vector<InterfaceSlot> MakeSlotList() {
    return InterfaceTable();
}

int FindInterfaceSlot(uint16_t vendorId, uint16_t productId, uint16_t kindCode, uint16_t role) {
    const auto& table = InterfaceTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const InterfaceSlot& s = table[i];
        if (s.vendorId == vendorId && s.productId == productId && s.kindCode == kindCode &&
            s.role == role)
            return static_cast<int>(i);
    }
    return -1;
}

int FindDeviceKind(uint32_t vendorId, uint32_t productId, uint32_t kindCode, uint32_t variant) {
    const auto& kinds = DeviceKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        const DeviceKind& k = kinds[i];
        if (k.vendorId == vendorId && k.productId == productId && k.kindCode == kindCode &&
            k.variant == variant)
            return static_cast<int>(i);
    }
    return -1;
}

PathNumbers ParsePathNumbers(std::string_view path) {
    PathNumbers n;
    n.vendorId = ParsePathNumber(path, "vid_");
    n.productId = ParsePathNumber(path, "pid_");
    n.interfaceNumber = ParsePathNumber(path, "&mi_");
    n.collectionNumber = ParsePathNumber(path, "&col");
    return n;
}

bool SameIdentity(const InterfaceSlot& a, const InterfaceSlot& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId &&
           a.interfaceNumber == b.interfaceNumber && a.collectionNumber == b.collectionNumber &&
           a.kindCode == b.kindCode && a.role == b.role && a.usagePage == b.usagePage &&
           a.usage == b.usage;
}

namespace {

bool SameNumbers(const InterfaceSlot& s, uint32_t vid, uint32_t pid, uint32_t mi, uint32_t col) {
    return s.vendorId == vid && s.productId == pid && s.interfaceNumber == mi &&
           s.collectionNumber == col;
}

bool IsFree(const InterfaceSlot& s) {
    return !s.present && s.path.empty();
}

}  // namespace

bool PreMatch(const std::vector<InterfaceSlot>& slots, const PathNumbers& n) {
    bool rowFound = false;
    for (const InterfaceSlot& row : InterfaceTable()) {
        rowFound |=
            SameNumbers(row, n.vendorId, n.productId, n.interfaceNumber, n.collectionNumber);
    }
    if (!rowFound) return false;
    for (const InterfaceSlot& s : slots) {
        if (SameNumbers(s, n.vendorId, n.productId, n.interfaceNumber, n.collectionNumber) &&
            IsFree(s))
            return true;
    }
    return false;
}

int FindMatchingRow(const InterfaceFacts& f) {
    const auto& table = InterfaceTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const InterfaceSlot& row = table[i];
        if (SameNumbers(row, f.vendorId, f.productId, f.interfaceNumber, f.collectionNumber) &&
            row.usagePage == f.usagePage && row.usage == f.usage)
            return static_cast<int>(i);
    }
    return -1;
}

int ClaimSlot(std::vector<InterfaceSlot>& slots, const InterfaceFacts& facts,
              const std::string& path) {
    const int row = FindMatchingRow(facts);
    if (row < 0) return -1;
    const InterfaceSlot& match = InterfaceTable()[size_t(row)];
    for (size_t i = 0; i < slots.size(); ++i) {
        InterfaceSlot& s = slots[i];
        if (SameIdentity(s, match) && IsFree(s)) {
            s.present = 1;
            s.path = path;
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace tavro
