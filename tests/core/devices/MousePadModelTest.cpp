// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse pad model on a virtual pad: its record, its light thread and its events.

#include <gtest/gtest.h>

#include "core/devices/DeviceTestSupport.h"
#include "core/lighting/LightTables.h"
#include "core/lighting/LightTestSupport.h"
#include "core/profiles/JsonFile.h"
#include "core/protocol/CommandReport.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class Pad : public DeviceOnSim {
  protected:
    void SetUp() override {
        ticks = &clock;
        pad = Start<MousePadModel>(SimKind::MousePad, kKindMousePad);
        ASSERT_NE(pad, nullptr);
        pad->AddListener(&listener);
        ASSERT_EQ(pad->ReadDevice(), 1);
    }
    void TearDown() override {
        pad->RemoveListener(&listener);
        DeviceOnSim::TearDown();
    }
    void UseLight(uint8_t mode, uint8_t speed) {
        LightRecord info = pad->GetLightInfo();
        info.SelectItem = mode;
        info.Speed = speed;
        info.Light = 4;
        info.MultiColor = 0;
        info.Red = 0x40, info.Green = 0x50, info.Blue = 0x60;
        pad->SetLightInfo(info);
        pad->ApplyProfile();
    }

    FakeTicks clock;
    RecordingListener listener;
    MousePadModel* pad = nullptr;
};

}  // namespace

TEST_F(Pad, RecordIsWrittenAtStride64WhileTheLightThreadKeepsItsModeIndex) {
    // Bytes 9-20 are the pad's own: they go back as read.
    std::vector<uint8_t> params = sim->Area(SimArea::Params);
    params[9] = 0x11;
    params[20] = 0x22;
    ASSERT_TRUE(sim->SetArea(SimArea::Params, params));
    ASSERT_EQ(pad->ReadDevice(), 1);
    EXPECT_EQ(pad->DeviceLight().Green, pad->GetLightInfo().Green) << "the profile's light";
    ASSERT_EQ(pad->DownloadSettings(0, 0, 1, 0, 0), 1);
    EXPECT_EQ(Bytes(SimArea::Params, 9, 1)[0], 0x11);

    UseLight(7, 1);  // pairs
    ASSERT_EQ(pad->DownloadSettings(0, 0, 1, 0, 0), 1);
    ASSERT_EQ(pad->DownloadSettings(2, 0, 1, 0, 0), 1);
    for (size_t at : {size_t(0), size_t(128)}) {
        const std::vector<uint8_t> r = Bytes(SimArea::Params, at, 21);
        EXPECT_EQ(std::vector<uint8_t>(r.begin() + 1, r.begin() + 9),
                  (std::vector<uint8_t>{7, 4, 3, 0, 0, 0x40, 0x50, 0x60}))
            << at;
        EXPECT_EQ(r[9], 0x11);
        EXPECT_EQ(r[20], 0x22);
    }
    EXPECT_EQ(pad->Record()[3], 1);
    EXPECT_EQ(pad->DeviceLight().SelectItem, 7);
    EXPECT_EQ(pad->DeviceLight().Speed, 1);

    // The pairs light two lights at a time; at speed 1 a step every sixth tick.
    for (int tick = 0; tick < 12; ++tick) {
        clock.Tick();
        pad->RunLightPass();
    }
    const std::vector<LightColor> colors = pad->LightColors();
    EXPECT_GT(colors[PadPairs[0][0]].a, 0);
    EXPECT_EQ(colors[PadPairs[0][0]], colors[PadPairs[0][1]]);
    EXPECT_EQ(colors[PadPairs[0][0]].r, 0x40);
}

TEST_F(Pad, ReadBackTakesTheModeIndexAndTheSpeedWithoutChangingTheProfile) {
    const LightRecord before = pad->GetLightInfo();
    std::vector<uint8_t> params = sim->Area(SimArea::Params);
    // Profile 1's record as the pad reads it back: at 1 x 42.
    params[0] = 1;
    params[42 + 1] = 6;
    params[42 + 3] = 9;  // a speed byte past the levels reads as the fastest
    params[42 + 7] = 0x77;
    ASSERT_TRUE(sim->SetArea(SimArea::Params, params));
    ASSERT_EQ(pad->ReadDeviceState(), 1);
    EXPECT_EQ(pad->ActiveProfile(), 1);
    EXPECT_EQ(pad->Record()[1], 6);
    EXPECT_EQ(pad->Record()[3], 0);
    EXPECT_EQ(pad->DeviceLight().Green, 0x77);
    EXPECT_EQ(pad->GetLightInfo(), before);
    clock.Tick();
    pad->RunLightPass();

    // Unplugged, the pad keeps what it had.
    sim->Unplug(SimRoute::Cable);
    Scan();
    EXPECT_EQ(pad->ReadDeviceState(), 0);
    EXPECT_EQ(pad->Record()[1], 6);
    EXPECT_EQ(pad->DownloadSettings(0, 0, 1, 0, 0), 0);
}

TEST_F(Pad, EventsAndMacroNames) {
    ASSERT_TRUE(pad->EventInterfaceOpen(kKindMousePad));
    // Four event notes and one sync request; the last note is the last code's.
    const size_t notes = listener.Notes().size() + 5;
    for (uint16_t code : {1025, 1026, 1028, 0x1003})
        ASSERT_TRUE(sim->SendEvent(code));
    ASSERT_TRUE(listener.WaitFor(notes));
    const std::vector<std::string> seen = listener.Notes();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "sync"), 1);  // 1025 only
    EXPECT_EQ(pad->KeepAliveEvents(), 1);

    Json::Value list;
    list["MacroInfo"][0]["MacroName"] = "pad macro";
    JsonFile::WriteJsonFile(pad->GetUserDataDir() + "kesto_macro.config", list);
    pad->LoadNameLists();
    EXPECT_EQ(pad->NameLists().macroNames, std::vector<std::string>{"pad macro"});
    EXPECT_EQ(pad->NameLists().defaultLightValues.size(), 9u);
}
