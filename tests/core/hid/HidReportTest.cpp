// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/hid/HidDescriptor.h"
#include "core/hid/HidReport.h"
#include "sim/SimTables.h"

using namespace tavro;

namespace {
HidCollectionInfo Collection(const std::vector<uint8_t>& bytes, size_t index = 0) {
    HidDescriptor d;
    EXPECT_TRUE(ParseReportDescriptor(bytes, d));
    return index < d.collections.size() ? d.collections[index] : HidCollectionInfo{};
}
}  // namespace

TEST(HidReport, EventCollectionGivesTheSixteenBitCodeAsItsFirstItem) {
    const HidCollectionInfo events = Collection(kSimCommandInterfaceDescriptor, 2);
    std::vector<HidDataItem> items = BuildDataItems(events, HidReportType::Input);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].isButton);

    const uint8_t keyPress[] = {0x03, 0x05, 0x05};  // 1280 + 5
    ASSERT_TRUE(UnpackReport(keyPress, sizeof keyPress, HidReportType::Input, items, events));
    EXPECT_TRUE(items[0].isDataSet);
    EXPECT_EQ(items[0].value, 0x0505u);
    EXPECT_EQ(items[0].scaledValue, 0x0505);

    // A report of another ID leaves every item as it was.
    const uint8_t other[] = {0x04, 0x11, 0x10};
    ASSERT_TRUE(UnpackReport(other, sizeof other, HidReportType::Input, items, events));
    EXPECT_EQ(items[0].value, 0x0505u);

    // Too short for the field: the value cannot be read and unpacking says so.
    const uint8_t cut[] = {0x03, 0x01};
    EXPECT_FALSE(UnpackReport(cut, sizeof cut, HidReportType::Input, items, events));
    EXPECT_EQ(items[0].status, HidStatus::InvalidReportLength);
    EXPECT_EQ(items[0].value, 0x0505u);
}

TEST(HidReport, BootKeyboardButtonsKeepOnlyUsagesInTheirRange) {
    const HidCollectionInfo kb = Collection(kSimBootKeyboardDescriptor);
    std::vector<HidDataItem> items = BuildDataItems(kb, HidReportType::Input);
    ASSERT_EQ(items.size(), 2u);  // modifiers, key array
    EXPECT_EQ(items[0].maxUsageLength, 14u);
    // Left shift and right alt held; A and Z pressed.
    const uint8_t report[] = {0x00, 0x42, 0x00, 0x04, 0x1D, 0x00, 0x00, 0x00, 0x00};
    ASSERT_TRUE(UnpackReport(report, sizeof report, HidReportType::Input, items, kb));
    EXPECT_EQ(items[0].usages[0], 0xE1);
    EXPECT_EQ(items[0].usages[1], 0xE6);
    EXPECT_EQ(items[0].usages[2], 0);
    EXPECT_EQ(items[1].usages[0], 0x04);
    EXPECT_EQ(items[1].usages[1], 0x1D);
    EXPECT_EQ(items[1].usages[2], 0);

    // The output report type has buttons only on the LED page; the input page 7 has none there.
    std::vector<uint16_t> usages;
    EXPECT_EQ(GetUsages(kb, HidReportType::Output, 0x07, report, sizeof report, usages),
              HidStatus::UsageNotFound);
    // No feature reports at all: empty tables.
    EXPECT_TRUE(BuildDataItems(kb, HidReportType::Feature).empty());
}

TEST(HidReport, MouseValuesAreSignedWhenTheLogicalRangeIs) {
    const HidCollectionInfo m = Collection(kSimMouseDescriptor);
    std::vector<HidDataItem> items = BuildDataItems(m, HidReportType::Input);
    ASSERT_EQ(items.size(), 4u);  // buttons, X, Y, wheel
    // Buttons 1 and 3; X = -2, Y = +300, wheel = -1.
    const uint8_t report[] = {0x00, 0x05, 0xFE, 0xFF, 0x2C, 0x01, 0xFF};
    ASSERT_TRUE(UnpackReport(report, sizeof report, HidReportType::Input, items, m));
    EXPECT_EQ(items[0].usages[0], 1);
    EXPECT_EQ(items[0].usages[1], 3);
    EXPECT_EQ(items[1].usage, 0x30);
    EXPECT_EQ(items[1].value, 0xFFFEu);  // raw
    EXPECT_EQ(items[1].scaledValue, -2);
    EXPECT_EQ(items[2].scaledValue, 300);
    EXPECT_EQ(items[3].usage, 0x38);
    EXPECT_EQ(items[3].scaledValue, -1);

    int32_t value = 0;
    EXPECT_EQ(
        GetScaledUsageValue(m, HidReportType::Input, 0x01, 0x32, report, sizeof report, value),
        HidStatus::UsageNotFound);
}

TEST(HidReport, ArraySelectorsMapAcrossSeveralUsageRanges) {
    // One array item whose selectors 1-3 are usages 0x10-0x12 and 4 is usage 0x40.
    const std::vector<uint8_t> bytes = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x10,
                                        0x29, 0x12, 0x09, 0x40, 0x15, 0x01, 0x25, 0x04,
                                        0x75, 0x08, 0x95, 0x02, 0x81, 0x00, 0xC0};
    const HidCollectionInfo c = Collection(bytes);
    std::vector<uint16_t> usages;
    const uint8_t report[] = {0x00, 0x04, 0x02};
    ASSERT_EQ(GetUsages(c, HidReportType::Input, 0x0C, report, sizeof report, usages),
              HidStatus::Success);
    EXPECT_EQ(usages, (std::vector<uint16_t>{0x40, 0x11}));
    const uint8_t none[] = {0x00, 0x00, 0x09};  // outside the logical range: nothing pressed
    GetUsages(c, HidReportType::Input, 0x0C, none, sizeof none, usages);
    EXPECT_TRUE(usages.empty());
    EXPECT_EQ(MaxUsageListLength(c, HidReportType::Input, 0x0C), 2u);
}
