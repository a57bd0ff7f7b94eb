// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Kind codes. The receiver codes mark the receiver route of the same device.
inline constexpr uint16_t kKindKeyboard = 1;
inline constexpr uint16_t kKindMouse = 2;
inline constexpr uint16_t kKindMousePad = 3;
inline constexpr uint16_t kKindMouseReceiver = 6;
inline constexpr uint16_t kKindHeadset = 7;
inline constexpr uint16_t kKindKeyboardReceiver = 9;

// Interface roles.
inline constexpr uint16_t kRoleCommand = 0;  // carries the command reports
inline constexpr uint16_t kRoleEvent = 255;  // carries the device's unsolicited input reports

inline constexpr uint16_t kVendorTavro = 0x320F;

// The kind code a page or device object is chosen by: receiver codes count as their cable kind.
constexpr uint16_t CableKind(uint16_t kindCode) {
    if (kindCode == kKindKeyboardReceiver) return kKindKeyboard;
    if (kindCode == kKindMouseReceiver) return kKindMouse;
    return kindCode;
}
constexpr bool IsReceiverKind(uint16_t kindCode) {
    return kindCode == kKindKeyboardReceiver || kindCode == kKindMouseReceiver;
}
// "keyboard", "keyboard receiver", "mouse", ... for messages and listings.
const char* KindCodeName(uint16_t kindCode);
// "keyboard", "mouse", "pad", "headset" (receiver codes as their cable kind), "device" else:
// the word the command line and the thread names use.
const char* KindWord(int kindCode);

// One row of the interface table: an interface of a supported device as the program knows it.
struct InterfaceRow {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t interfaceNumber;   // after "&mi_"
    uint16_t collectionNumber;  // after "&col", 0 when the path has none
    uint16_t kindCode;
    uint16_t role;
    uint16_t usagePage;
    uint16_t usage;
    uint16_t hasPartner;
    uint16_t partnerIndex;  // the row with the same role on the other route
};

// Everything the program knows about the supported devices' interfaces. Catalogue.cpp checks,
// as the program is built, that the rows agree with each other and with the tables below.
inline constexpr std::array<InterfaceRow, 11> kInterfaceRows = {{
    // vendor product mi col kind, role, usage page and usage, partner
    // The keyboard, then its receiver.
    {0x320F, 0x5055, 1, 4, kKindKeyboard, kRoleCommand, 0xFF1C, 0x92, 1, 2},
    {0x320F, 0x5055, 1, 3, kKindKeyboard, kRoleEvent, 0x000C, 0x01, 1, 3},
    {0x320F, 0x5088, 1, 4, kKindKeyboardReceiver, kRoleCommand, 0xFF1C, 0x92, 1, 0},
    {0x320F, 0x5088, 1, 3, kKindKeyboardReceiver, kRoleEvent, 0x000C, 0x01, 1, 1},
    // The mouse, then its receiver.
    {0x320F, 0x50EF, 1, 4, kKindMouse, kRoleCommand, 0xFF1C, 0x92, 1, 6},
    {0x320F, 0x50EF, 1, 3, kKindMouse, kRoleEvent, 0x000C, 0x01, 1, 7},
    {0x320F, 0x221D, 1, 4, kKindMouseReceiver, kRoleCommand, 0xFF1C, 0x92, 1, 4},
    {0x320F, 0x221D, 1, 3, kKindMouseReceiver, kRoleEvent, 0x000C, 0x01, 1, 5},
    // The mouse pad and the headset.
    {0x320F, 0x1004, 1, 4, kKindMousePad, kRoleCommand, 0xFF1C, 0x92, 0, 0},
    {0x320F, 0x1004, 1, 3, kKindMousePad, kRoleEvent, 0x000C, 0x01, 0, 0},
    {0x0C76, 0x1630, 3, 0, kKindHeadset, kRoleCommand, 0x000C, 0x01, 0, 0},
}};

// One row of the interface table; the slot list is a runtime copy whose present and path
// fields change.
struct InterfaceSlot {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t interfaceNumber = 0;   // after "&mi_"
    uint16_t collectionNumber = 0;  // after "&col", 0 when the path has none
    uint16_t kindCode = 0;
    uint16_t role = 0;
    uint16_t present = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t hasPartner = 0;
    uint16_t partnerIndex = 0;  // the slot with the same role on the other route
    std::string path;
};

struct DeviceKind {
    const char* listEntryLayout;
    const char* tabHeaderName;
    const char* powerSwitchName;
    const char* kindName;
    std::array<int32_t, 3> rowValues;
    int32_t profileIndex;
    uint32_t vendorId;   // of the cable command interface
    uint32_t productId;  // of the cable command interface
    uint32_t kindCode;   // cable code
    uint32_t variant;
};

// Indexed like the DeviceKind rows; the row index is the device's model index.
struct DevicePageInfo {
    int32_t lightCount;
    int32_t keyCount;
    int32_t hasStatus;
    int32_t reserved;
    const char* pageLayout;
    const char* lightResourcePrefix;
};

struct ModelInfo {
    std::array<uint32_t, 3> values;  // two constants; the third is filled in at run time
    const char* brand;
    const char* modelCode;
    const char* displayName;
    const char* shortName;
    const char* extraName;
};

