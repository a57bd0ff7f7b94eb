// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/hid/HidDescriptor.h"
#include "core/hid/HidReport.h"
#include "sim/SimTables.h"

using namespace tavro;

namespace {
// Indices into the per-direction arrays such as reportLength, buttonCaps and valueCaps.
constexpr int In = 0, Out = 1, Feat = 2;
}

// The command interface splits into four top-level collections that use report IDs. Report lengths
// include the ID byte: 8 modifier bits plus 120 key bits make 16 bytes, plus 1 gives 17. A
// 63-count command field plus its ID gives 64 in both directions.
TEST(HidDescriptor, KeyboardInterfaceSplitsIntoFourCollectionsWithTheirReports) {
    HidDescriptor d;
    ASSERT_TRUE(ParseReportDescriptor(kSimCommandInterfaceDescriptor, d));
    ASSERT_EQ(d.collections.size(), 4u);
    EXPECT_TRUE(d.numbered);

    struct Expected {
        uint16_t page, usage, in, out, feature;
        uint8_t id;
    };
    const Expected expected[] = {
        {0x01, 0x06, 17, 0, 0, 1},  // 8 modifier bits + 120 key bits
        {0x01, 0x80, 2, 0, 0, 2},   // 3 bits + 5 padding
        {0x0C, 0x01, 3, 0, 0, 3},   // one 16-bit value
        {0xFF1C, 0x92, 64, 64, 0, 4},
    };
    // Collection i must own an input report with ID i + 1, so IDs 1 to 4 follow collection order.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const HidCollectionInfo& c = d.collections[i];
        EXPECT_EQ(c.usagePage, expected[i].page);
        EXPECT_EQ(c.usage, expected[i].usage);
        EXPECT_EQ(c.reportLength[In], expected[i].in);
        EXPECT_EQ(c.reportLength[Out], expected[i].out);
        EXPECT_EQ(c.reportLength[Feat], expected[i].feature);
        EXPECT_TRUE(c.HasReport(HidReportType::Input, expected[i].id));
    }

    // The event collection: its only input capability is the 16-bit value.
    const HidCollectionInfo& events = d.collections[2];
    EXPECT_TRUE(events.buttonCaps[In].empty());
    ASSERT_EQ(events.valueCaps[In].size(), 1u);
    EXPECT_EQ(events.valueCaps[In][0].reportSize, 16);
    EXPECT_EQ(events.valueCaps[In][0].logicalMax, 0xFFFF);
    EXPECT_EQ(events.valueCaps[In][0].usagePage, 0x0C);

    // The command collection owns report 4 only, in both directions.
    const HidCollectionInfo& commands = d.collections[3];
    EXPECT_FALSE(commands.HasReport(HidReportType::Input, 3));
    EXPECT_TRUE(commands.HasReport(HidReportType::Output, 4));
    ASSERT_EQ(commands.valueCaps[Out].size(), 1u);
    EXPECT_EQ(commands.valueCaps[Out][0].reportCount, 63);

    // Buttons of the key collection: the modifier range and the key bitmap range.
    const HidCollectionInfo& keys = d.collections[0];
    ASSERT_EQ(keys.buttonCaps[In].size(), 2u);
    EXPECT_EQ(keys.buttonCaps[In][0].usageMin, 0xE0);
    EXPECT_EQ(keys.buttonCaps[In][0].usageMax, 0xE7);
    EXPECT_EQ(keys.buttonCaps[In][1].usageMin, 0x00);
    EXPECT_EQ(keys.buttonCaps[In][1].usageMax, 0x77);
    EXPECT_EQ(keys.buttonCaps[In][1].bitOffset, 8u);
    EXPECT_EQ(MaxUsageListLength(keys, HidReportType::Input, 0x07), 128u);
}

