// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "LightTestSupport.h"
#include "core/lighting/LightEffects.h"
#include "core/lighting/LightState.h"

using namespace tavro;
using tavro::test::Lit;
using tavro::test::Settings;

// Direction 1 adds the step and direction 0 counts down. A result outside 0..limit-1 goes to the
// end it crossed, not modulo: 190 + 20 at limit 192 gives 0, not 18. A phase of 150 above limit 96
// gives 95 going down and 0 going up, and step 0 leaves the phase unchanged.
TEST(AdvancePhase, WrapsWithinTheLimitInBothDirections) {
    struct Case {
        uint8_t direction, limit, phase, step, expected;
    } cases[] = {
        {0, 128, 0, 1, 127},
        {1, 128, 127, 1, 0},
        {1, 192, 5, 1, 6},
        {0, 192, 0, 1, 191},
        {1, 192, 190, 20, 0},
        {0, 25, 0, 1, 24},
        {0, 96, 150, 1, 95},  // a phase left by another
                              // effect
        {1, 96, 150, 1, 0},
        {1, 192, 7, 0, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdvancePhase(c.direction, c.limit, c.phase, c.step), c.expected)
            << int(c.direction) << " " << int(c.limit) << " " << int(c.phase) << " " << int(c.step);
    }
}

// Each curve has its own rule, so the table pins neighbouring levels that give different results,
// such as 143 and 144 for curve 29 or 16 and 17 for curve 0. It also checks that levels 0 and 1
// end at 0.
TEST(DecayLevel, LowersByTheCurvesRulesNeverBelowZero) {
    struct Case {
        uint8_t curve, level, expected;
    } cases[] = {
        {29, 20, 15}, {29, 1, 0},  {29, 0, 0},   {29, 144, 99}, {29, 143, 103}, {29, 64, 44},
        {0, 128, 88}, {0, 40, 25}, {0, 17, 9},   {0, 16, 15},   {21, 255, 215}, {21, 32, 22},
        {21, 31, 23}, {21, 17, 9}, {10, 16, 15}, {13, 0, 0},
    };
    // A single light is enough, since DecayLevel is always given index 0.
    LightState s(1);
    for (const Case& c : cases) {
        s.lightLevels[0] = c.level;
        DecayLevel(s, 0, c.curve);
        EXPECT_EQ(s.lightLevels[0], c.expected)
            << "curve " << int(c.curve) << " level " << int(c.level);
    }
}

// RotateMarquee with 1 moves each cell one place up and carries cell 22 into cell 0; with 0 it
// moves them back. A count of 8 turns cells 0 to 7 only, so the 1 in cell 0 lands in cell 7.
// SeedMarquee lights only cells 0 to 8, so light 9 stays dark although cell 9 holds 1.
TEST(Marquee, RotatesTheGivenCellsAndSeedsTheFirstNine) {
    LightState s(15);
    s.marquee[0] = 1;
    s.marquee[22] = 5;
    RotateMarquee(s, 1);
    EXPECT_EQ(s.marquee[0], 5);
    EXPECT_EQ(s.marquee[1], 1);
    RotateMarquee(s, 0);
    EXPECT_EQ(s.marquee[0], 1);
    EXPECT_EQ(s.marquee[22], 5);

    // A rotation of eight cells leaves the others alone.
    RotateMarquee(s, 0, 8);
    EXPECT_EQ(s.marquee[7], 1);
    EXPECT_EQ(s.marquee[0], 0);
    EXPECT_EQ(s.marquee[22], 5);

    s.marquee[8] = 1;
    s.marquee[9] = 1;
    SeedMarquee(s);
    EXPECT_EQ(s.lightLevels[7], 255);
    EXPECT_EQ(s.lightLevels[8], 255);
    EXPECT_EQ(s.lightLevels[9], 0);
    EXPECT_EQ(s.lightLevels[0], 0);
}

TEST(BaseEffects, StaticShowsTheSingleColourAtEachBrightnessLevel) {
    // Brightness 5 is expected at 255, the same as 4.
    const uint8_t expected[] = {0, 80, 135, 195, 255, 255};
    LightState s(15);
    for (uint8_t light = 0; light <= 5; ++light) {
        s.lightInfo = Settings(3, light, 0, 0, 0, {200, 100, 50});
        LightStatic(s);
        for (const LightColor& c : s.lightColors)
            EXPECT_EQ(c, Lit({200, 100, 50}, expected[light]));
    }
}

