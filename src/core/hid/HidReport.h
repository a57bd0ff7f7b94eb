// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/hid/HidDescriptor.h"

namespace tavro {

// Outcome of reading a usage out of a report.
enum class HidStatus : int32_t {
    Success = 0,
    Null,                  // the field holds its null value (outside the logical range)
    ValueOutOfRange,       // outside the logical range, and the field has no null state
    BadLogPhyValues,       // the logical range is empty or inverted
    UsageNotFound,         // no capability of the report type has this usage
    IncompatibleReportId,  // the usage exists, but in a report of another ID
    InvalidReportLength,   // the report is too short for the field
    ValueTooLarge,         // the field is wider than 32 bits
};

// The summary of a collection's capabilities, as the program reads it after opening.
struct HidCaps {
    uint16_t usage = 0;
    uint16_t usagePage = 0;
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    uint16_t numberLinkCollectionNodes = 0;
    uint16_t numberInputButtonCaps = 0;
    uint16_t numberInputValueCaps = 0;
    uint16_t numberOutputButtonCaps = 0;
    uint16_t numberOutputValueCaps = 0;
    uint16_t numberFeatureButtonCaps = 0;
    uint16_t numberFeatureValueCaps = 0;
};
HidCaps SummarizeCaps(const HidCollectionInfo& info);

// One unpacked usage: a button capability (the pressed usages within its range) or one usage of
// a value capability.
struct HidDataItem {
    bool isButton = false;
    uint16_t usagePage = 0;
    HidStatus status = HidStatus::Success;
    uint8_t reportId = 0;
    bool isDataSet = false;
    // buttons
    uint16_t usageMin = 0;
    uint16_t usageMax = 0;
    uint32_t maxUsageLength = 0;
    std::vector<uint16_t> usages;  // maxUsageLength entries; pressed usages first, then 0
    // values
    uint16_t usage = 0;
    uint32_t value = 0;
    int32_t scaledValue = 0;
};

// Reports handed to these functions start with the report ID byte (0 for unnumbered reports);
// field bit offsets count from the byte after it.

// The data items of one report type: one per button capability, then one per value usage
// (every usage of a range capability).
std::vector<HidDataItem> BuildDataItems(const HidCollectionInfo& info, HidReportType type);
// The most usages of one page that a report of this type can hold at once.
uint32_t MaxUsageListLength(const HidCollectionInfo& info, HidReportType type, uint16_t usagePage);
// The pressed button usages of one page in a report.
HidStatus GetUsages(const HidCollectionInfo& info, HidReportType type, uint16_t usagePage,
                    const uint8_t* report, size_t length, std::vector<uint16_t>& usages);
// The raw (unsigned, not sign-extended) value of a usage.
HidStatus GetUsageValue(const HidCollectionInfo& info, HidReportType type, uint16_t usagePage,
                        uint16_t usage, const uint8_t* report, size_t length, uint32_t& value);
// The value in physical units (the logical value when no physical range is given).
HidStatus GetScaledUsageValue(const HidCollectionInfo& info, HidReportType type, uint16_t usagePage,
                              uint16_t usage, const uint8_t* report, size_t length, int32_t& value);

// Fills the items that belong to the report's ID. False when a value could not be read (items
// filled before it keep their values); reports of another ID leave every item unchanged.
bool UnpackReport(const uint8_t* report, size_t length, HidReportType type,
                  std::vector<HidDataItem>& items, const HidCollectionInfo& info);

}  // namespace tavro
