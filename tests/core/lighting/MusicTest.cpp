// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LightTestSupport.h"
#include "core/lighting/LightEffects.h"
#include "core/lighting/MusicEffects.h"

using namespace tavro;
using tavro::test::Lit;
using tavro::test::Settings;

namespace {

// Foreground and background share no channel, so a lit bar cell and a quiet cell are told apart by
// colour alone.
constexpr Rgb kFg = {200, 0, 0};
constexpr Rgb kBg = {0, 0, 50};

// Each test starts in music mode 29 in both the settings record and the device light, with kBg and
// kFg placed in the audio settings in field order, background first.
struct Music : ::testing::Test {
    LightState s{kMaxLights};
    void SetUp() override {
        s.lightInfo = Settings(29, 4, 4, 1, 0);
        s.deviceLight.mode = 29;
        s.audioLightInfo = {0, kBg.r, kBg.g, kBg.b, kFg.r, kFg.g, kFg.b, 0, 0};
    }
    // The vector is taken by value so brace lists such as {1, 2, 3} can be fed directly.
    void Feed(std::vector<int32_t> levels) { FeedAudioLevels(s, levels.data(), levels.size()); }
    // All-zero levels show that the last feed or effect consumed what it was given.
    bool LevelsConsumed() const {
        return std::all_of(std::begin(s.audioLevels), std::end(s.audioLevels),
                           [](int32_t v) { return v == 0; });
    }
};

}  // namespace

// The raw height is 600 minus three tenths of the level in integer arithmetic: 2004 gives 600 -
// 601 = -1. The clamped height turns any negative raw value into 500, while 2001 (raw 0) stays 0.
TEST(BarHeight, IsSixHundredMinusTheScaledLevel) {
    struct Case {
        int32_t level;
        int height, raw;
    } cases[] = {
        {0, 600, 600}, {1000, 300, 300}, {2000, 0, 0},
        {2001, 0, 0},  {2004, 500, -1},  {3000, 500, -300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BarHeight(c.level), c.height) << c.level;
        EXPECT_EQ(RawBarHeight(c.level), c.raw) << c.level;
    }
}

// AudioMode 0 keeps the levels for the picture, so the feed itself can be inspected.
TEST_F(Music, FeedKeepsOnlyTheLevelsGiven) {
    s.audioLightInfo.AudioMode = 0;
    Feed(std::vector<int32_t>(30, 7));
    EXPECT_TRUE(std::all_of(std::begin(s.audioLevels), std::end(s.audioLevels),
                            [](int32_t v) { return v == 7; }));
    // A shorter feed zeroes the slots past its end instead of leaving the previous sevens there.
    Feed({1, 2, 3});
    EXPECT_EQ(s.audioLevels[2], 3);
    EXPECT_EQ(s.audioLevels[3], 0);
    EXPECT_EQ(s.audioLevels[24], 0);
    // A null buffer leaves every level zero, whatever count is passed.
    FeedAudioLevels(s, nullptr, 500);
    EXPECT_TRUE(LevelsConsumed());
}

// Each block of 25 levels at 1000 adds 13 to the ripple total, so five blocks reach 65, still
// below 71.
TEST_F(Music, RippleModeSeedsARippleEachTimeTheBeatAddsUpTo71) {
    s.audioLightInfo.AudioMode = 2;
    const std::vector<int32_t> beat(25, 1000);  // height 300: 13 per block
    for (int block = 1; block <= 5; ++block) {
        Feed(beat);
        EXPECT_TRUE(LevelsConsumed());
    }
    EXPECT_EQ(s.rippleTotal, 65);
    EXPECT_EQ(s.ripplePlanes[0][10], 0);
    // The sixth block reaches 78, which clears the total to 0 and seeds a ripple at key 51 in
    // planes 0 and 3.
    Feed(beat);
    EXPECT_EQ(s.rippleTotal, 0);
    EXPECT_EQ(s.ripplePlanes[0][10], 1 << 2);  // key 51: column 10, row 2
    EXPECT_EQ(s.ripplePlanes[3][10], 1 << 2);

    // After one pass the seeded key reads level 210 in the foreground, while untouched keys show
    // the background at full alpha.
    MusicH(s);  // the ripple lights key 51, which then decays on the music curve
    EXPECT_EQ(s.lightLevels[51], 210);
    EXPECT_EQ(s.lightColors[51], Lit(kFg, ScaleBy(255, 210)));
    EXPECT_EQ(s.lightColors[0], Lit(kBg, 255));

    // Outside music mode the levels wait for the picture.
    s.deviceLight.mode = 6;
    Feed(beat);
    EXPECT_EQ(s.audioLevels[0], 1000);
}

