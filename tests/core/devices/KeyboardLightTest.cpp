// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard's light effects on a virtual keyboard: the effect frame by frame, the streamed
// frames of the PC-driven modes, key events reaching the reactive effects, and the
// cross-device synchronisation.

#include <gtest/gtest.h>

#include "core/devices/DeviceTestSupport.h"
#include "core/lighting/LightTables.h"
#include "core/lighting/LightTestSupport.h"
#include "core/lighting/SyncEngine.h"
#include "core/protocol/CommandReport.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class KeyboardLight : public KeyboardOnSim {
  protected:
    void SetUp() override {
        ticks = &clock;
        KeyboardOnSim::SetUp();
        keyboard->AddListener(&listener);
        ASSERT_TRUE(keyboard->EventInterfaceOpen(kKindKeyboard));
        ASSERT_EQ(keyboard->ReadDevice(), 1);
    }
    void TearDown() override {
        keyboard->RemoveListener(&listener);
        KeyboardOnSim::TearDown();
    }
    // The lighting editor's store: the record into the profile, then applied.
    void UseLight(uint8_t mode, uint8_t brightness = 4, uint8_t multi = 1) {
        LightRecord info = keyboard->GetLightInfo();
        info.SelectItem = mode;
        info.Light = brightness;
        info.Speed = 4;
        info.Fx = 1;
        info.MultiColor = multi;
        info.Red = 10, info.Green = 20, info.Blue = 30;
        keyboard->SetLightInfo(info);
        keyboard->ApplyProfile();
    }
    // `count` ticks of the clock, one light-thread pass after each.
    void Pass(int count) {
        for (int i = 0; i < count; ++i) {
            clock.Tick();
            keyboard->RunLightPass();
        }
    }
    // The frame bytes of key position `position` as the keyboard holds them.
    std::vector<uint8_t> FrameOf(int position) {
        return Bytes(SimArea::LightFrame, 3 * size_t(SimSlotOf(position)), 3);
    }
    // Sends the events and waits until the model handled them (a code it ignores follows).
    void SendEvents(std::initializer_list<uint16_t> codes) {
        const size_t notes = listener.Notes().size() + codes.size() + 1;
        for (uint16_t code : codes)
            ASSERT_TRUE(sim->SendEvent(code));
        ASSERT_TRUE(sim->SendEvent(1027));
        ASSERT_TRUE(listener.WaitFor(notes));
        ASSERT_EQ(listener.Notes().back(), "event 1027");
    }
    uint8_t Level(int light) {
        std::lock_guard lock(keyboard->Light().lightLock);
        return keyboard->Light().lightLevels[light];
    }

    FakeTicks clock;
    RecordingListener listener;
};

}  // namespace

TEST_F(KeyboardLight, ARunningEffectChangesTheColoursFrameByFrame) {
    UseLight(1);  // the column wave steps on every second tick at speed 4
    std::vector<LightColor> previous = keyboard->LightColors();
    for (int frame = 0; frame < 6; ++frame) {
        Pass(2);
        const std::vector<LightColor> now = keyboard->LightColors();
        EXPECT_NE(now, previous) << frame;
        EXPECT_EQ(now[22].a, 255) << frame;
        EXPECT_EQ(now[130], LightColor{}) << "only key lights take part";
        previous = now;
    }
    // Between two steps the picture stands.
    keyboard->RunLightPass();
    EXPECT_EQ(keyboard->LightColors(), previous);
}