// With no report IDs, numbered is false, yet lengths still count a leading byte: 8 data bytes give
// 9, and one LED byte gives 2. The six key codes form an array at bit 16, after the modifier and
// reserved bytes, so the usage list holds at most 8 + 6 = 14.
TEST(HidDescriptor, BootKeyboardAndMouse) {
    HidDescriptor kb;
    ASSERT_TRUE(ParseReportDescriptor(kSimBootKeyboardDescriptor, kb));
    ASSERT_EQ(kb.collections.size(), 1u);
    EXPECT_FALSE(kb.numbered);
    const HidCollectionInfo& k = kb.collections[0];
    EXPECT_EQ(k.reportLength[In], 9);   // modifiers, reserved byte, six key codes
    EXPECT_EQ(k.reportLength[Out], 2);  // five LEDs and padding
    ASSERT_EQ(k.buttonCaps[In].size(), 2u);
    EXPECT_TRUE(k.buttonCaps[In][1].isArray);
    EXPECT_EQ(k.buttonCaps[In][1].reportCount, 6);
    EXPECT_EQ(k.buttonCaps[In][1].bitOffset, 16u);
    EXPECT_EQ(k.buttonCaps[Out][0].usagePage, 0x08);
    EXPECT_EQ(MaxUsageListLength(k, HidReportType::Input, 0x07), 14u);  // 8 modifiers + 6 keys

    // Y at bit 24 and the wheel at bit 40 leave 16 bits for Y. The wheel's 8 bits end the data at
    // bit 48, which is 6 bytes, plus the leading byte gives 7.
    HidDescriptor mouse;
    ASSERT_TRUE(ParseReportDescriptor(kSimMouseDescriptor, mouse));
    const HidCollectionInfo& m = mouse.collections[0];
    EXPECT_EQ(m.usage, 0x02);
    EXPECT_EQ(m.linkCollectionCount, 2);  // application and physical
    EXPECT_EQ(m.reportLength[In], 7);
    ASSERT_EQ(m.buttonCaps[In].size(), 1u);
    EXPECT_TRUE(m.buttonCaps[In][0].isRange);
    EXPECT_EQ(m.buttonCaps[In][0].linkCollection, 1);
    EXPECT_EQ(m.buttonCaps[In][0].linkUsage, 0x01);
    ASSERT_EQ(m.valueCaps[In].size(), 3u);  // X and Y each get their own field, then the wheel
    EXPECT_EQ(m.valueCaps[In][0].usageMin, 0x30);
    EXPECT_EQ(m.valueCaps[In][1].usageMin, 0x31);
    EXPECT_EQ(m.valueCaps[In][1].bitOffset, 24u);
    EXPECT_EQ(m.valueCaps[In][0].logicalMin, -32767);
    EXPECT_FALSE(m.valueCaps[In][0].isAbsolute);
    EXPECT_EQ(m.valueCaps[In][2].logicalMin, -127);
    EXPECT_EQ(m.valueCaps[In][2].bitOffset, 40u);

    // SummarizeCaps copies lengths and cap counts out of the collection; a mouse with no output
    // report summarises to an output length of 0.
    HidCaps caps = SummarizeCaps(m);
    EXPECT_EQ(caps.inputReportByteLength, 7);
    EXPECT_EQ(caps.numberInputValueCaps, 3);
    EXPECT_EQ(caps.outputReportByteLength, 0);
}

