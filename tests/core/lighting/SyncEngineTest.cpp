// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LightTestSupport.h"
#include "core/lighting/LightEffects.h"
#include "core/lighting/SyncEngine.h"
#include "core/platform/Time.h"

using namespace tavro;
using tavro::test::FakeTicks;
using tavro::test::Settings;

namespace {

using ColourLog = std::vector<std::pair<std::string, uint32_t>>;

// The fake reports its kind and connection to the engine, logs each colour sent under its name
// into a shared log, and keeps each record applied to it.
struct FakeDevice : SyncDevice {
    FakeDevice(std::string n, int k, ColourLog* l = nullptr)
        : name(std::move(n)), kind(k), log(l) {}
    int SyncKind() const override { return kind; }
    bool SyncConnected() const override { return connected; }
    LightState& SyncLightState() override { return state; }
    void SendSyncColour(uint32_t packed) override {
        if (log) log->push_back({name, packed});
        // The base version still runs after logging, so checks on the device state see whatever it
        // does.
        SyncDevice::SendSyncColour(packed);
    }
    void ApplySyncRecord(const LightRecord& record) override {
        applied.push_back(record);
        // The applied record also becomes the device's own settings, so a later press from this
        // device starts from it.
        state.SetLightInfo(record);
    }

    std::string name;
    int kind;
    ColourLog* log;
    bool connected = true;
    LightState state{15};
    std::vector<LightRecord> applied;
};

constexpr uint32_t Packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return PackColor({r, g, b, a});
}

// Five devices in four lists; the offline mouse sits before the connected one in its list, so the
// tests show that it is passed over.
struct Sync : ::testing::Test {
    FakeTicks ticks;
    SyncEngine engine{ticks};
    ColourLog log;
    FakeDevice keyboard{"keyboard", 1, &log};
    FakeDevice mouse{"mouse", 2, &log};
    FakeDevice offlineMouse{"offline mouse", 2, &log};
    FakeDevice pad{"pad", 3, &log};
    FakeDevice headset{"headset", 7, &log};

    void SetUp() override {
        offlineMouse.connected = false;
        engine.SetDevices({{&keyboard}, {&offlineMouse, &mouse}, {&pad}, {&headset}});
    }
    // Stores the record as the device's settings, then returns what PressSameMode gives: 1 when a
    // press took effect, 0 otherwise.
    int Press(FakeDevice& device, LightRecord record) {
        device.state.SetLightInfo(record);
        return engine.PressSameMode(&device);
    }
};

}  // namespace