TEST_F(KeyboardLight, PcDrivenModesStreamTheEngineColoursToTheKeyboard) {
    // Screen colours: another component sets the colours, the effect their brightness.
    UseLight(30, 2);
    keyboard->SetLightColor(22, PackColor({200, 100, 50, 0}));
    Pass(1);
    sim->ClearRequests();
    keyboard->PaintLights();
    ASSERT_FALSE(Sent(kCmdLightFrame).empty());
    const uint8_t alpha = BrightnessLevels[2];
    EXPECT_EQ(FrameOf(22),
              (std::vector<uint8_t>{uint8_t(200 * alpha >> 8), uint8_t(100 * alpha >> 8),
                                    uint8_t(50 * alpha >> 8)}));

    // Music: the band levels fed in draw bars in the foreground colour.
    UseLight(29);
    AudioLightRecord audio{};
    audio.FgColorR = 255;
    keyboard->SetAudioLightInfo(audio);
    int32_t loud[25];
    std::fill(std::begin(loud), std::end(loud), 2000);
    keyboard->FeedAudioLevels(loud, 25);
    Pass(2);
    keyboard->PaintLights();
    const LightFrame expected = keyboard->CurrentLightFrame();
    EXPECT_EQ(sim->Area(SimArea::LightFrame),
              std::vector<uint8_t>(expected.begin(), expected.end()));
    // A full bar at brightness 4: level 255 scales 255 to 254, the frame 255 to 253.
    EXPECT_EQ(FrameOf(22), (std::vector<uint8_t>{253, 0, 0}));
}

// The light thread computes only for someone: a picture on screen, or the frames streamed in
// the music and screen modes while light control is on.
TEST_F(KeyboardLight, ColoursAreWantedOnlyWhileShownOrStreamed) {
    struct Case {
        uint8_t mode;
        int lightControl;
        bool watched;
        bool wanted;
        bool music;
    };
    const Case cases[] = {
        {1, 1, false, false, false}, {1, 1, true, true, false},    {29, 1, false, true, true},
        {30, 1, false, true, false}, {29, 0, false, false, false}, {30, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " control " << c.lightControl
                                        << " watched " << c.watched);
        UseLight(c.mode);
        keyboard->SetLightControl(c.lightControl);
        if (c.watched) keyboard->SetLightWatched(true);
        EXPECT_EQ(keyboard->LightWanted(), c.wanted);
        EXPECT_EQ(keyboard->StreamsLights(), c.wanted && !c.watched);
        EXPECT_EQ(keyboard->PlaysMusic(), c.music);
        if (c.watched) keyboard->SetLightWatched(false);
    }
    // Two pictures: the colours are wanted until both are gone.
    UseLight(1);
    keyboard->SetLightWatched(true);
    keyboard->SetLightWatched(true);
    keyboard->SetLightWatched(false);
    EXPECT_TRUE(keyboard->LightWanted());
    keyboard->SetLightWatched(false);
    EXPECT_FALSE(keyboard->LightWanted());
}

TEST_F(KeyboardLight, KeyEventsFromTheKeyboardLightTheReactiveEffects) {
    UseLight(7);  // spots: a pressed key flares up
    SendEvents({uint16_t(1280 + SimSlotOf(22)), uint16_t(1280 + 113)});  // 113: no key
    Pass(2);
    EXPECT_GT(keyboard->LightColors()[22].a, 0);
    EXPECT_EQ(Level(23), 0);

    // Applying the profile again keeps the running effect; another mode starts afresh.
    keyboard->ApplyProfile();
    EXPECT_EQ(Level(22), 255);
    UseLight(8);
    EXPECT_EQ(Level(22), 0);
}

TEST_F(KeyboardLight, ASameModePressSynchronisesTheKeyboard) {
    SyncEngine engine(clock);
    engine.SetDevices({{keyboard}, {}, {}, {}});
    UseLight(6, 4, 0);  // static: the steady class
    sim->ClearRequests();
    ASSERT_EQ(engine.PressSameMode(keyboard), 1);
    EXPECT_EQ(keyboard->Light().LightSynced.load(), 1);
    ASSERT_EQ(Sent(kCmdWriteParams).size(), 1u);  // the record went to the keyboard
    EXPECT_EQ(Bytes(SimArea::Params, 1, 1)[0], 6);

    engine.Step();
    for (const LightColor& c : keyboard->LightColors())
        EXPECT_EQ(c, (LightColor{10, 20, 30, 255}));

    // Reading the keyboard's state back ends the synchronisation.
    ASSERT_EQ(keyboard->ReadDeviceState(), 1);
    EXPECT_EQ(keyboard->Light().LightSynced.load(), 0);
}