// Each case must fail, set a non-empty error and leave the output as it was; the output is
// pre-sized to one collection, which checks that. The named cases break one rule each.
TEST(HidDescriptor, MalformedDescriptorsAreRefused) {
    const std::vector<uint8_t> collectionOpen = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01};
    // Wraps a body between the opening bytes and an end-collection byte, so each body is parsed
    // inside one open application collection.
    auto withBody = [&](std::vector<uint8_t> body) {
        std::vector<uint8_t> d = collectionOpen;
        d.insert(d.end(), body.begin(), body.end());
        d.push_back(0xC0);
        return d;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"item data cut off", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x26, 0xFF}},
        {"long item cut off", {0xFE, 0x10, 0x00, 0x01, 0x02}},
        {"end without collection", {0xC0}},
        {"collection never closed", collectionOpen},
        {"no collection", {0x05, 0x01, 0x09, 0x06}},
        {"main item outside a collection", {0x75, 0x08, 0x95, 0x01, 0x81, 0x02}},
        {"report ID 0", withBody({0x85, 0x00})},
        {"report size too large", withBody({0x76, 0x01, 0x01})},
        {"report count too large", withBody({0x96, 0x01, 0x10})},
        {"report longer than 4096 bytes",
         withBody({0x75, 0x08, 0x95, 0xFF, 0x81, 0x02, 0x96, 0x00, 0x10, 0x81, 0x02})},
        {"pop without push", withBody({0xB4})},
        {"too many button fields",
         withBody({0x75, 0x01, 0x96, 0x00, 0x08, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02})},
        {"too many value usages", withBody({0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x75, 0x02, 0x96, 0x00,
                                            0x10, 0x81, 0x02, 0x81, 0x02})},
        {"usage minimum without maximum",
         withBody({0x19, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02})},
        {"inverted usage range",
         withBody({0x19, 0x05, 0x29, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02})},
        {"reserved item type", withBody({0x0C})},
        {"report IDs on some reports only",
         withBody({0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01, 0x81, 0x02})},
        {"two collections share a report ID",
         {0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0,
          0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x01, 0x91, 0x02, 0xC0}},
        {"two collections without report IDs",
         {0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0,
          0x09, 0x02, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0}},
    };
    for (const Case& c : cases) {
        HidDescriptor d;
        d.collections.resize(1);  // a refused parse leaves the output alone
        std::string error;
        EXPECT_FALSE(ParseReportDescriptor(c.bytes.data(), c.bytes.size(), d, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(d.collections.size(), 1u) << c.name;
    }

    // Forty nested collections are refused even though each is closed.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 40; ++i)
        deep.insert(deep.end(), {0xA1, 0x00});
    for (int i = 0; i < 40; ++i)
        deep.push_back(0xC0);
    HidDescriptor d;
    EXPECT_FALSE(ParseReportDescriptor(deep, d));

    // Twenty pushes with no pop are refused.
    std::vector<uint8_t> pushes;
    for (int i = 0; i < 20; ++i)
        pushes.push_back(0xA4);
    EXPECT_FALSE(ParseReportDescriptor(withBody(pushes), d));

    // 1100 local usages piled up before any main item are refused.
    std::vector<uint8_t> usages;
    for (int i = 0; i < 1100; ++i)
        usages.insert(usages.end(), {0x09, 0x01});
    EXPECT_FALSE(ParseReportDescriptor(withBody(usages), d));

    // A descriptor one byte over kHidMaxDescriptorSize is refused, whatever its bytes.
    std::vector<uint8_t> oversized(kHidMaxDescriptorSize + 1, 0x00);
    EXPECT_FALSE(ParseReportDescriptor(oversized, d));
}

// Every truncation and many random corruptions of real descriptors are either parsed or
// refused; the parser never reads past the end (run under a sanitizer build to see it).
TEST(HidDescriptor, TruncatedAndCorruptedDescriptorsNeverCrash) {
    // n runs from 0 up to one byte short, so every proper prefix is tried but never the whole
    // descriptor.
    const std::vector<uint8_t>* sources[] = {&kSimCommandInterfaceDescriptor,
                                             &kSimBootKeyboardDescriptor, &kSimMouseDescriptor};
    // Only prefixes that end after a closed top-level collection (and the whole items that may
    // follow it) are whole descriptors: three per inner collection end of the keyboard.
    const int wholePrefixes[] = {9, 0, 0};
    for (int s = 0; s < 3; ++s) {
        int accepted = 0;
        for (size_t n = 0; n < sources[s]->size(); ++n) {
            std::vector<uint8_t> cut(sources[s]->begin(), sources[s]->begin() + std::ptrdiff_t(n));
            HidDescriptor d;
            if (ParseReportDescriptor(cut, d)) ++accepted;
        }
        EXPECT_EQ(accepted, wholePrefixes[s]) << "descriptor " << s;
    }
    // The fixed seed makes the corruptions the same on every run, so a failure can be replayed.
    // Rounds take the three sources in turn and overwrite one to four random positions with random
    // bytes.
    std::mt19937 random(1234);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = *sources[round % 3];
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = uint8_t(random());
        HidDescriptor d;
        if (!ParseReportDescriptor(bytes, d)) continue;
        ++parsed;
        // Whatever was accepted must be safe to unpack.
        for (const HidCollectionInfo& c : d.collections) {
            std::vector<HidDataItem> items = BuildDataItems(c, HidReportType::Input);
            std::vector<uint8_t> report(c.reportLength[0] ? c.reportLength[0] : 1, 0xFF);
            if (!c.reportIds[0].empty()) report[0] = c.reportIds[0][0];
            UnpackReport(report.data(), report.size(), HidReportType::Input, items, c);
        }
    }
    // At least one corrupted descriptor must still parse, or the unpacking above would never be
    // exercised.
    EXPECT_GT(parsed, 0);
}