// The breathing phase runs over 128 values, and one full cycle in either direction moves the
// colour step from 0 to 16. Going up, the alpha is 32 by phase 20; going down, the first frame
// wraps to 127 and phase 64 shows 254.
TEST(BaseEffects, BreathingFirstFramesInBothDirections) {
    struct Case {
        const char* name;
        uint8_t fx;
        int frames;
        uint8_t phase;
        uint8_t alpha;
        uint8_t colourStep;
    } cases[] = {
        {"up, first frame", 1, 1, 1, 0, 0},
        {"up, twentieth", 1, 20, 20, 32, 0},
        {"up, back to 0 with the next colour", 1, 128, 0, 0, 16},
        {"down, first frame wraps to 127", 0, 1, 127, 0, 0},
        {"down, at the top", 0, 64, 64, 254, 0},
        {"down, back to 0", 0, 128, 0, 0, 16},
    };
    for (const Case& c : cases) {
        LightState s(15);
        s.lightInfo = Settings(2, 4, 0, c.fx, 1);
        for (int i = 0; i < c.frames; ++i)
            LightBreathCycle(s);
        EXPECT_EQ(s.effectPhase, c.phase) << c.name;
        EXPECT_EQ(s.effectStep, c.colourStep) << c.name;
        EXPECT_EQ(s.lightColors[14], Lit(ColorWheel[c.colourStep], c.alpha)) << c.name;
    }
}

TEST(BaseEffects, SpectrumCycleWalksTheWheelEitherWay) {
    LightState s(15);
    // Brightness 2 gives alpha 135. With fx 1 the wheel moves up one entry; after switching to fx
    // 0, two frames go back to entry 0 and then wrap to 191.
    s.lightInfo = Settings(1, 2, 0, 1, 0);
    LightSpectrumCycle(s);
    EXPECT_EQ(s.lightColors[0], Lit(ColorWheel[1], 135));
    s.lightInfo.Fx = 0;
    LightSpectrumCycle(s);
    LightSpectrumCycle(s);
    EXPECT_EQ(s.lightColors[3], Lit({255, 0, 0}, 135));  // entry 191
}

// Speed 0 gives an 800 ms period counted from lastBlinkTick. At 1000 + 800 = 1800 the colour turns
// on, at 1800 + 800 = 2600 it turns off, and one millisecond earlier nothing changes.
TEST(BaseEffects, BlinkTogglesOnTheSpeedsPeriod) {
    LightState s(15);
    s.lightInfo = Settings(4, 4, 0, 0, 0, {9, 8, 7});  // speed 0: 800 ms
    s.lastBlinkTick = 1000;
    LightBlinkCycle(s, 1799);
    EXPECT_EQ(s.lightColors[0], LightColor{});
    LightBlinkCycle(s, 1800);
    EXPECT_EQ(s.lightColors[0], Lit({9, 8, 7}, 255));
    EXPECT_EQ(s.effectPhase, 16);
    LightBlinkCycle(s, 2599);
    EXPECT_EQ(s.lightColors[0], Lit({9, 8, 7}, 255));
    LightBlinkCycle(s, 2600);
    EXPECT_EQ(s.lightColors[0], LightColor{});
}

// A phase of 100 and a step of 48 both lie past the four colours. The blink then shows
// FourColors[1], and breathing turns step 48 into 1 and starts again at alpha 0.
TEST(BaseEffects, FourColourEffectsNeverReadPastTheirColours) {
    // Counters left high by another effect start the four colours again.
    LightState s(15);
    s.lightInfo = Settings(8, 4, 4, 1, 0);
    s.effectPhase = 100;
    LightBlinkFourColor(s, s.lastBlinkTick + 100);
    EXPECT_EQ(s.lightColors[0], Lit(FourColors[1], 255));

    s.effectStep = 48;
    s.effectPhase = 127;
    LightBreathFourColor(s);
    EXPECT_EQ(s.effectStep, 1);
    LightBreathFourColor(s);
    EXPECT_EQ(s.lightColors[0], Lit(FourColors[1], 0));
}

