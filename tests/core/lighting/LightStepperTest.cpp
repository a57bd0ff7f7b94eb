// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LightTestSupport.h"
#include "core/lighting/LightEffects.h"
#include "core/lighting/LightStepper.h"

using namespace tavro;
using tavro::test::FakeTicks;
using tavro::test::Lit;
using tavro::test::Settings;

namespace {

// The passes (1-based) on which a step routine ran, moving the clock by `ms` before each pass.
std::vector<int> StepPasses(LightStepper& stepper, FakeTicks& ticks, int passes, uint32_t ms = 16) {
    // StepsRun is compared before and after each pass, so one pass number is recorded for each
    // pass that ran at least one step, however many it ran.
    std::vector<int> at;
    uint64_t seen = stepper.StepsRun();
    for (int i = 1; i <= passes; ++i) {
        ticks.Tick(ms);
        stepper.Pass();
        if (stepper.StepsRun() != seen) at.push_back(i);
        seen = stepper.StepsRun();
    }
    return at;
}

// For example, Every(3, 10) gives 3, 6 and 9: the passes expected for a step every interval
// passes.
std::vector<int> Every(int interval, int passes) {
    std::vector<int> at;
    for (int i = interval; i <= passes; i += interval)
        at.push_back(i);
    return at;
}

// Only mode and speed are set; the other DeviceLight fields keep their defaults.
void RunMode(LightState& s, uint8_t mode, uint8_t speed) {
    DeviceLight d;
    d.mode = mode;
    d.speed = speed;
    s.SetDeviceLight(d);
}

}  // namespace

// Each pass moves the clock 16 ms, enough for one tick, so an interval in ticks is also one in
// passes. 44 is a multiple of every interval in the table, and speed byte 9 is expected to step
// like speed 4.
TEST(KeyboardStepper, StepsAfterStepTicksCountedTicks) {
    struct Case {
        const char* name;
        uint8_t mode, speed;
        int interval;  // in ticks
    } cases[] = {
        {"mode 30 speed 0: every second tick", 30, 0, 2},
        {"mode 30 speed 1", 30, 1, 1},
        {"mode 30 speed 2", 30, 2, 1},
        {"mode 30 speed 3", 30, 3, 1},
        {"mode 30 speed 4", 30, 4, 1},
        {"column wave speed 4", 1, 4, 2},
        {"column wave speed 0", 1, 0, 11},
        {"stars speed 4", 10, 4, 4},
        {"ripple loop speed 2", 16, 2, 4},
        {"four-colour breathing on the breathing's row", 26, 3, 4},
        {"music: every second tick", 29, 0, 2},
        {"a speed byte above 4 counts as 4", 1, 9, 2},
    };
    for (const Case& c : cases) {
        FakeTicks ticks;
        LightState s(kMaxLights);
        KeyboardLightStepper stepper(s, ticks);
        RunMode(s, c.mode, c.speed);
        EXPECT_EQ(StepPasses(stepper, ticks, 44), Every(c.interval, 44)) << c.name;
    }
}

// Steps follow ticks, not passes. Five passes with a stopped clock and one that adds 1 ms run no
// step, while each of the next three passes of 15 ms runs one.
TEST(KeyboardStepper, CountsOnlyRealTickChanges) {
    FakeTicks ticks;
    LightState s(kMaxLights);
    KeyboardLightStepper stepper(s, ticks);
    RunMode(s, 30, 1);
    EXPECT_EQ(StepPasses(stepper, ticks, 5, 0), std::vector<int>{});  // the clock stands still
    EXPECT_EQ(StepPasses(stepper, ticks, 1, 1), std::vector<int>{});  // 1 ms is not a tick
    EXPECT_EQ(StepPasses(stepper, ticks, 3, 15), Every(1, 3));
}

// In these modes the program player runs on each pass, so a step is counted even though the clock
// stands still.
TEST(KeyboardStepper, PlaysTheProgramOnEveryPassOutsideTheStepModes) {
    for (uint8_t mode : {0, 28, 31, 200}) {
        FakeTicks ticks;
        LightState s(kMaxLights);
        KeyboardLightStepper stepper(s, ticks);
        RunMode(s, mode, 0);
        EXPECT_EQ(StepPasses(stepper, ticks, 4, 0), Every(1, 4)) << int(mode);
    }
}