// Of the delimited set, only the first range (1..2) is kept for the two-bit button field. The
// extended usage brings its own page 0x0C, overriding the page in force. X after it takes page 1,
// which the pop restored.
TEST(HidDescriptor, ExtendedUsagesPushPopAndDelimiters) {
    const std::vector<uint8_t> bytes = {
        0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,                                      // mouse
        0xA4,                                                                    // push (page 1)
        0x05, 0x09,                                                              // page 9
        0xA9, 0x01, 0x19, 0x01, 0x29, 0x02, 0x19, 0x10, 0x29, 0x11, 0xA9, 0x00,  // delimited
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x02, 0x81, 0x02,
        0xB4,                          // pop: page 1 again
        0x0B, 0x38, 0x02, 0x0C, 0x00,  // extended usage 0x000C:0x0238
        0x09, 0x30,                    // X on page 1
        0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0,
    };
    HidDescriptor d;
    ASSERT_TRUE(ParseReportDescriptor(bytes, d));
    const HidCollectionInfo& c = d.collections[0];
    ASSERT_EQ(c.buttonCaps[0].size(), 1u);
    EXPECT_EQ(c.buttonCaps[0][0].usageMin, 1);  // the first alternative of the delimiter set
    EXPECT_EQ(c.buttonCaps[0][0].usageMax, 2);
    ASSERT_EQ(c.valueCaps[0].size(), 2u);
    EXPECT_EQ(c.valueCaps[0][0].usagePage, 0x0C);
    EXPECT_EQ(c.valueCaps[0][0].usageMin, 0x238);
    EXPECT_EQ(c.valueCaps[0][1].usagePage, 0x01);
    EXPECT_EQ(c.valueCaps[0][1].usageMin, 0x30);
}

// Two shapes of real devices' descriptors that the kernel takes: a 0x00 byte (an unknown main
// item) after the last collection or between items, and a Usage Page that changes between the
// usages of one main item.
TEST(HidDescriptor, WhatTheKernelToleratesIsTakenAsItTakesIt) {
    // The plain keyboard is the reference. A 0x00 byte after the end, or right after the
    // collection opens, must change neither the input length nor the modifier field.
    const std::vector<uint8_t> keyboard = {
        0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0,
    };
    std::vector<uint8_t> trailing = keyboard, inside = keyboard;
    trailing.push_back(0x00);
    inside.insert(inside.begin() + 6, 0x00);  // right after the collection opens
    HidDescriptor plain;
    ASSERT_TRUE(ParseReportDescriptor(keyboard, plain));
    for (const auto* bytes : {&trailing, &inside}) {
        HidDescriptor d;
        std::string error;
        ASSERT_TRUE(ParseReportDescriptor(*bytes, d, &error)) << error;
        ASSERT_EQ(d.collections.size(), 1u);
        EXPECT_EQ(d.collections[0].reportLength[In], plain.collections[0].reportLength[In]);
        ASSERT_EQ(d.collections[0].buttonCaps[In].size(), 1u);
        EXPECT_EQ(d.collections[0].buttonCaps[In][0].usageMin, 0xE0);
        EXPECT_EQ(d.collections[0].buttonCaps[In][0].usagePage, 0x07);
    }

    // Buttons 1 and 2 were declared under page 9 and volume up under page 0x0C. Each keeps the
    // page in force when it was declared, giving one button cap per usage.
    const std::vector<uint8_t> gamepad = {
        0x05, 0x01, 0x09, 0x05, 0xA1, 0x01,  // gamepad
        0x05, 0x09, 0x09, 0x01, 0x09, 0x02,  // buttons 1 and 2
        0x05, 0x0C, 0x09, 0xE9,              // then, on the consumer page, volume up
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x95, 0x05, 0x81,
        0x03, 0x09, 0x30, 0x09, 0x31,  // X and Y, written before their page
        0x05, 0x01, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0,
    };
    HidDescriptor d;
    ASSERT_TRUE(ParseReportDescriptor(gamepad, d));
    const auto& buttons = d.collections[0].buttonCaps[In];
    ASSERT_EQ(buttons.size(), 3u);
    const std::pair<uint16_t, uint16_t> expected[] = {{0x09, 1}, {0x09, 2}, {0x0C, 0xE9}};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::make_pair(buttons[i].usagePage, buttons[i].usageMin), expected[i]) << i;
    // No usage was declared under the page in force at the main item: they all take it.
    const auto& values = d.collections[0].valueCaps[In];
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(std::make_pair(values[0].usagePage, values[0].usageMin),
              std::make_pair(uint16_t(1), uint16_t(0x30)));
    EXPECT_EQ(std::make_pair(values[1].usagePage, values[1].usageMin),
              std::make_pair(uint16_t(1), uint16_t(0x31)));
}
