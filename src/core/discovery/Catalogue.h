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
uint16_t CableKind(uint16_t kindCode);
bool IsReceiverKind(uint16_t kindCode);
// "keyboard", "keyboard receiver", "mouse", ... for messages and listings.
const char* KindCodeName(uint16_t kindCode);
// "keyboard", "mouse", "pad", "headset" (receiver codes as their cable kind), "device" else:
// the word the command line and the thread names use.
const char* KindWord(int kindCode);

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

// The constant tables.
const std::vector<InterfaceSlot>& InterfaceTable();
const std::array<DeviceKind, 4>& DeviceKinds();
const std::array<DevicePageInfo, 4>& DevicePages();
const std::array<ModelInfo, 4>& Models();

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
