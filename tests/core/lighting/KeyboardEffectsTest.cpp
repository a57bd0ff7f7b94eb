// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "LightTestSupport.h"
#include "core/lighting/KeyboardEffects.h"
#include "core/lighting/LightEffects.h"

using namespace tavro;
using tavro::test::Lit;
using tavro::test::Settings;

namespace {

// The fixture's own colour. Single-colour expectations are kOwn at an alpha taken from the
// brightness.
constexpr Rgb kOwn = {10, 20, 30};

// Holds a state with room for kMaxLights lights. Use replaces its settings with the given mode,
// fx, multi and light values, always passing 4 as the third Settings argument and kOwn as the
// colour.
struct Keyboard : ::testing::Test {
    LightState s{kMaxLights};
    void Use(uint8_t mode, uint8_t fx = 1, uint8_t multi = 0, uint8_t light = 4) {
        s.lightInfo = Settings(mode, light, 4, fx, multi, kOwn);
    }
    // The cells set in any ripple plane, as (column, row).
    std::set<std::pair<int, int>> RippleCells() const {
        // Each plane entry is a per-column byte whose bit r marks row r, so overlapping planes
        // collapse into one set of cells.
        std::set<std::pair<int, int>> cells;
        for (const auto& plane : s.ripplePlanes) {
            for (int c = 0; c < kColumns; ++c) {
                for (int r = 0; r < 8; ++r) {
                    if (plane[c] & (1 << r)) cells.insert({c, r});
                }
            }
        }
        return cells;
    }
};

}  // namespace

// With fx 1 the wheel index rises one per frame, and with fx 0 it falls and wraps from 0 to 191.
// Columns sit 7 entries apart, so column 22 starts at 2 + 7·22 = 156 going up and at 7·22 = 154
// going down.
TEST_F(Keyboard, ColumnWaveFirstFramesInBothDirections) {
    struct Case {
        const char* name;
        uint8_t multi, fx;
        int frames;
        int light;  // 124: column 0, 0: column 2, 20: column 22
        LightColor expected;
    } cases[] = {
        {"wheel up, column 0", 1, 1, 1, 124, Lit(ColorWheel[2], 255)},
        {"wheel up, column 2", 1, 1, 1, 0, Lit(ColorWheel[16], 255)},
        {"wheel up, column 22", 1, 1, 1, 20, Lit(ColorWheel[156], 255)},
        {"wheel up, second frame", 1, 1, 2, 124, Lit(ColorWheel[3], 255)},
        {"wheel down, column 0", 1, 0, 1, 124, Lit(ColorWheel[0], 255)},
        {"wheel down, column 22", 1, 0, 1, 20, Lit(ColorWheel[154], 255)},
        {"wheel down, second frame", 1, 0, 2, 124, Lit(ColorWheel[191], 255)},
        {"curve up, column 0", 0, 1, 1, 124, Lit(kOwn, ScaleBy(255, WaveCurve[2]))},
        {"curve up, column 22", 0, 1, 1, 20, Lit(kOwn, ScaleBy(255, WaveCurve[60]))},
        {"curve down, column 0", 0, 0, 1, 124, Lit(kOwn, ScaleBy(255, WaveCurve[0]))},
        {"curve down, column 22", 0, 0, 1, 20, Lit(kOwn, ScaleBy(255, WaveCurve[58]))},
    };
    for (const Case& c : cases) {
        LightState state(kMaxLights);
        // Each case builds a fresh state, so frame counts and phases never carry over from one
        // case to the next.
        state.lightInfo = Settings(1, 4, 4, c.fx, c.multi, kOwn);
        for (int i = 0; i < c.frames; ++i)
            LightColumnWave(state);
        EXPECT_EQ(state.lightColors[c.light], c.expected) << c.name;
        // Light 130 lies outside the key lights, so the wave must leave it unset.
        EXPECT_EQ(state.lightColors[130], LightColor{}) << c.name << ": not a key light";
    }
}

// Brightness settings 0 to 4 map to alpha 0, 80, 135, 195 and 255. Light 125 is lit and light 126
// stays dark.
TEST_F(Keyboard, StaticShowsTheSingleColourOrColourRings) {
    const uint8_t levels[] = {0, 80, 135, 195, 255};
    for (uint8_t light = 0; light < 5; ++light) {
        Use(6, 0, 0, light);
        KeyboardStatic(s);
        EXPECT_EQ(s.lightColors[0], Lit(kOwn, levels[light]));
        EXPECT_EQ(s.lightColors[125], Lit(kOwn, levels[light]));
        EXPECT_EQ(s.lightColors[126], LightColor{});
    }
    LightOff(s);
    // With multi 1 the static mode draws rings instead, each with its own wheel entry at
    // brightness 2's alpha of 135.
    Use(6, 0, 1, 2);
    KeyboardStatic(s);
    EXPECT_EQ(s.lightColors[51], Lit(ColorWheel[138], 135));  // ring 0, the centre
    EXPECT_EQ(s.lightColors[118], Lit(ColorWheel[6], 135));   // ring 11
    EXPECT_EQ(s.lightColors[16], LightColor{});               // in no ring
}

