// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/lighting/KeyboardEffects.h"
#include "core/lighting/LightTables.h"

using namespace tavro;

namespace {
// Collects every entry of a fixed-size byte table that differs from the `none` marker, widened to
// int and kept in table order, so callers can compare prefixes and count the real entries.
template <size_t N>
std::vector<int> Valid(const uint8_t (&table)[N], int none = kNoLight) {
    std::vector<int> out;
    for (uint8_t v : table) {
        if (v != none) out.push_back(v);
    }
    return out;
}
// A set drops repeats, so its size matches the vector's only when no value occurs twice; an empty
// vector counts as distinct.
bool Distinct(const std::vector<int>& v) {
    return std::set<int>(v.begin(), v.end()).size() == v.size();
}
// True when every entry is a key-light index in [0, kKeyLights); an empty vector also passes.
bool AllKeyLights(const std::vector<int>& v) {
    return std::all_of(v.begin(), v.end(), [](int x) { return x >= 0 && x < kKeyLights; });
}
}  // namespace

// The samples sit at the ends of ramps 32 entries apart (0 and 31, 32 and 63), and index 191 comes
// back to pure red, so the wheel spans 192 distinct entries.
TEST(LightTables, ColorWheelIsSixRampsRepeatedOverEveryByte) {
    EXPECT_EQ(ColorWheel[0], (Rgb{255, 1, 0}));
    EXPECT_EQ(ColorWheel[31], (Rgb{255, 255, 0}));
    EXPECT_EQ(ColorWheel[32], (Rgb{248, 255, 0}));
    EXPECT_EQ(ColorWheel[63], (Rgb{0, 255, 0}));
    EXPECT_EQ(ColorWheel[96], (Rgb{0, 248, 255}));
    EXPECT_EQ(ColorWheel[140], (Rgb{50, 0, 255}));
    EXPECT_EQ(ColorWheel[191], (Rgb{255, 0, 0}));
    // Entries 192 to 255 repeat entries 0 to 63, so any uint8_t index reads a defined colour
    // without taking it modulo 192.
    for (int i = 192; i < 256; ++i)
        EXPECT_EQ(ColorWheel[i], ColorWheel[i - 192]) << i;
}

TEST(LightTables, CurvesRiseAndFallSymmetrically) {
    // Entry i mirrors entry 127 - i, so the curve rises over 0..63 to 255 at 63 and falls back the
    // same way over 64..127.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(BreathCurve[i], BreathCurve[127 - i]);
    EXPECT_EQ(BreathCurve[0], 0);
    EXPECT_EQ(BreathCurve[17], 24);
    EXPECT_EQ(BreathCurve[63], 255);
    // The wave is the breathing rise from 22 on.
    EXPECT_EQ(WaveCurve[0], 22);
    EXPECT_EQ(WaveCurve[47], 255);
    // WaveCurve[i] is BreathCurve[16 + i] for the first 48 entries and mirrors about 95, so
    // WaveCurve[47] = BreathCurve[63] = 255 and WaveCurve[48] repeats it.
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(WaveCurve[i], BreathCurve[16 + i]);
        EXPECT_EQ(WaveCurve[95 - i], WaveCurve[i]);
    }
    // One twinkle: the given rise, a fall that is still lit at 87, then dark.
    const uint8_t rise[] = {0,   4,   8,   14,  22,  33,  45,  61,  77,  84,  100, 110, 120,
                            130, 140, 150, 158, 166, 175, 182, 191, 204, 220, 234, 255};
    // The 25 given values must be the first 25 entries, ending at the peak of 255 at index 24.
    EXPECT_TRUE(std::equal(std::begin(rise), std::end(rise), TwinkleCurve));
    // std::greater<> makes is_sorted check a non-increasing run, so from the peak at 24 through
    // index 88 the level never rises.
    EXPECT_TRUE(std::is_sorted(TwinkleCurve + 24, TwinkleCurve + 89, std::greater<>()));
    EXPECT_GT(TwinkleCurve[87], 0);
    // Indices 88 to 191 are all zero, so a counter anywhere in that range reads dark.
    EXPECT_TRUE(
        std::all_of(TwinkleCurve + 88, TwinkleCurve + 192, [](uint8_t v) { return v == 0; }));
}

