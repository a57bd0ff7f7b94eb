// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "LightTestSupport.h"
#include "core/lighting/LightEffects.h"
#include "core/lighting/MouseEffects.h"

using namespace tavro;
using tavro::test::Lit;
using tavro::test::Settings;

// Settings(0, 4, 4, 1, 1) selects mode 0 with Fx and MultiColor on; group g lights both light g
// and light 13 - g with ColorWheel[2 + 7 * g], so group 3 shows ColorWheel[23].
TEST(MouseEffects, WaveColoursTheSevenGroups) {
    LightState s(15);
    s.lightInfo = Settings(0, 4, 4, 1, 1);
    LightMouseWave(s);
    for (int group = 0; group < 7; ++group) {
        const LightColor expected = Lit(ColorWheel[2 + 7 * group], 255);
        EXPECT_EQ(s.lightColors[group], expected);
        EXPECT_EQ(s.lightColors[13 - group], expected);
    }
    // Light 14 takes the colour of group 6, the group that also lights lights 6 and 7.
    EXPECT_EQ(s.lightColors[14], s.lightColors[6]);

    // With one colour and phase reset, each group is offset 7 steps along the wave curve: light 8
    // belongs to group 5 and reads WaveCurve[35], while group 0 reads WaveCurve[0].
    s.lightInfo.MultiColor = 0;
    s.lightInfo.Fx = 0;
    s.effectPhase = 0;
    LightMouseWave(s);  // phase 95: the curve starts again at 0
    EXPECT_EQ(s.lightColors[0], Lit({10, 20, 30}, ScaleBy(255, WaveCurve[0])));
    EXPECT_EQ(s.lightColors[8], Lit({10, 20, 30}, ScaleBy(255, WaveCurve[35])));  // group 5
}

// ResetMarquee first, because the marquee position is kept in the state between calls.
TEST(MouseEffects, MarqueeRunsALitGroupRoundInTheDirection) {
    LightState s(15);
    s.ResetMarquee();
    s.lightInfo = Settings(5, 4, 4, 1, 0, {5, 5, 5});
    LightMouseMarquee(s);  // cell 0 lights group 0, then the marquee moves up
    // The leading group is lit at ScaleBy(255, 215); on the next call it moves to group 1 while
    // group 0 falls to 175, so the lit group leaves a fading tail.
    EXPECT_EQ(s.lightColors[0], Lit({5, 5, 5}, ScaleBy(255, 215)));
    EXPECT_EQ(s.lightColors[13], s.lightColors[0]);
    EXPECT_EQ(s.lightColors[1].a, 0);
    LightMouseMarquee(s);
    EXPECT_EQ(s.lightColors[1], Lit({5, 5, 5}, ScaleBy(255, 215)));
    EXPECT_EQ(s.lightColors[0], Lit({5, 5, 5}, ScaleBy(255, 175)));

    // With MultiColor the groups hold their colour while the leading group is lit.
    s.ResetMarquee();
    // With MultiColor the alpha still changes as the marquee moves, so only the RGB part of light
    // 0 is compared across two calls.
    s.lightInfo.MultiColor = 1;
    LightMouseMarquee(s);
    const LightColor first = s.lightColors[0];
    LightMouseMarquee(s);
    EXPECT_EQ((Rgb{s.lightColors[0].r, s.lightColors[0].g, s.lightColors[0].b}),
              (Rgb{first.r, first.g, first.b}));
}

TEST(MouseEffects, AllSpotsFlareOnlyInSpotMode) {
    // In mode 2 TriggerAllSpots changes nothing, so light 3 stays at level 0.
    LightState s(15);
    s.lightInfo = Settings(2, 4, 4, 0, 0);
    TriggerAllSpots(s);
    EXPECT_EQ(s.lightLevels[3], 0);

    s.lightInfo = Settings(6, 4, 4, 0, 0, {9, 9, 9});
    TriggerAllSpots(s);
    // In mode 6 every one of the 15 spots starts rising at full level with a hue inside the
    // 192-entry wheel.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(s.spotState[i], 1);
        EXPECT_EQ(s.lightLevels[i], 255);
        EXPECT_LT(s.lightHues[i], 192);
    }
    // The first pass only turns state 1 into state 2; the level first drops on the second pass,
    // from 255 to 240.
    LightMouseSpots(s);  // at the top: starts falling
    EXPECT_EQ(s.spotState[4], 2);
    LightMouseSpots(s);
    EXPECT_EQ(s.lightLevels[4], 240);
    EXPECT_EQ(s.lightColors[4], Lit({9, 9, 9}, ScaleBy(255, 240)));
    for (int i = 0; i < 20; ++i)
        LightMouseSpots(s);
    EXPECT_EQ(s.lightLevels[4], 0);
}

// Unlike the mouse wave, the pad wave does not mirror: light i takes ColorWheel[(2 + 7 * i) %
// 192], so light 14 reads ColorWheel[100].
TEST(PadEffects, WaveMarqueeAndPairs) {
    LightState s(15);
    s.lightInfo = Settings(0, 4, 4, 1, 1);
    LightPadWave(s);
    EXPECT_EQ(s.lightColors[0], Lit(ColorWheel[2], 255));
    EXPECT_EQ(s.lightColors[14], Lit(ColorWheel[(2 + 7 * 14) % 192], 255));

    // The marquee seeds and moves on every second call only.
    s.ResetMarquee();
    // The first marquee call leaves light 0 dark; the second lights it at 215 and sets marquee[1],
    // so movement happens on every second call.
    s.lightInfo = Settings(6, 4, 4, 1, 0, {1, 2, 3});
    LightPadMarquee(s);
    EXPECT_EQ(s.lightColors[0].a, 0);
    LightPadMarquee(s);
    EXPECT_EQ(s.lightColors[0], Lit({1, 2, 3}, ScaleBy(255, 215)));
    EXPECT_EQ(s.marquee[1], 1);

    // The pairs run against the direction: cell 0 moves to the end of the first eight cells.
    s.ResetMarquee();
    // Two pair calls after a reset leave marquee[7] set, and lights 1 and 14 show the same colour
    // at alpha 215.
    LightPadPairs(s);
    LightPadPairs(s);
    EXPECT_EQ(s.marquee[7], 1);
    EXPECT_EQ(s.lightColors[1], s.lightColors[14]);
    EXPECT_EQ(s.lightColors[1].a, ScaleBy(255, 215));
}