// Twenty cycles move the phase to 20 and the alpha to 32 for every column, while hues still differ
// by 7 wheel entries per column. At phase 127 the next cycle wraps to 0.
TEST_F(Keyboard, BreathingColumnsBreatheTogetherWhateverTheDirection) {
    Use(5, 0, 1);
    for (int i = 0; i < 20; ++i)
        KeyboardBreathCycle(s);
    EXPECT_EQ(s.effectPhase, 20);
    EXPECT_EQ(s.lightColors[124], Lit(ColorWheel[0], 32));  // column 0
    EXPECT_EQ(s.lightColors[0], Lit(ColorWheel[14], 32));   // column 2
    s.effectPhase = 127;
    KeyboardBreathCycle(s);
    EXPECT_EQ(s.effectPhase, 0);
}

// A press seeds the key's cell. Each AdvanceRipple then leaves exactly the cells at Manhattan
// distance n from column 11, row 2: a hollow diamond, not a filled one.
TEST_F(Keyboard, RipplePlanesGrowIntoADiamond) {
    Use(8);
    TriggerRipple(s, 52, 1);  // column 11, row 2
    EXPECT_EQ(RippleCells(), (std::set<std::pair<int, int>>{{11, 2}}));
    SpreadRipple(s);
    // SpreadRipple lights the seeded key at full level.
    EXPECT_EQ(s.lightLevels[52], 255);
    for (int n = 1; n <= 4; ++n) {
        AdvanceRipple(s);
        std::set<std::pair<int, int>> diamond;
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < 8; ++r) {
                if (std::abs(c - 11) + std::abs(r - 2) == n) diamond.insert({c, r});
            }
        }
        EXPECT_EQ(RippleCells(), diamond) << "after " << n << " steps";
    }
    TriggerRipple(s, 52, 2);  // a release seeds nothing
    EXPECT_EQ(RippleCells().count({11, 2}), 0u);
}

// After three frames the line has spread two columns each way. Levels fall by 40 towards the key:
// 215 at the ends, 175 next, then 135 at the key itself.
TEST_F(Keyboard, RippleSendsALineAlongTheKeysRow) {
    Use(9);
    TriggerRipple(s, 51, 1);  // column 10, row 2
    for (int i = 0; i < 3; ++i)
        LightRipple(s);
    EXPECT_EQ(s.lightLevels[49], 215);  // columns 8 and 12 were reached last
    EXPECT_EQ(s.lightLevels[53], 215);
    EXPECT_EQ(s.lightLevels[50], 175);
    EXPECT_EQ(s.lightLevels[51], 135);
    EXPECT_EQ(s.lightLevels[30], 0);  // the rows above and below stay dark
    EXPECT_EQ(s.lightLevels[72], 0);
    EXPECT_EQ(s.lightColors[53], Lit(kOwn, ScaleBy(255, 215)));
}

// A press sets the key to 255 and its neighbours to 150, 90 or 60 depending on where they sit. A
// release moves the four nearest to 135 in spot state 2, drops the others straight to 0 and clears
// keyDown.
TEST_F(Keyboard, CrossLightsTheNeighboursAndReleasesThemUnlessAnotherKeyIsHeld) {
    Use(25);
    TriggerCross(s, 51, 1);  // column 10, row 2
    EXPECT_EQ(s.lightLevels[51], 255);
    EXPECT_EQ(s.keyDown[51], 1);
    for (int light : {30, 72, 50, 52})
        EXPECT_EQ(s.lightLevels[light], 150) << light;
    for (int light : {7, 92, 29, 31, 71, 73})
        EXPECT_EQ(s.lightLevels[light], 90) << light;
    for (int light : {49, 53})
        EXPECT_EQ(s.lightLevels[light], 60) << light;
    EXPECT_EQ(s.spotState[53], 1);

    TriggerCross(s, 51, 2);
    EXPECT_EQ(s.lightLevels[30], 135);
    EXPECT_EQ(s.spotState[30], 2);
    EXPECT_EQ(s.lightLevels[7], 0);
    EXPECT_EQ(s.lightLevels[49], 0);
    EXPECT_EQ(s.spotState[51], 2);
    EXPECT_EQ(s.keyDown[51], 0);

    // With key 53 held two columns away, key 51 and the lights near 53 stay lit on release.
    LightState t(kMaxLights);
    // Key 53 is two columns from key 51, so light 52 neighbours both. It stays at 255 in spot
    // state 1 after 51 is released, while light 30, near only 51, fades.
    t.lightInfo = s.lightInfo;
    TriggerCross(t, 51, 1);
    TriggerCross(t, 53, 1);
    EXPECT_EQ(t.lightLevels[52], 255);
    TriggerCross(t, 51, 2);
    EXPECT_EQ(t.spotState[51], 1);
    EXPECT_EQ(t.keyDown[51], 0);
    EXPECT_EQ(t.lightLevels[52], 255);
    EXPECT_EQ(t.spotState[52], 1);
    EXPECT_EQ(t.spotState[30], 2);

    // Keys outside the key lights are ignored.
    TriggerCross(t, 130, 1);
    EXPECT_EQ(t.keyDown[130], 0);
}

