// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "LightTestSupport.h"
#include "core/lighting/LightThread.h"
#include "core/platform/Event.h"
#include "core/platform/Time.h"

using namespace tavro;

namespace {

struct CountingStepper : LightStepper {
    CountingStepper() : LightStepper(SystemTicks()) {}
    void RunPass(uint32_t) override {
        if (++passes >= 3) reachedThree.Set();
    }
    std::atomic<int> passes{0};
    Event reachedThree{true, false};
};

// Waits up to two seconds for `done`.
bool QuietlyUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i)
        SleepMs(10);
    return done();
}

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
    std::atomic<LightDemand> wanted{LightDemand::kNone};
    LightThread thread("test light", state, stepper, {}, kMouseLightThreadExit,
                       [&] { return wanted.load(); });
    thread.Start(nullptr);
    Event never;
    for (int i = 0; i < 4; ++i)
        WaitForNextTick(never);
    EXPECT_EQ(stepper.passes.load(), 0);

    // Wanted, and told so: it steps on the ticks.
    wanted = LightDemand::kEveryTick;
    state.demandChanged.Set();
    ASSERT_TRUE(stepper.reachedThree.Wait(2000));

    // Wanted by a picture: it works only when asked, and then catches up with the ticks since
    // its last pass.
    wanted = LightDemand::kOnRequest;
    state.demandChanged.Set();
    WaitForNextTick(never);
    WaitForNextTick(never);
    const int beforeRequest = stepper.passes.load();
    for (int i = 0; i < 4; ++i)
        WaitForNextTick(never);
    EXPECT_EQ(stepper.passes.load(), beforeRequest);
    state.frameWanted.Set();
    ASSERT_TRUE(QuietlyUntil([&] { return stepper.passes.load() >= beforeRequest + 4; }));

    // Unwanted again: it stops stepping, and a thread asleep stops at once.
    wanted = LightDemand::kNone;
    state.demandChanged.Set();
    WaitForNextTick(never);
    WaitForNextTick(never);
    const int asleep = stepper.passes.load();
    for (int i = 0; i < 4; ++i)
        WaitForNextTick(never);
    EXPECT_EQ(stepper.passes.load(), asleep);
    EXPECT_TRUE(thread.Stop(1000));
}
