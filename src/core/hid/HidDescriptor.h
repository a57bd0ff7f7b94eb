// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro {

enum class HidReportType : uint8_t { Input = 0, Output = 1, Feature = 2 };
inline constexpr int kHidReportTypeCount = 3;

// Limits applied to report descriptors, which come from devices and are treated as untrusted.
inline constexpr size_t kHidMaxDescriptorSize = 4096;  // as the kernel's HID_MAX_DESCRIPTOR_SIZE
inline constexpr size_t kHidMaxReportBytes = 4096;     // data bytes of one report (without its ID)
inline constexpr uint32_t kHidMaxFieldBits = 256;      // Report Size
inline constexpr uint32_t kHidMaxReportCount = 4096;   // Report Count
inline constexpr size_t kHidMaxUsagesPerItem = 1024;   // local usages before one main item
inline constexpr size_t kHidMaxCollectionDepth = 32;
inline constexpr size_t kHidMaxPushDepth = 16;
inline constexpr size_t kHidMaxCapsPerCollection = 512;  // per collection, all report types
// Per collection and report type: button fields (what one usage list can hold) and value usages
// (one data item each), so that the data items built from a descriptor stay small.
inline constexpr size_t kHidMaxButtonFields = 4096;
inline constexpr size_t kHidMaxValueUsages = 4096;

// One button or value capability of a top-level collection: the fields of one main item that
// share a usage (or a usage range).
struct HidCapability {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;  // 0 when the descriptor has no report IDs
    bool isRange = false;
    uint16_t usageMin = 0;  // the usage itself when not a range
    uint16_t usageMax = 0;
    bool isArray = false;  // array main item (selector indexes) rather than variable fields
    bool isAbsolute = true;
    bool hasNull = false;
    uint16_t bitField = 0;  // the main item's data bits
    uint16_t linkCollection = 0;
    uint16_t linkUsagePage = 0;
    uint16_t linkUsage = 0;
    uint16_t reportSize = 0;   // bits per field
    uint16_t reportCount = 0;  // fields covered by this capability
    uint32_t bitOffset = 0;    // of the first field, counted from the first byte after the ID
    int64_t logicalMin = 0;
    int64_t logicalMax = 0;
    int64_t physicalMin = 0;
    int64_t physicalMax = 0;
    int32_t unitExponent = 0;
    uint32_t unit = 0;
    // Array items: the caps of one main item share its fields; a field value v selects usage
    // index v - logicalMin, and this cap covers indexes arrayIndex..arrayIndex+usageMax-usageMin.
    uint16_t fieldGroup = 0;
    uint32_t arrayIndex = 0;
};

// Everything known about one top-level collection.
struct HidCollectionInfo {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t linkCollectionCount = 1;
    // Report byte lengths as the program expects them: 1 (the report ID byte, always counted)
    // + the longest report of that type; 0 when the collection has no report of that type.
    uint16_t reportLength[kHidReportTypeCount] = {0, 0, 0};
    std::vector<HidCapability> buttonCaps[kHidReportTypeCount];
    std::vector<HidCapability> valueCaps[kHidReportTypeCount];
    // IDs of the reports of each type that belong to this collection (0 when unnumbered).
    std::vector<uint8_t> reportIds[kHidReportTypeCount];

    bool HasReport(HidReportType type, uint8_t reportId) const;
};

// A parsed report descriptor: its top-level collections in descriptor order.
struct HidDescriptor {
    std::vector<HidCollectionInfo> collections;
    bool numbered = false;  // reports carry a report ID byte
};

// Parses a report descriptor. Malformed, truncated or oversized descriptors are refused (false,
// with a reason in `error` when given); nothing is read outside [data, data + size). What the
// kernel tolerates is taken as it takes it: unknown main items (such as a trailing 0x00 byte)
// are skipped, and each usage keeps the Usage Page in force when it was declared.
bool ParseReportDescriptor(const uint8_t* data, size_t size, HidDescriptor& out,
                           std::string* error = nullptr);

inline bool ParseReportDescriptor(const std::vector<uint8_t>& bytes, HidDescriptor& out,
                                  std::string* error = nullptr) {
    return ParseReportDescriptor(bytes.data(), bytes.size(), out, error);
}

}  // namespace tavro