// The slot map sends key code 40 to light 51 and every other position to 255. Event type 3, code
// 41 and code 255 must all leave every level at 0.
TEST_F(Keyboard, KeyEventsReachTheReactiveEffectOfTheMode) {
    uint8_t slots[kMaxLights];
    std::fill(std::begin(slots), std::end(slots), 255);
    slots[51] = 40;
    s.SetKeySlotMap(slots);

    Use(7);
    OnKeyEvent(s, 40, 3);
    OnKeyEvent(s, 41, 1);
    OnKeyEvent(s, 255, 1);  // unmapped positions have 255: no key
    EXPECT_EQ(std::count(std::begin(s.lightLevels), std::end(s.lightLevels), 0), kMaxLights);
    OnKeyEvent(s, 40, 1);
    EXPECT_EQ(s.spotState[51], 1);
    EXPECT_EQ(s.lightLevels[51], 255);
    OnKeyEvent(s, 40, 2);
    EXPECT_EQ(s.spotState[51], 2);
    // One LightSpots frame lowers a released spot from 255 to 250.
    LightSpots(s);
    EXPECT_EQ(s.lightLevels[51], 250);

    Use(8);
    OnKeyEvent(s, 40, 1);
    EXPECT_EQ(RippleCells(), (std::set<std::pair<int, int>>{{10, 2}}));

    // ResetEffect runs before the press, so the empty checks test only how mode 6 answers it.
    Use(6);  // not a reactive mode
    ResetEffect(s);
    OnKeyEvent(s, 40, 1);
    EXPECT_TRUE(RippleCells().empty());
    EXPECT_EQ(s.lightLevels[51], 0);
}

// Restarting sets a mode's starting pattern over old values. Mode 15 overwrites the 99 at light 3
// from ColumnPattern. Mode 13 seeds one ripple cell at column 9, row 6. Mode 4 leaves no ripple
// cells and sets hues. Mode 19 copies the custom colours.
TEST_F(Keyboard, RestartSetsTheStartingPatternOfTheMode) {
    s.lightLevels[3] = 99;
    RestartKeyboardEffect(s, 15);
    EXPECT_EQ(s.lightLevels[3], ColumnPattern[5][0]);
    EXPECT_EQ(s.lightLevels[124], 162);  // column 0, row 5
    EXPECT_EQ(s.lightHues[20], 132);     // column 22

    RestartKeyboardEffect(s, 13);
    EXPECT_EQ(s.lightLevels[124], 0);
    EXPECT_EQ(RippleCells(), (std::set<std::pair<int, int>>{{9, 6}}));

    RestartKeyboardEffect(s, 4);
    EXPECT_TRUE(RippleCells().empty());
    EXPECT_EQ(s.lightHues[1], 33);
    EXPECT_EQ(s.lightHues[5], 165);
    EXPECT_EQ(s.lightHues[6], 6);

    const std::vector<LightColor> custom(kMaxLights, LightColor{1, 2, 3, 4});
    RestartKeyboardEffect(s, 19, custom);
    EXPECT_EQ(s.lightColors[169], (LightColor{1, 2, 3, 4}));
    // Brightness 1 gives alpha 80 to key lights up to 125, while light 126 keeps the custom alpha
    // of 4.
    Use(19, 0, 0, 1);
    ApplyCustomBrightness(s);
    EXPECT_EQ(s.lightColors[125], (LightColor{1, 2, 3, 80}));
    EXPECT_EQ(s.lightColors[126], (LightColor{1, 2, 3, 4}));
}