// Mode 6 at brightness 3 draws the single colour at alpha 195. Mode 20 then leaves every light
// dark except light 5, whose present list entry the per-light engine draws after the mode routine.
TEST(KeyboardStepper, ModeRoutinesFollowTheDeviceModeAndThePerLightEngineRunsAfter) {
    FakeTicks ticks;
    LightState s(kMaxLights);
    KeyboardLightStepper stepper(s, ticks);
    s.SetLightInfo(Settings(6, 3, 4, 0, 0, {7, 8, 9}));
    RunMode(s, 6, 4);
    StepPasses(stepper, ticks, 2);
    EXPECT_EQ(s.lightColors[0], Lit({7, 8, 9}, 195));  // mode 6: the single colour

    LightRecord steady = Settings(3, 4, 4, 0, 0, {1, 1, 1});
    steady.Present = 1;
    std::vector<LightRecord> list(kMaxLights);
    list[5] = steady;
    list[5].SelectItem = 3;  // colour cycle
    s.SetLightList(list, ticks.now);

    RunMode(s, 20, 4);
    StepPasses(stepper, ticks, 2);
    for (int i = 0; i < kMaxLights; ++i) {
        if (i == 5) continue;
        EXPECT_EQ(s.lightColors[i], LightColor{}) << "mode 20 keeps light " << i << " dark";
    }
    EXPECT_EQ(s.lightColors[5].a, 255);  // the per-light entry is drawn over the effect
}

// The wave steps every tick at speed 4 and every 8 ticks at speed 0; the marquee every 2 and every
// 16. 32 passes hold whole multiples of each. Modes 9, 11 and 12 run the program on each pass even
// with no time passing.
TEST(MouseStepper, StepsOnceMouseStepTicksAreCounted) {
    struct Case {
        const char* name;
        uint8_t mode, speed;
        int interval;
    } cases[] = {
        {"wave speed 4", 0, 4, 1},
        {"wave speed 0", 0, 0, 8},
        {"marquee speed 4", 5, 4, 2},
        {"marquee speed 0", 5, 0, 16},
        {"speed byte 200 counts as 4", 2, 200, 1},
    };
    for (const Case& c : cases) {
        FakeTicks ticks;
        LightState s(15);
        MouseLightStepper stepper(s, ticks);
        RunMode(s, c.mode, c.speed);
        EXPECT_EQ(StepPasses(stepper, ticks, 32), Every(c.interval, 32)) << c.name;
    }
    for (uint8_t mode : {9, 11, 12}) {
        FakeTicks ticks;
        LightState s(15);
        MouseLightStepper stepper(s, ticks);
        RunMode(s, mode, 0);
        EXPECT_EQ(StepPasses(stepper, ticks, 3, 0), Every(1, 3)) << "program in mode " << int(mode);
    }
}

// Every one of the 15 list entries is present with colour-cycle settings. Light 7 still shows mode
// 3's static colour, so no list entry is drawn.
TEST(MouseStepper, HasNoPerLightEngine) {
    FakeTicks ticks;
    LightState s(15);
    MouseLightStepper stepper(s, ticks);
    s.SetLightInfo(Settings(3, 4, 4, 0, 0, {4, 5, 6}));
    LightRecord entry = Settings(3, 4, 4, 0, 0);
    entry.Present = 1;
    s.SetLightList(std::vector<LightRecord>(15, entry), ticks.now);
    RunMode(s, 3, 4);
    StepPasses(stepper, ticks, 1);
    EXPECT_EQ(s.lightColors[7], Lit({4, 5, 6}, 255));
}

// The clock stays at 0 ms, so only passes can drive the steps: speed 4 steps on each pass, speed 2
// on each fourth, speed 0 on each eighth.
TEST(PadStepper, CountsPassesNotTicks) {
    for (auto [speed, interval] : {std::pair{4, 1}, std::pair{2, 4}, std::pair{0, 8}}) {
        FakeTicks ticks;
        LightState s(15);
        PadLightStepper stepper(s, ticks);
        RunMode(s, 0, static_cast<uint8_t>(speed));
        EXPECT_EQ(StepPasses(stepper, ticks, 24, 0), Every(interval, 24)) << "speed " << speed;
    }
    FakeTicks ticks;
    LightState s(15);
    PadLightStepper stepper(s, ticks);
    RunMode(s, 5, 0);
    EXPECT_EQ(StepPasses(stepper, ticks, 3, 0), Every(1, 3));  // the program, on every pass
}