inline constexpr const char* kListEntryLayout = "XML/CustomControlXML/DeviceOption.xml";
inline constexpr const char* kTabHeader = "tab_header_device";
inline constexpr const char* kPowerSwitch = "device_power_switch";

// The device kinds; a row's index is the device's model index.
inline constexpr std::array<DeviceKind, 4> kDeviceKinds = {{
    {kListEntryLayout,
     kTabHeader,
     kPowerSwitch,
     "mouse",
     {0, 0, 0},
     1,
     0x320F,
     0x50EF,
     kKindMouse,
     0},
    {kListEntryLayout,
     kTabHeader,
     kPowerSwitch,
     "keyboard",
     {1, 1, -1},
     0,
     0x320F,
     0x5055,
     kKindKeyboard,
     0},
    {kListEntryLayout,
     kTabHeader,
     kPowerSwitch,
     "MousePad",
     {2, 2, 1},
     2,
     0x320F,
     0x1004,
     kKindMousePad,
     0},
    {kListEntryLayout,
     kTabHeader,
     kPowerSwitch,
     "HD",
     {3, 3, -1},
     3,
     0x0C76,
     0x1630,
     kKindHeadset,
     0},
}};

// Lights and keys of each kind's page and device, in model-index order.
inline constexpr std::array<DevicePageInfo, 4> kDevicePages = {{
    {15, 11, 1, -1, "XML/DeviceXml/mousedevice.xml", "kesto_light"},
    {170, 170, 0, -1, "XML/DeviceXml/keyboarddevice.xml", "kesto_light"},
    {15, 0, 0, -1, "XML/DeviceXml/mousepaddevice.xml", "kesto_light"},
    {13, 0, 0, -1, "XML/DeviceXml/hs6533device.xml", "kesto_light"},
}};

// values: cable kind code, model index, connection state (filled in at run time).
inline constexpr std::array<ModelInfo, 4> kModels = {{
    {{kKindMouse, 0, 0}, "TAVRO", "QLX40-M", "TAVRO QLX40 Gaming Mouse", "QLX40 Mouse", "M40"},
    {{kKindKeyboard, 1, 0},
     "TAVRO",
     "QLX40-K",
     "TAVRO QLX40 Compact Keyboard",
     "QLX40 Keyboard",
     "K40"},
    {{kKindMousePad, 2, 0}, "TAVRO", "QLX40-P", "TAVRO QLX40 RGB Mouse Pad", "QLX40 Pad", "P40"},
    {{kKindHeadset, 3, 0}, "TAVRO", "QLX40-H", "TAVRO QLX40 Headset", "QLX40 Headset", "H40"},
}};

// The constant tables (the interface rows as slots, with no path and not present).
const std::vector<InterfaceSlot>& InterfaceTable();
constexpr const std::array<DeviceKind, 4>& DeviceKinds() {
    return kDeviceKinds;
}
constexpr const std::array<DevicePageInfo, 4>& DevicePages() {
    return kDevicePages;
}
constexpr const std::array<ModelInfo, 4>& Models() {
    return kModels;
}

// The runtime slot list: a copy of the interface table.
std::vector<InterfaceSlot> MakeSlotList();

// Index of the first interface-table row with these values, or -1.
int FindInterfaceSlot(uint16_t vendorId, uint16_t productId, uint16_t kindCode, uint16_t role);
// Index of the first DeviceKind row with these values, or -1.
int FindDeviceKind(uint32_t vendorId, uint32_t productId, uint32_t kindCode, uint32_t variant);

// The numbers in a device path ("vid_", "pid_", "&mi_", "&col"; hexadecimal; 0 when missing).
struct PathNumbers {
    uint32_t vendorId = 0;
    uint32_t productId = 0;
    uint32_t interfaceNumber = 0;
    uint32_t collectionNumber = 0;
};
PathNumbers ParsePathNumbers(std::string_view path);

// Same vendor, product, interface, collection, kind, role, usage page and usage (present,
// partner fields and path are not compared).
bool SameIdentity(const InterfaceSlot& a, const InterfaceSlot& b);

// Step 1 of matching, from the path alone: a row has the path's four numbers and a slot with
// them is free (not present, empty path).
bool PreMatch(const std::vector<InterfaceSlot>& slots, const PathNumbers& numbers);

// What an opened interface reports about itself.
struct InterfaceFacts {
    uint16_t vendorId = 0;  // from the attributes
    uint16_t productId = 0;
    uint32_t interfaceNumber = 0;  // from the path
    uint32_t collectionNumber = 0;
    uint16_t usagePage = 0;  // from the capabilities
    uint16_t usage = 0;
};
// The interface-table row that agrees with the facts, or -1.
int FindMatchingRow(const InterfaceFacts& facts);
// Step 2: claims the first free slot with the matching row's values (present := 1, path
// stored) and returns its index; -1 when no row matches or every such slot is taken.
int ClaimSlot(std::vector<InterfaceSlot>& slots, const InterfaceFacts& facts,
              const std::string& path);

}  // namespace tavro
