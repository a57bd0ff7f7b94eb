// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>

#include "LightTestSupport.h"
#include "core/lighting/LightThread.h"
#include "core/platform/Event.h"
#include "core/platform/Time.h"

using namespace tavro;

namespace {

struct CountingStepper : LightStepper {
    void Pass() override {
        if (++passes >= 3) reachedThree.Set();
    }
    std::atomic<int> passes{0};
    Event reachedThree{true, false};
};

}  // namespace

TEST(LightThread, RunsTheStepperOnTicksAndPausesWhileSynchronised) {
    LightState state(15);
    CountingStepper stepper;
    LightThread thread("test light", state, stepper, {}, kMouseLightThreadExit);
    thread.Start(nullptr);
    ASSERT_TRUE(stepper.reachedThree.Wait(2000));

    state.LightSynced = 1;
    Event never;
    WaitForNextTick(never);  // a pass that was under way ends
    const int paused = stepper.passes.load();
    for (int i = 0; i < 4; ++i)
        WaitForNextTick(never);
    EXPECT_EQ(stepper.passes.load(), paused);

    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.Running());
}

TEST(LightThread, WaitsWhileTheDeviceCannotBeReached) {
    LightState state(15);
    CountingStepper stepper;
    std::atomic<bool> reachable{false};
    LightThread thread(
        "test light", state, stepper, [&] { return reachable.load(); }, kKeyboardLightThreadExit);
    thread.Start(nullptr);
    Event never;
    for (int i = 0; i < 4; ++i)
        WaitForNextTick(never);
    EXPECT_EQ(stepper.passes.load(), 0);
    reachable = true;
    EXPECT_TRUE(stepper.reachedThree.Wait(2000));
    thread.Start(nullptr);  // a restart stops the running thread first
    EXPECT_TRUE(thread.Running());
    EXPECT_TRUE(thread.Stop(1000));
}

TEST(LightThread, StepsOnlyWhileItsColoursAreWantedAndSleepsOtherwise) {
    LightState state(15);
    CountingStepper stepper;
    std::atomic<bool> wanted{false};
    LightThread thread("test light", state, stepper, {}, kMouseLightThreadExit,
                       [&] { return wanted.load(); });
    thread.Start(nullptr);
    Event never;
    for (int i = 0; i < 4; ++i)
        WaitForNextTick(never);
    EXPECT_EQ(stepper.passes.load(), 0);

    // Wanted, and told so: it steps on the ticks.
    wanted = true;
    state.demandChanged.Set();
    ASSERT_TRUE(stepper.reachedThree.Wait(2000));

    // Unwanted again: it stops stepping, and a thread asleep stops at once.
    wanted = false;
    state.demandChanged.Set();
    WaitForNextTick(never);
    WaitForNextTick(never);
    const int asleep = stepper.passes.load();
    for (int i = 0; i < 4; ++i)
        WaitForNextTick(never);
    EXPECT_EQ(stepper.passes.load(), asleep);
    EXPECT_TRUE(thread.Stop(1000));
}
