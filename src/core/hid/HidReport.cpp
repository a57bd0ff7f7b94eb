// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/HidReport.h"

#include <algorithm>
#include <limits>

namespace tavro {

namespace {

// Indexes the per-type arrays by the enum's integer value; Values below does the same.
const std::vector<HidCapability>& Buttons(const HidCollectionInfo& info, HidReportType type) {
    return info.buttonCaps[static_cast<int>(type)];
}
const std::vector<HidCapability>& Values(const HidCollectionInfo& info, HidReportType type) {
    return info.valueCaps[static_cast<int>(type)];
}

// Reads `bits` (at most 32) little-endian bits at `bitOffset` of the report's data (after the
// ID byte). False when the report is too short.
bool ExtractBits(const uint8_t* report, size_t length, uint32_t bitOffset, uint32_t bits,
                 uint32_t& out) {
    // Byte 0 is the report ID, so an empty report has no data and a one-byte report has zero data
    // bytes.
    if (length == 0) return false;
    const uint8_t* data = report + 1;
    const size_t dataLength = length - 1;
    // Bytes needed, rounded up and summed in 64 bits: offset 12 with 8 bits needs (12+8+7)/8 = 3
    // data bytes.
    if ((uint64_t(bitOffset) + bits + 7) / 8 > dataLength) return false;
    uint64_t value = 0;
    for (uint32_t i = 0; i < bits; ++i) {
        const uint32_t bit = bitOffset + i;
        // Bit i of the result comes from bit (bit % 8) of data byte bit / 8, least significant
        // first; offset 12 starts at byte 1, bit 4.
        if (data[bit / 8] & (1u << (bit % 8))) value |= uint64_t(1) << i;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

// Widths of 0 or 32 and more are reinterpreted as int32. Otherwise a set top bit subtracts 2^bits:
// 8-bit 0xFF gives 255 - 256 = -1.
int64_t SignExtendBits(uint32_t raw, uint32_t bits) {
    if (bits == 0 || bits >= 32) return static_cast<int32_t>(raw);
    const uint32_t sign = 1u << (bits - 1);
    return (raw & sign) ? int64_t(raw) - (int64_t(1) << bits) : int64_t(raw);
}

// The first cap matching page, usage range and ID wins. A page and usage match under another ID
// turns the status into IncompatibleReportId, but the search goes on.
const HidCapability* FindValueCap(const HidCollectionInfo& info, HidReportType type, uint16_t page,
                                  uint16_t usage, uint8_t reportId, HidStatus& status) {
    status = HidStatus::UsageNotFound;
    for (const HidCapability& cap : Values(info, type)) {
        if (cap.usagePage != page || usage < cap.usageMin || usage > cap.usageMax) continue;
        if (cap.reportId != reportId) {
            status = HidStatus::IncompatibleReportId;
            continue;
        }
        status = HidStatus::Success;
        return &cap;
    }
    return nullptr;
}

HidStatus ReadField(const HidCapability& cap, uint16_t usage, const uint8_t* report, size_t length,
                    uint32_t& value) {
    // ExtractBits returns at most 32 bits, so wider fields are refused here.
    if (cap.reportSize > 32) return HidStatus::ValueTooLarge;
    // A range cap lays its usages out as consecutive fields: usageMin 0x30, usage 0x32 and 8-bit
    // fields read at bitOffset + 16.
    const uint32_t field = cap.isRange ? uint32_t(usage - cap.usageMin) : 0;
    if (!ExtractBits(report, length, cap.bitOffset + field * cap.reportSize, cap.reportSize, value))
        return HidStatus::InvalidReportLength;
    return HidStatus::Success;
}

}  // namespace

// Slots 0, 1 and 2 fill the input, output and feature fields respectively; the counts are narrowed
// to 16 bits.
HidCaps SummarizeCaps(const HidCollectionInfo& info) {
    HidCaps caps;
    caps.usage = info.usage;
    caps.usagePage = info.usagePage;
    caps.inputReportByteLength = info.reportLength[0];
    caps.outputReportByteLength = info.reportLength[1];
    caps.featureReportByteLength = info.reportLength[2];
    caps.numberLinkCollectionNodes = info.linkCollectionCount;
    caps.numberInputButtonCaps = static_cast<uint16_t>(info.buttonCaps[0].size());
    caps.numberInputValueCaps = static_cast<uint16_t>(info.valueCaps[0].size());
    caps.numberOutputButtonCaps = static_cast<uint16_t>(info.buttonCaps[1].size());
    caps.numberOutputValueCaps = static_cast<uint16_t>(info.valueCaps[1].size());
    caps.numberFeatureButtonCaps = static_cast<uint16_t>(info.buttonCaps[2].size());
    caps.numberFeatureValueCaps = static_cast<uint16_t>(info.valueCaps[2].size());
    return caps;
}

// Sums reportCount over the page's button caps. Two array caps of one field group with count 6
// plus a bitmap cap of 8 give 6 + 8 = 14.
uint32_t MaxUsageListLength(const HidCollectionInfo& info, HidReportType type, uint16_t usagePage) {
    uint32_t total = 0;
    std::vector<uint16_t> groupsSeen;
    for (const HidCapability& cap : Buttons(info, type)) {
        if (cap.usagePage != usagePage) continue;
        if (cap.isArray) {
            // The caps of one array item share its fields: count those once.
            if (std::find(groupsSeen.begin(), groupsSeen.end(), cap.fieldGroup) != groupsSeen.end())
                continue;
            groupsSeen.push_back(cap.fieldGroup);
        }
        total += cap.reportCount;
    }
    return total;
}

// Each button item gets the whole page's maximum, so two button caps on one page both get
// full-length usage lists.
std::vector<HidDataItem> BuildDataItems(const HidCollectionInfo& info, HidReportType type) {
    std::vector<HidDataItem> items;
    for (const HidCapability& cap : Buttons(info, type)) {
        HidDataItem item;
        item.isButton = true;
        item.usagePage = cap.usagePage;
        item.reportId = cap.reportId;
        item.usageMin = cap.usageMin;
        item.usageMax = cap.usageMax;
        item.maxUsageLength = MaxUsageListLength(info, type, cap.usagePage);
        item.usages.assign(item.maxUsageLength, 0);
        items.push_back(std::move(item));
    }
    for (const HidCapability& cap : Values(info, type)) {
        // A 32-bit counter, so a range ending at 0xFFFF still terminates.
        for (uint32_t usage = cap.usageMin; usage <= cap.usageMax; ++usage) {
            HidDataItem item;
            item.usagePage = cap.usagePage;
            item.reportId = cap.reportId;
            item.usage = static_cast<uint16_t>(usage);
            items.push_back(std::move(item));
        }
    }
    return items;
}

HidStatus GetUsages(const HidCollectionInfo& info, HidReportType type, uint16_t usagePage,
                    const uint8_t* report, size_t length, std::vector<uint16_t>& usages) {
    // Cleared up front; an early return leaves the usages collected before it.
    usages.clear();
    if (length == 0) return HidStatus::InvalidReportLength;
    const uint8_t reportId = report[0];
    const auto& caps = Buttons(info, type);
    bool found = false, otherReport = false;
    for (size_t i = 0; i < caps.size(); ++i) {
        const HidCapability& cap = caps[i];
        if (cap.usagePage != usagePage) continue;
        // Noted so that a page present only under other IDs reports IncompatibleReportId instead
        // of UsageNotFound.
        if (cap.reportId != reportId) {
            otherReport = true;
            continue;
        }
        found = true;
        // Too wide to read, but it still counts as found.
        if (cap.reportSize > 32) continue;
        if (cap.isArray) {
            // The caps of one array item are adjacent and share its fields; read the fields
            // once, at the group's first cap of this page, in field order.
            bool seen = false;
            // Any earlier cap of the same group and page means those fields were already read.
            for (size_t k = 0; k < i && !seen; ++k)
                seen = caps[k].fieldGroup == cap.fieldGroup && caps[k].usagePage == usagePage;
            if (seen) continue;
        }
        // In a bitmap cap field j stands for usage usageMin + j, clamped to usageMax; usageMin 1
        // with field 3 set gives usage 4.
        for (uint32_t j = 0; j < cap.reportCount; ++j) {
            uint32_t v = 0;
            if (!ExtractBits(report, length, cap.bitOffset + j * cap.reportSize, cap.reportSize, v))
                return HidStatus::InvalidReportLength;
            if (!cap.isArray) {
                if (v)
                    usages.push_back(uint16_t(std::min<uint32_t>(cap.usageMin + j, cap.usageMax)));
                continue;
            }
            // The field holds a selector: an index into the usages of the item.
            if (int64_t(v) < cap.logicalMin || int64_t(v) > cap.logicalMax) continue;
            // logicalMin 1 and selector 5 give index 4; a cap with arrayIndex 3 and usages
            // 0x10..0x14 covers index 4 as usage 0x11.
            const int64_t index = int64_t(v) - cap.logicalMin;
            // Scans forward from this cap and stops at the first cap of another group, so it needs
            // the group's caps to be adjacent.
            for (size_t k = i; k < caps.size() && caps[k].fieldGroup == cap.fieldGroup; ++k) {
                const HidCapability& c = caps[k];
                const int64_t first = c.arrayIndex;
                if (c.usagePage != usagePage || index < first ||
                    index > first + (c.usageMax - c.usageMin))
                    continue;
                const uint32_t usage = c.usageMin + uint32_t(index - first);
                // A resolved usage of 0 is dropped.
                if (usage) usages.push_back(static_cast<uint16_t>(usage));
                break;
            }
        }
    }
    // Any readable cap with the right ID wins over caps found under other IDs.
    if (!found) return otherReport ? HidStatus::IncompatibleReportId : HidStatus::UsageNotFound;
    return HidStatus::Success;
}

HidStatus GetUsageValue(const HidCollectionInfo& info, HidReportType type, uint16_t usagePage,
                        uint16_t usage, const uint8_t* report, size_t length, uint32_t& value) {
    // report[0] is read as the ID, so an empty report must be rejected first.
    if (length == 0) return HidStatus::InvalidReportLength;
    HidStatus status;
    const HidCapability* cap = FindValueCap(info, type, usagePage, usage, report[0], status);
    if (!cap) return status;
    return ReadField(*cap, usage, report, length, value);
}

HidStatus GetScaledUsageValue(const HidCollectionInfo& info, HidReportType type, uint16_t usagePage,
                              uint16_t usage, const uint8_t* report, size_t length,
                              int32_t& value) {
    if (length == 0) return HidStatus::InvalidReportLength;
    HidStatus status;
    const HidCapability* cap = FindValueCap(info, type, usagePage, usage, report[0], status);
    if (!cap) return status;
    uint32_t raw = 0;
    status = ReadField(*cap, usage, report, length, raw);
    if (status != HidStatus::Success) return status;
    // Checked before dividing by the logical span, which this keeps above zero.
    if (cap->logicalMax <= cap->logicalMin) return HidStatus::BadLogPhyValues;
    const int64_t logical =
        cap->logicalMin < 0 ? SignExtendBits(raw, cap->reportSize) : int64_t(raw);
    if (logical < cap->logicalMin || logical > cap->logicalMax)
        return cap->hasNull ? HidStatus::Null : HidStatus::ValueOutOfRange;
    int64_t physMin = cap->physicalMin, physMax = cap->physicalMax;
    // Zero for both means no physical extent, and then the value scales onto its own logical range
    // unchanged.
    if (physMin == 0 && physMax == 0) {  // no physical extent: it equals the logical one
        physMin = cap->logicalMin;
        physMax = cap->logicalMax;
    }
    // Integer linear map with truncating division: logical 0..255 onto physical 0..1000 turns 128
    // into 128000 / 255 = 501.
    const int64_t scaled = physMin + (logical - cap->logicalMin) * (physMax - physMin) /
                                         (cap->logicalMax - cap->logicalMin);
    // Wide physical ranges can push the result past 32 bits, so it is clamped into int32.
    value = static_cast<int32_t>(std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    return HidStatus::Success;
}

bool UnpackReport(const uint8_t* report, size_t length, HidReportType type,
                  std::vector<HidDataItem>& items, const HidCollectionInfo& info) {
    // A null or empty report changes no item and counts as success.
    if (!report || length == 0) return true;
    const uint8_t reportId = report[0];
    std::vector<uint16_t> pressed;
    for (HidDataItem& item : items) {
        if (item.reportId != reportId) continue;
        if (item.isButton) {
            // GetUsages returns the whole page's pressed usages. Only those in this item's range
            // are kept, at most usages.size() of them, and the rest of the list is zeroed.
            item.status = GetUsages(info, type, item.usagePage, report, length, pressed);
            size_t n = 0;
            for (uint16_t u : pressed) {
                if (n >= item.usages.size()) break;
                if (u >= item.usageMin && u <= item.usageMax) item.usages[n++] = u;
            }
            std::fill(item.usages.begin() + static_cast<std::ptrdiff_t>(n), item.usages.end(), 0);
        } else {
            item.status =
                GetUsageValue(info, type, item.usagePage, item.usage, report, length, item.value);
            // A failed raw read ends the unpacking. A failed scaled read is only recorded in
            // status, and the raw value stays.
            if (item.status != HidStatus::Success) return false;
            item.status = GetScaledUsageValue(info, type, item.usagePage, item.usage, report,
                                              length, item.scaledValue);
        }
        // Also set when GetUsages or the scaled read failed; status tells which.
        item.isDataSet = true;
    }
    return true;
}

}  // namespace tavro