TEST(PadStepper, ReportedPairsModeRunsThePairs) {
    FakeTicks ticks;
    LightState s(15);
    PadLightStepper stepper(s, ticks);
    // With mode 7 and fx 1, after two passes lights 1 and 14 carry the same colour at level 215
    // while light 0 stays dark.
    s.SetLightInfo(Settings(7, 4, 4, 1, 0, {3, 2, 1}));
    RunMode(s, 7, 4);
    StepPasses(stepper, ticks, 2);
    // Every second step seeds the marquee: the first pair lights up together.
    EXPECT_EQ(s.lightColors[1], Lit({3, 2, 1}, ScaleBy(255, 215)));
    EXPECT_EQ(s.lightColors[14], s.lightColors[1]);
    EXPECT_EQ(s.lightColors[0], LightColor{});  // not in a pair
}

// A light thread woken only for a picture's frames catches up with the ticks it slept through:
// the colours and the steps are those of a thread woken at every tick.
TEST(Steppers, CatchingUpMatchesAPassAtEveryTick) {
    // Both states get the same random seed and settings, so random effects such as stars draw the
    // same colours in both runs.
    struct Case {
        const char* name;
        int kind;  // 0 keyboard, 1 mouse, 2 pad
        uint8_t mode, speed;
    } cases[] = {
        {"keyboard column wave", 0, 1, 4}, {"keyboard stars", 0, 10, 3},
        {"keyboard program", 0, 0, 2},     {"mouse wave", 1, 0, 4},
        {"mouse blink", 1, 4, 1},          {"pad wave", 2, 0, 2},
    };
    for (const Case& c : cases) {
        auto make = [&](LightState& s, FakeTicks& t) -> std::unique_ptr<LightStepper> {
            if (c.kind == 0) return std::make_unique<KeyboardLightStepper>(s, t);
            if (c.kind == 1) return std::make_unique<MouseLightStepper>(s, t);
            return std::make_unique<PadLightStepper>(s, t);
        };
        const int lights = c.kind == 0 ? 126 : 15;
        FakeTicks everyTicks, pulledTicks;
        LightState every(lights), pulled(lights);
        for (LightState* s : {&every, &pulled}) {
            s->SeedRandom(7);
            s->SetLightInfo(Settings(c.mode, 4, c.speed, 1, 1, {200, 100, 50}));
            RunMode(*s, c.mode, c.speed);
        }
        std::unique_ptr<LightStepper> a = make(every, everyTicks);
        std::unique_ptr<LightStepper> b = make(pulled, pulledTicks);
        // Frames asked for every 50 ms: three ticks, sometimes four, between two of them.
        for (int frame = 0; frame < 40; ++frame) {
            // Frames 4, 9, 14 and so on get four ticks and the rest three, 64 or 48 ms. CatchUp
            // must replay that whole gap in one call with the same steps the per-tick passes ran.
            const int ticks = frame % 5 == 4 ? 4 : 3;
            for (int i = 0; i < ticks; ++i) {
                everyTicks.Tick(16);
                a->Pass();
            }
            pulledTicks.Tick(uint32_t(16 * ticks));
            b->CatchUp();
            // Both checks run after every frame, so a drift is reported at the frame where it
            // starts, and ASSERT ends the case there.
            ASSERT_EQ(b->StepsRun(), a->StepsRun()) << c.name << " frame " << frame;
            ASSERT_EQ(pulled.lightColors, every.lightColors) << c.name << " frame " << frame;
        }
    }
}

// With no tick since creation, CatchUp runs no step. After one 16 ms tick, the first CatchUp runs
// one step and the second finds nothing new. A ten-minute gap adds only kMaxCatchUpTicks steps.
TEST(Steppers, CatchingUpWithinATickDoesNothingAndAfterAPauseAtMostASecond) {
    FakeTicks ticks;
    LightState s(15);
    PadLightStepper stepper(s, ticks);  // a step at every pass at speed 4
    RunMode(s, 0, 4);
    stepper.CatchUp();
    EXPECT_EQ(stepper.StepsRun(), 0u);
    ticks.Tick(16);
    stepper.CatchUp();
    stepper.CatchUp();
    EXPECT_EQ(stepper.StepsRun(), 1u);
    ticks.Tick(10 * 60 * 1000);  // a picture seen again after ten minutes
    stepper.CatchUp();
    EXPECT_EQ(stepper.StepsRun(), 1u + LightStepper::kMaxCatchUpTicks);
}