TEST_F(Music, ColumnBarsRiseFromTheBottomAndFallFromTheTop) {
    std::vector<int32_t> levels(25, 0);
    // Only level 10 is loud; its height of 0 fills the column from row 1 down, and the lit cells
    // carry alpha 254 rather than 255.
    levels[10] = 2000;  // height 0: rows 1-5 of column 10
    Feed(levels);
    MusicA(s);
    EXPECT_TRUE(LevelsConsumed());
    for (int light : {30, 51, 72, 92, 109})
        EXPECT_EQ(s.lightColors[light], Lit(kFg, 254)) << light;
    EXPECT_EQ(s.lightColors[7], Lit(kBg, 255));  // row 0 of the column
    EXPECT_EQ(s.lightColors[1], Lit(kBg, 255));  // a quiet column

    // With no new levels, the top cell of the bar drops to 210 while the lower cells keep 255.
    MusicA(s);  // silence: the top of the bar fades first
    EXPECT_EQ(s.lightLevels[30], 210);
    EXPECT_EQ(s.lightLevels[51], 255);
    EXPECT_EQ(s.lightLevels[109], 255);

    // With seven colours on, light 109 takes its hue from the wheel at the effect phase plus 110.
    s.audioLightInfo.SevenColorFlags = 1;
    Feed(levels);
    MusicA(s);
    EXPECT_EQ(s.lightColors[109], Lit(ColorWheel[(s.effectPhase + 110) % 192], 254));
}

TEST_F(Music, RowBarsGrowFromTheLeft) {
    std::vector<int32_t> levels(25, 0);
    // Band 5 sums the six levels 17 to 22, so 6000 divided by 3 gives 2000.
    std::fill(levels.begin() + 17, levels.begin() + 23, 1000);  // band 5: 6000 / 3 = 2000
    Feed(levels);
    MusicB(s);
    EXPECT_EQ(s.lightLevels[18], 255);  // row 0, column 20
    EXPECT_EQ(s.lightLevels[19], 0);    // column 21 is past the bar's end
    EXPECT_EQ(s.lightLevels[21], 0);    // row 1 stays quiet
}

// At full loudness ring k takes ColorWheel[9 * (k + 1)]: ring 0 reads entry 9 and ring 11 entry
// 108.
TEST_F(Music, RingsLightUpWithLoudness) {
    Feed(std::vector<int32_t>(25, 2000));
    MusicE(s);
    EXPECT_EQ(s.lightColors[51], Lit(ColorWheel[9], 255));     // ring 0
    EXPECT_EQ(s.lightColors[118], Lit(ColorWheel[108], 255));  // ring 11
    // In silence the ring level drops from 255 to 215 and the colour keeps its wheel entry.
    Feed(std::vector<int32_t>(25, 0));
    MusicE(s);  // silence: every ring fades and keeps its colour
    EXPECT_EQ(s.lightLevels[118], 215);
    EXPECT_EQ(s.lightColors[118], Lit(ColorWheel[108], ScaleBy(255, 215)));
}

TEST_F(Music, PeaksAndPicturesOnlyLightKeyLights) {
    std::vector<int32_t> levels(25, 0);
    // Column 10 reads level 11, so at height 0 only its peak cell at row 1 (light 30) is lit.
    levels[11] = 2000;  // column 10 reads level 11: its peak is row 1
    Feed(levels);
    MusicF(s);
    EXPECT_EQ(s.lightLevels[30], 255);
    EXPECT_EQ(s.lightLevels[51], 0);
    EXPECT_EQ(s.lightLevels[72], 0);

    // Modes 0 to 6 each run 20 passes with rising loudness, and every light from kKeyLights up to
    // kMaxLights must stay zero throughout.
    for (uint8_t mode = 0; mode <= 6; ++mode) {
        LightState t(kMaxLights);
        t.lightInfo = Settings(29, 4, 4, 1, 1);
        t.audioLightInfo.AudioMode = mode;
        t.audioLightInfo.SevenColorFlags = 1;
        for (int step = 0; step < 20; ++step) {
            std::vector<int32_t> loud(25, 2500 + 100 * step);
            FeedAudioLevels(t, loud.data(), loud.size());
            LightMusic(t);
        }
        for (int i = kKeyLights; i < kMaxLights; ++i)
            EXPECT_EQ(t.lightColors[i], LightColor{}) << int(mode);
    }

    // AudioMode 9 has no picture, so LightMusic leaves the fed level in slot 11 as it was.
    s.audioLightInfo.AudioMode = 9;  // no picture: the levels stay
    Feed(levels);
    LightMusic(s);
    EXPECT_EQ(s.audioLevels[11], 2000);
}
