// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/macros/MacroBlocks.h"
#include "core/macros/MacroStore.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/profiles/JsonFile.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

// Rows alternate down and up, buttons cycle 4, 5, 6, and the delay text is i * 100, so every macro
// written here has a known event count.
std::vector<MacroEvent> Events(int n, int type = 10) {
    std::vector<MacroEvent> events;
    for (int i = 0; i < n; ++i)
        events.push_back({i % 2 ? "up" : "down", type, 4 + i % 3, std::to_string(i * 100)});
    return events;
}

// Reads a little-endian 16-bit value at a byte offset of a built block.
uint16_t At16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// Macros are added and saved in the given order, so macro i holds eventCounts[i] events.
void WriteMacros(const std::string& folder, const std::vector<int>& eventCounts) {
    MacroStore store;
    store.SetDataFolder(folder);
    store.LoadMacroList();
    for (int n : eventCounts) {
        ASSERT_FALSE(store.AddMacro().empty());
        ASSERT_EQ(store.SaveMacro(Events(n)), 1);
    }
}

}  // namespace

TEST(MacroBlocks, ExactBytesOfASmallBlock) {
    const std::vector<MacroEvent> a = {{"down", 10, 0x04, "300"}, {"up", 10, 0x04, Json::Value(0)}};
    const std::vector<MacroEvent> b = {{"down", 1, 0x02, "70000"}};
    // L is the total length and 2 is the record count; the first offset is 16 header bytes plus
    // two 2-byte offsets, 16 + 4 = 20.
    const std::vector<uint8_t> expected = {0xAA, 0x55, 0x28, 0x00, 0x02, 0x00, 0,    0,    0,
                                           0,    0,    0,    0,    0,    0,    0,  // header, L = 40
                                           0x14, 0x00, 0x20, 0x00,  // offsets 20 and 32
                                           0x02, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x8A, 0x04, 0x00,
                                           0x00, 0x0A, 0x04, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                                           0x81, 0x02};
    EXPECT_EQ(BuildEventBlock({a, b}), expected);
    // With no records only the 16-byte header remains.
    EXPECT_EQ(BuildEventBlock({}).size(), 16u);
    // Length trace: 16 header bytes, 6 bytes per record (3 records = 18) and 4 bytes per event ((6
    // + 0 + 10) * 4 = 64).
    EXPECT_EQ(EventBlockLength({6, 0, 10}), 16u + 18u + 64u);
}

TEST(MacroBlocks, CapacityCheckRefusesBeforeBuilding) {
    test::TempDir dir;
    WriteMacros(dir.Path(), {100, 100, 100, 100, 100, 100, 3, 1});
    std::vector<uint8_t> block{1};
    const std::vector<int> six = {0, 1, 2, 3, 4, 5};
    // Six macros of 100 events need 16 + 6 * 6 + 600 * 4 = 2452 bytes; the refusal is a positive
    // value and the output vector, pre-filled with 1, is cleared.
    EXPECT_EQ(BuildMacroBlock(dir.Path(), six, 16 * 128, block), 102);  // 2452 bytes in 2048
    EXPECT_TRUE(block.empty());
    ASSERT_EQ(BuildMacroBlock(dir.Path(), six, 2452, block), 0);
    EXPECT_EQ(block.size(), 2452u);
    // MacroBlockExcess gives how far a size is over the limit, and 0 when it is not over.
    EXPECT_EQ(MacroBlockExcess(2453, 2452), 1);
    EXPECT_EQ(MacroBlockExcess(100, 2452), 0);

    // Macros in the order asked: 7 first, then 2; indexes outside the list are empty records.
    ASSERT_EQ(BuildMacroBlock(dir.Path(), {7, 6, 40}, 4096, block), 0);
    // Macro 7 has 1 event, macro 6 has 3, index 40 has none: 16 + 3 * 6 + 4 * (1 + 3) = 50 bytes.
    ASSERT_EQ(block.size(), 16u + 18u + 4u * (1 + 3));
    EXPECT_EQ(At16(block, 4), 3);
    EXPECT_EQ(At16(block, At16(block, 16)), 1);
    EXPECT_EQ(At16(block, At16(block, 18)), 3);
    EXPECT_EQ(At16(block, At16(block, 20)), 0);
}

TEST(MacroBlocks, NothingToSendWithoutMacros) {
    test::TempDir dir;
    std::vector<uint8_t> block{1};
    // With no saved macros the result is 0 and the pre-filled vector is emptied.
    EXPECT_EQ(BuildMacroBlock(dir.Path(), {0, 1}, 2048, block), 0);
    EXPECT_TRUE(block.empty());
}

TEST(MacroBlocks, BlocksLongerThanTheirLengthFieldAreRefused) {
    // 4 * 4096 events take 65536 bytes of events alone, past what a 16-bit length holds, so the
    // builder returns an empty block.
    const std::vector<std::vector<MacroEvent>> big(4, Events(4096));
    EXPECT_TRUE(BuildEventBlock(big).empty());
    test::TempDir dir;
    WriteMacros(dir.Path(), {9000, 9000});
    std::vector<uint8_t> block;
    // 18000 events need 72000 bytes, over the 16-bit length, so this is refused with -1 even under
    // a 1 MiB limit.
    EXPECT_EQ(BuildMacroBlock(dir.Path(), {0, 1}, 1 << 20, block), -1);
}

TEST(MacroBlocks, FireKeyBlockOfTheDefaultGuns) {
    std::vector<uint8_t> block;
    ASSERT_TRUE(BuildFireKeyBlock(DefaultDataDir(), block));
    // Four guns: 16 header bytes and four 2-byte offsets (24), then records of 4 + 180 * 4 = 724
    // bytes, so 24 + 4 * 724 = 2920.
    ASSERT_EQ(block.size(), 2920u);
    EXPECT_EQ(At16(block, 0), 0x55AA);
    EXPECT_EQ(At16(block, 2), 2920);
    EXPECT_EQ(At16(block, 4), 4);
    for (int g = 0; g < 4; ++g) {
        const size_t offset = At16(block, 16 + 2 * g);
        EXPECT_EQ(offset, 24u + 724u * g);
        EXPECT_EQ(At16(block, offset), 180);
        // Each bullet starts with a left press of 10 ms and its release.
        EXPECT_EQ(std::vector<uint8_t>(block.begin() + offset + 4, block.begin() + offset + 12),
                  (std::vector<uint8_t>{10, 0, 0x81, 1, 0, 0, 0x01, 1}));
    }

    // A gun without a file is a record without events.
    test::TempDir dir;
    ASSERT_TRUE(
        CopyFileAtomic(DefaultDataDir() + "ShootData_2.Shoot", dir.Path() + "ShootData_2.Shoot"));
    ASSERT_TRUE(BuildFireKeyBlock(dir.Path(), block));
    // 40 = 16 + 4 * 2 + 4 * 4 bytes of headers and offsets, plus 180 * 4 = 720 bytes for the one
    // gun whose file was copied.
    EXPECT_EQ(block.size(), 40u + 720u);
    EXPECT_EQ(At16(block, At16(block, 20)), 180);
    EXPECT_EQ(At16(block, At16(block, 22)), 0);
}