TEST(SyncTables, TranslateModesAndClasses) {
    struct Case {
        int kind;
        uint8_t mode;
        int syncClass;
    } cases[] = {{1, 5, 0}, {1, 23, 2}, {1, 20, 4},  {1, 7, -1}, {2, 10, 4}, {2, 1, 3},
                 {3, 8, 4}, {7, 4, 2},  {3, 10, -1}, {5, 2, -2}, {9, 5, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(SyncClassOfMode(c.kind, c.mode), c.syncClass) << c.kind << "/" << int(c.mode);
    }
    // The reverse lookup gives each list's mode for a class: class 2 is keyboard mode 23 and class
    // 4 is mouse mode 10.
    EXPECT_EQ(SyncModeOfClass(SyncList::Keyboards, 2), 23);
    EXPECT_EQ(SyncModeOfClass(SyncList::Mice, 4), 10);
    EXPECT_EQ(SyncModeOfClass(SyncList::Pads, 4), 8);
    EXPECT_EQ(SyncModeOfClass(SyncList::Headsets, 3), 1);
    // Counting down from 0 wraps to limit - 1 (127 for 128); counting up from 191 by 1, or from
    // 176 by 16, reaches 192 and wraps to 0.
    EXPECT_EQ(StepCounter(false, 128, 0, 1), 127);
    EXPECT_EQ(StepCounter(true, 192, 191, 1), 0);
    EXPECT_EQ(StepCounter(true, 192, 176, 16), 0);
}

TEST_F(Sync, PressWithoutAClassChangesNothing) {
    // Keyboard mode 7 has no class, so the press returns 0, the engine keeps default settings, and
    // no device is applied or marked synchronised.
    EXPECT_EQ(Press(keyboard, Settings(7, 3, 2, 1, 1)), 0);
    EXPECT_EQ(engine.Settings(), SyncLightSettings{});
    EXPECT_TRUE(mouse.applied.empty());
    EXPECT_EQ(mouse.state.LightSynced.load(), 0);
    EXPECT_EQ(engine.PressSameMode(nullptr), 0);
}

// Keyboard mode 23 is class 2; the engine stores class, light, speed, Fx, MultiColor and RGB in
// that order.
TEST_F(Sync, PressGivesEveryConnectedDeviceItsKindsMode) {
    LightRecord record = Settings(23, 3, 2, 1, 1, {1, 2, 3});
    record.CustomGroup = 5;
    ASSERT_EQ(Press(keyboard, record), 1);
    EXPECT_EQ(engine.Settings(), (SyncLightSettings{2, 3, 2, 1, 1, 1, 2, 3}));
    ASSERT_EQ(mouse.applied.size(), 1u);
    // Mice and pads receive mode 4 for class 2, while fields such as CustomGroup pass through
    // unchanged.
    EXPECT_EQ(mouse.applied[0].SelectItem, 4);
    EXPECT_EQ(mouse.applied[0].CustomGroup, 5);  // everything else is copied
    EXPECT_EQ(pad.applied.at(0).SelectItem, 4);
    EXPECT_EQ(keyboard.applied.at(0).SelectItem, 23);
    for (FakeDevice* d : {&keyboard, &mouse, &pad, &headset})
        EXPECT_EQ(d->state.LightSynced.load(), 1) << d->name;
    // The offline mouse gets no record and stays unsynchronised.
    EXPECT_TRUE(offlineMouse.applied.empty());
    EXPECT_EQ(offlineMouse.state.LightSynced.load(), 0);

    // Mouse mode 10 is class 4, which the keyboard receives as mode 20 and the pad as mode 8.
    ASSERT_EQ(Press(mouse, Settings(10, 4, 4, 0, 0)), 1);
    EXPECT_EQ(keyboard.applied.back().SelectItem, 20);
    EXPECT_EQ(pad.applied.back().SelectItem, 8);

    // A kind without a translation keeps the class of the previous press.
    FakeDevice other("other", 5);
    // A kind-5 press still returns 1 and sets the class to kSyncOff, yet the keyboard receives no
    // new record and keeps mode 20.
    ASSERT_EQ(Press(other, Settings(99, 1, 1, 0, 0)), 1);
    EXPECT_EQ(engine.Settings().syncClass, kSyncOff);
    EXPECT_EQ(keyboard.applied.back().SelectItem, 20);
}

TEST_F(Sync, IdlesUntilADeviceIsSynchronisedAndStepsAtItsSpeed) {
    // With no device synchronised, Pass reports no work.
    EXPECT_FALSE(engine.Pass());
    Press(keyboard, Settings(6, 4, 4, 0, 0, {9, 9, 9}));  // steady, speed 4
    log.clear();
    for (int i = 0; i < 3; ++i) {
        ticks.Tick();
        EXPECT_TRUE(engine.Pass());
    }
    // At speed 4 each tick gives one step and each step sends one colour to each of the four
    // connected devices, so three ticks log 12 colours, mice first.
    EXPECT_EQ(log.size(), 3u * 4);  // one step per tick, to four devices
    EXPECT_EQ(log[0], (std::pair<std::string, uint32_t>{"mouse", Packed(9, 9, 9, 255)}));
    EXPECT_EQ(keyboard.state.GetLightColor(14), Packed(9, 9, 9, 255));

    // At speed 0 a step comes every eighth tick, so 16 ticks give two steps and eight colours.
    Press(keyboard, Settings(6, 4, 0, 0, 0));  // speed 0: every eighth tick
    log.clear();
    for (int i = 0; i < 16; ++i) {
        ticks.Tick();
        engine.Pass();
    }
    EXPECT_EQ(log.size(), 2u * 4);

    // Once no device is marked synchronised, Pass goes back to reporting no work.
    for (FakeDevice* d : {&keyboard, &mouse, &pad, &headset})
        d->state.LightSynced = 0;
    EXPECT_FALSE(engine.Pass());
}

// Class 4 sends colour 0, and the log shows the send order: mice, pads, headsets, keyboards.
TEST_F(Sync, SendsMiceFirstThenPadsHeadsetsAndKeyboards) {
    Press(keyboard, Settings(20, 4, 4, 0, 0));
    log.clear();
    engine.Step();
    std::vector<std::string> order;
    for (const auto& [name, colour] : log) {
        order.push_back(name);
        EXPECT_EQ(colour, 0u);  // class 4: off
    }
    EXPECT_EQ(order, (std::vector<std::string>{"mouse", "pad", "headset", "keyboard"}));
}

TEST_F(Sync, BreathingDownwardsWrapsFrom0To127) {
    // Breathing with light 4 counts down: the first step wraps the phase from 0 to 127, the next
    // gives 126, and the alpha comes from BreathCurve at that phase.
    Press(keyboard, Settings(5, 4, 4, 0, 0, {100, 0, 0}));
    engine.Step();
    EXPECT_EQ(engine.Animation().breathPhase, 127);
    engine.Step();
    EXPECT_EQ(engine.Animation().breathPhase, 126);
    EXPECT_EQ(mouse.state.GetLightColor(0), Packed(100, 0, 0, ScaleBy(255, BreathCurve[126])));

    // Light 2 counts upwards: 127 wraps to 0, and on that wrap the hue moves to 16, shown at alpha
    // 0 because BreathCurve[0] is 0.
    Press(keyboard, Settings(5, 2, 4, 1, 1));  // upwards, wheel colours
    engine.Step();
    EXPECT_EQ(engine.Animation().breathPhase, 127);
    engine.Step();
    EXPECT_EQ(engine.Animation().breathPhase, 0);
    EXPECT_EQ(engine.Animation().breathHue, 16);  // a new colour as the phase starts again
    const Rgb c = ColorWheel[16];
    EXPECT_EQ(pad.state.GetLightColor(3), Packed(c.r, c.g, c.b, 0));
}

// Each toggle moves the flash position by 14; after 182 the next one gives 0 rather than 196, then
// 14 again.
TEST_F(Sync, FlashPositionAdvancesBy14AndWraps) {
    Press(keyboard, Settings(23, 4, 4, 0, 1));  // speed 4: a toggle every 200 ms
    std::vector<int> positions;
    for (int toggle = 0; toggle < 15; ++toggle) {
        engine.Step();
        positions.push_back(engine.Animation().flashPosition);
        const bool on = engine.Animation().flashOn;
        const Rgb c = ColorWheel[positions.back()];
        EXPECT_EQ(mouse.state.GetLightColor(0), on ? Packed(c.r, c.g, c.b, 255) : 0u);
        // A second Step without the 200 ms of ticks must not toggle or move the position.
        engine.Step();  // too early for the next toggle
        EXPECT_EQ(engine.Animation().flashPosition, positions.back());
        ticks.Tick(200);
    }
    std::vector<int> expected;
    for (int p = 14; p <= 182; p += 14)
        expected.push_back(p);
    expected.push_back(0);
    expected.push_back(14);
    EXPECT_EQ(positions, expected);
}

TEST_F(Sync, ColourCycleWalksTheWheel) {
    // After two steps in mode 4 with light 1, the headset shows ColorWheel[2] at alpha 80.
    Press(keyboard, Settings(4, 1, 4, 0, 0, {1, 1, 1}));
    engine.Step();
    engine.Step();
    const Rgb c = ColorWheel[2];
    EXPECT_EQ(headset.state.GetLightColor(5), Packed(c.r, c.g, c.b, 80));
}

// The engine runs on the system clock, so this test uses real time; Stop must return within 500 ms
// while the thread sits in a one-second wait.
TEST(SyncThread, StopsAtOnceEvenWhileIdle) {
    SyncEngine engine(SystemTicks());
    SyncThread thread(engine);
    thread.Start(nullptr);
    SleepMs(20);  // let it reach its one-second idle wait
    EXPECT_TRUE(thread.Stop(500));
}
