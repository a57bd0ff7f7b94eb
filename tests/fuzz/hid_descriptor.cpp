// SPDX-License-Identifier: GPL-2.0-or-later
// Report descriptors as devices send them, and reports unpacked with what was parsed.

#include "core/hid/HidDescriptor.h"
#include "core/hid/HidReport.h"
#include "fuzz/FuzzSupport.h"

using namespace tavro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HidDescriptor d;
    // Inputs the parser rejects end the run here; only accepted descriptors reach the checks
    // below.
    if (!ParseReportDescriptor(data, size, d)) return 0;
    FUZZ_CHECK(!d.collections.empty());
    for (const HidCollectionInfo& c : d.collections) {
        SummarizeCaps(c);
        for (int t = 0; t < kHidReportTypeCount; ++t) {
            const auto type = static_cast<HidReportType>(t);
            // The bound allows one byte beyond kHidMaxReportBytes, and a zero length still gets a
            // one-byte report below.
            FUZZ_CHECK(c.reportLength[t] <= kHidMaxReportBytes + 1);
            // A report of the longest length, its bytes taken from the descriptor itself.
            std::vector<uint8_t> report(c.reportLength[t] ? c.reportLength[t] : 1);
            for (size_t i = 0; i < report.size(); ++i)
                report[i] = data[(i * 7) % size];
            std::vector<HidDataItem> items = BuildDataItems(c, type);
            // A collection with no report IDs is unpacked once, under ID 0.
            static const std::vector<uint8_t> kUnnumbered{0};
            const std::vector<uint8_t>& ids = c.reportIds[t].empty() ? kUnnumbered : c.reportIds[t];
            for (uint8_t id : ids) {
                // With numbered reports, byte 0 is overwritten with each ID in turn, so the same
                // remaining bytes are tried under every ID.
                if (d.numbered) report[0] = id;
                UnpackReport(report.data(), report.size(), type, items, c);
                for (const HidCapability& cap : c.buttonCaps[t]) {
                    std::vector<uint16_t> usages;
                    GetUsages(c, type, cap.usagePage, report.data(), report.size(), usages);
                    FUZZ_CHECK(usages.size() <= MaxUsageListLength(c, type, cap.usagePage));
                }
                for (const HidCapability& cap : c.valueCaps[t]) {
                    uint32_t raw = 0;
                    int32_t scaled = 0;
                    // Values are read at each capability's first usage; the results are not
                    // checked, so only a crash or sanitizer report fails here.
                    GetUsageValue(c, type, cap.usagePage, cap.usageMin, report.data(),
                                  report.size(), raw);
                    GetScaledUsageValue(c, type, cap.usagePage, cap.usageMin, report.data(),
                                        report.size(), scaled);
                }
            }
        }
    }
    return 0;
}