// Five list entries cover six lights, and entries animate by kind: blink 2, breathing 1, colour
// cycle 3. An absent entry, kind 0 and light 5 past the list all keep the static colour drawn
// first. Each breathing pass adds 4 to the counter.
TEST(PerLightEngine, AnimatesPresentEntriesByKind) {
    LightState s(6);
    s.lightInfo = Settings(3, 4, 0, 0, 0, {50, 50, 50});
    LightStatic(s);
    auto entry = [](uint8_t kind, uint8_t speed, uint8_t multi, bool present = true) {
        LightRecord e = Settings(kind, 4, speed, 0, multi, {1, 2, 3});
        e.Present = present;
        return e;
    };
    s.SetLightList(
        {entry(2, 4, 0), entry(1, 0, 1), entry(3, 4, 0), entry(2, 4, 0, false), entry(0, 4, 0)},
        1000);

    RunPerLightEngine(s, 1000);
    EXPECT_EQ(s.lightColors[0], LightColor{});             // blink: off until 100 ms passed
    EXPECT_EQ(s.lightColors[1], Lit(ColorWheel[0], 3));    // breathing: counter 4
    EXPECT_EQ(s.lightColors[2], Lit(ColorWheel[1], 255));  // colour cycle: a step per pass
    EXPECT_EQ(s.lightColors[3], Lit({50, 50, 50}, 255));   // not present
    EXPECT_EQ(s.lightColors[4], Lit({50, 50, 50}, 255));   // kind 0 is skipped
    EXPECT_EQ(s.lightColors[5], Lit({50, 50, 50}, 255));   // beyond the list

    // One hundred milliseconds after the list was set, the blink entry turns on its own colour.
    RunPerLightEngine(s, 1100);
    EXPECT_EQ(s.lightColors[0], Lit({1, 2, 3}, 255));
    EXPECT_EQ(s.perLight[0].hue, 14);
    EXPECT_EQ(s.perLight[1].breath, 8);

    // A breathing light's hue keeps cycling: after 191 it starts again at 0.
    s.perLight[1].hue = 191;
    s.perLight[1].breath = 127;
    RunPerLightEngine(s, 1116);
    EXPECT_EQ(s.perLight[1].hue, 0);
    EXPECT_EQ(s.lightColors[1], Lit(ColorWheel[0], 0));
}

// An empty program draws nothing. Each step holds for its Time counted from its start: red runs
// from 1000 to 1099, then the cycle step, whose wheel moves one entry per 16 ms pass. The first
// pass after its 50 ms ends it, and the next pass draws step 0 again.
TEST(ProgramPlayer, PlaysEachStepForItsTimeAndWraps) {
    LightState s(4);
    PlayProgram(s, 0);
    EXPECT_EQ(s.lightColors[0], LightColor{});  // no program: dark

    LightEffectStep red;
    red.Mode = 1;
    red.Brightness = 4;
    red.Speed = 4;
    red.Red = 255;
    red.Time = 100;
    LightEffectStep cycle;
    cycle.Mode = 5;
    cycle.Brightness = 2;
    cycle.Speed = 4;
    cycle.Time = 50;
    s.SetLightProgram({red, cycle});

    PlayProgram(s, 1000);
    EXPECT_EQ(s.lightColors[2], Lit({255, 0, 0}, 255));
    PlayProgram(s, 1099);
    EXPECT_EQ(s.programStep, 0);
    PlayProgram(s, 1100);
    EXPECT_EQ(s.programStep, 1);
    PlayProgram(s, 1116);
    EXPECT_EQ(s.lightColors[2], Lit(ColorWheel[1], 135));
    PlayProgram(s, 1132);
    EXPECT_EQ(s.lightColors[2], Lit(ColorWheel[2], 135));
    PlayProgram(s, 1166);  // the step's 50 ms are over
    PlayProgram(s, 1182);
    EXPECT_EQ(s.programStep, 0);
    EXPECT_EQ(s.lightColors[2], Lit({255, 0, 0}, 255));
}

TEST(ProgramPlayer, StepsEffectsAtTheirSpeed) {
    LightState s(4);
    LightEffectStep breathe;
    breathe.Mode = 0;
    breathe.Brightness = 4;
    breathe.Speed = 0;  // every eighth pass
    // Time is large enough that the step never ends within the 16 passes, so only the speed
    // decides the phase.
    breathe.Time = 100000;
    s.SetLightProgram({breathe});
    for (int pass = 1; pass <= 16; ++pass)
        PlayProgram(s, 1000 + pass);
    EXPECT_EQ(s.player.phase, 2);
}