TEST(LightTables, KeyboardGeometryCoversEveryKeyLightOnce) {
    std::vector<int> cells;
    // Only matrix entries below kKeyLights are keys; anything else is a gap in the grid.
    for (const auto& column : KeyMatrix) {
        for (uint8_t light : column) {
            if (light < kKeyLights) cells.push_back(light);
        }
    }
    // 126 distinct cells means no key light is listed twice in the matrix.
    EXPECT_EQ(cells.size(), 126u);
    EXPECT_TRUE(Distinct(cells));

    // Valid drops every kNoLight, so 111 survivors plus an all-kNoLight tail of 15 shows the first
    // 111 entries hold no marker at all.
    const std::vector<int> snake = Valid(LedOrder);
    EXPECT_EQ(snake.size(), 111u);
    EXPECT_TRUE(Distinct(snake) && AllKeyLights(snake));
    EXPECT_TRUE(
        std::all_of(LedOrder + 111, LedOrder + 126, [](uint8_t v) { return v == kNoLight; }));

    // Every ring cell is a key of the snake, so LookupLed finds it.
    for (const auto& ring : RingMatrix) {
        // kNoLight entries are gaps in a ring; every other entry must come back unchanged from
        // LookupLed.
        for (uint8_t entry : ring) {
            if (entry == kNoLight) continue;
            EXPECT_EQ(LookupLed(entry), entry);
        }
    }
    // Light 16 and the value 200 are both answered with kNoLight.
    EXPECT_EQ(LookupLed(16), kNoLight);
    EXPECT_EQ(LookupLed(200), kNoLight);
}

TEST(LightTables, StarTablesPickDistinctKeyLights) {
    // ASSERT rather than EXPECT, because the prefix comparison below reads 27 elements of `order`.
    const std::vector<int> order = Valid(StarOrder);
    ASSERT_EQ(order.size(), 111u);
    EXPECT_TRUE(Distinct(order) && AllKeyLights(order));
    const std::vector<int> listed = {15, 14, 13, 12, 11, 10, 9,   8,   7,   6,   5,   4,   3,  2,
                                     1,  0,  21, 42, 63, 84, 105, 106, 107, 108, 109, 125, 110};
    EXPECT_TRUE(std::equal(listed.begin(), listed.end(), order.begin()));
    // In the star order, light 77 comes exactly three places after light 62.
    EXPECT_EQ(std::find(order.begin(), order.end(), 77) - std::find(order.begin(), order.end(), 62),
              3);

    // The 104 positions are distinct and all below 111, the length of the valid star order, so
    // each one can index it.
    const std::vector<int> positions(std::begin(StarPositions), std::end(StarPositions));
    EXPECT_EQ(positions.size(), 104u);
    EXPECT_TRUE(Distinct(positions));
    EXPECT_LT(*std::max_element(positions.begin(), positions.end()), 111);
    const std::vector<int> first = {88, 24, 101, 57, 16, 69, 35, 34};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), positions.begin()));
}

TEST(LightTables, RainLightsEveryKeyAndStartsAsGiven) {
    // Only the opening of the first row is fixed; the rest of the table is checked as a whole
    // below.
    const std::vector<int> row0 = {170, 25, 26, 50, 51};
    EXPECT_TRUE(std::equal(row0.begin(), row0.end(), RainTable[0]));
    std::set<int> lit;
    for (const auto& row : RainTable) {
        // Each row must light at least one key after markers are dropped, and the union over all
        // rows reaches 126 distinct key lights.
        const std::vector<int> valid = Valid(row);
        EXPECT_TRUE(AllKeyLights(valid));
        EXPECT_FALSE(valid.empty());
        lit.insert(valid.begin(), valid.end());
    }
    EXPECT_EQ(lit.size(), 126u);
}

TEST(LightTables, FillOrderAndColumnPatternKeepTheGivenValues) {
    // Spot values of the fill order: the sequence breaks at 16, which holds 17, and entries 114
    // and 169 are 0.
    EXPECT_EQ(FillOrder[15], 15);
    EXPECT_EQ(FillOrder[16], 17);
    EXPECT_EQ(FillOrder[20], 41);
    EXPECT_EQ(FillOrder[40], 21);
    EXPECT_EQ(FillOrder[62], 78);
    EXPECT_EQ(FillOrder[66], 170);
    EXPECT_EQ(FillOrder[109], 105);
    EXPECT_EQ(FillOrder[113], 170);
    EXPECT_EQ(FillOrder[114], 0);
    EXPECT_EQ(FillOrder[169], 0);

    // The first and third columns must match these six levels exactly.
    const uint8_t column0[] = {72, 52, 32, 12, 182, 162};
    const uint8_t column2[] = {120, 100, 80, 60, 40, 20};
    EXPECT_TRUE(std::equal(std::begin(column0), std::end(column0), ColumnPattern[0]));
    EXPECT_TRUE(std::equal(std::begin(column2), std::end(column2), ColumnPattern[2]));
    // Levels double as twinkle counters advancing by 2: even and inside the curve.
    for (const auto& column : ColumnPattern) {
        // The int cast makes a failing value print as a number rather than a character.
        for (uint8_t v : column)
            EXPECT_TRUE(v % 2 == 0 && v < 192) << int(v);
    }
}