// Twinkle values index TwinkleCurve, and 192 is one past its end. A twinkle there restarts at 0,
// and after 500 more frames every key light in LedOrder must still be below 192.
TEST_F(Keyboard, TwinklesStayInsideTheirCurve) {
    Use(14, 1, 1);
    RestartKeyboardEffect(s, 14);
    EXPECT_EQ(s.twinkle[105], 167);  // column 1, row 5
    EXPECT_EQ(s.twinkle[52], 192);   // column 11, row 2: one past the curve
    LightTwinkle(s);
    EXPECT_EQ(s.twinkle[105], 168);
    EXPECT_EQ(s.twinkle[52], 0);  // starts a new twinkle instead of reading past the curve
    for (int i = 0; i < 500; ++i)
        LightTwinkle(s);
    for (uint8_t light : LedOrder) {
        if (light >= kKeyLights) continue;
        EXPECT_LT(s.twinkle[light], 192);
    }

    Use(15, 1, 0);
    RestartKeyboardEffect(s, 15);
    // One fast-twinkle frame moves light 64 from 60 to 62, and its alpha is read from TwinkleCurve
    // at that new value.
    LightTwinkleFast(s);
    EXPECT_EQ(s.lightLevels[64], 62);  // column 2, row 3 starts at 60
    EXPECT_EQ(s.lightColors[64], Lit(kOwn, ScaleBy(255, TwinkleCurve[62])));
}

// With fx 0 the first step wraps the phase backwards to 169 and lights light 0. With fx 1,
// starting from phase 0, it lights light 1 instead; both get level 214.
TEST_F(Keyboard, SnakeFillWalksTheFillOrderBothWays) {
    Use(21, 0);
    LightSnakeFill(s);
    EXPECT_EQ(s.effectPhase, 169);  // the walk stays inside the table
    EXPECT_EQ(s.lightLevels[0], 214);
    Use(21, 1);
    s.effectPhase = 0;
    LightSnakeFill(s);
    EXPECT_EQ(s.lightLevels[1], 214);
    EXPECT_EQ(s.lightColors[1], Lit(kOwn, ScaleBy(255, 214)));
}

// Stars are random, so the test checks bounds only. Every lit light must be a key light at level
// 215 with a hue below 192, and between 1 and 6 lights must be lit.
TEST_F(Keyboard, StarsLightUpToSixKeysPerStep) {
    Use(10, 1, 1);
    LightStars(s);
    int lit = 0;
    for (int i = 0; i < kMaxLights; ++i) {
        if (s.lightLevels[i] == 0) continue;
        EXPECT_LT(i, kKeyLights);
        EXPECT_EQ(s.lightLevels[i], 215);
        EXPECT_LT(s.lightHues[i], 192);
        ++lit;
    }
    EXPECT_GE(lit, 1);
    EXPECT_LE(lit, 6);
}

// rippleCounter serves as the intro's stage. The loop records each change and stops after six
// stages or 2000 frames, so a stuck intro fails instead of looping forever.
TEST_F(Keyboard, IntroRunsThroughItsStagesAndStartsAgain) {
    Use(22, 1, 1);
    RestartKeyboardEffect(s, 22);
    std::vector<int> stages = {0};
    for (int i = 0; i < 2000 && stages.size() < 6; ++i) {
        LightIntro(s);
        if (s.rippleCounter != stages.back()) stages.push_back(s.rippleCounter);
    }
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3, 4, 0}));
}

// One rain frame moves the phase to 1 and lights RainTable[1]'s key lights at 250 with hue 3. Zone
// mode 2 gives light 77 wheel entry 70, and rainbow flow wraps hue 191 back to 0.
TEST_F(Keyboard, RainAndZoneAndRainbow) {
    Use(24, 1, 0);
    LightRain(s);
    EXPECT_EQ(s.effectPhase, 1);
    for (uint8_t light : RainTable[1]) {
        if (light >= kKeyLights) continue;
        EXPECT_EQ(s.lightLevels[light], 250);
        EXPECT_EQ(s.lightHues[light], 3);
        EXPECT_EQ(s.lightColors[light], Lit(kOwn, ScaleBy(255, 250)));
    }

    s.lightInfo.ZZCCLedMode = 2;
    LightZoneColor(s);
    EXPECT_EQ(s.lightColors[77], Lit(ColorWheel[70], 255));

    s.lightHues[3] = 191;
    LightRainbowFlow(s);
    EXPECT_EQ(s.lightHues[3], 0);
    EXPECT_EQ(s.lightColors[3], Lit(ColorWheel[0], 255));
}
