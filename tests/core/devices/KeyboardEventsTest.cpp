// SPDX-License-Identifier: GPL-2.0-or-later
// Event codes, the status block, the light thread and the per-key colours.

#include <gtest/gtest.h>

#include "core/devices/DeviceTestSupport.h"
#include "core/platform/Time.h"
#include "core/protocol/CommandReport.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class KeyboardEvents : public KeyboardOnSim {
  protected:
    void SetUp() override {
        KeyboardOnSim::SetUp();
        keyboard->AddListener(&listener);
        ASSERT_TRUE(keyboard->EventInterfaceOpen(kKindKeyboard));
        ASSERT_EQ(keyboard->ReadDevice(), 1);
    }
    void TearDown() override {
        keyboard->RemoveListener(&listener);
        KeyboardOnSim::TearDown();
    }
    // Sends the codes, then a code the keyboard ignores; once that one arrived, the model has
    // handled the others (one thread reads them in order).
    void Send(std::initializer_list<uint16_t> codes) {
        for (uint16_t code : codes)
            ASSERT_TRUE(sim->SendEvent(code));
        ASSERT_TRUE(sim->SendEvent(kMarker));
        ++markers_;
        for (int tries = 0; tries < 200 && Count("event 1027") < markers_; ++tries)
            listener.WaitFor(listener.Notes().size() + 1, 10);
        ASSERT_EQ(Count("event 1027"), markers_);
    }
    long Count(const std::string& note) {
        const std::vector<std::string> notes = listener.Notes();
        return std::count(notes.begin(), notes.end(), note);
    }

    static constexpr uint16_t kMarker = 1027;
    long markers_ = 0;
    RecordingListener listener;
};

}  // namespace

TEST_F(KeyboardEvents, ProfileCodesSetTheActiveProfileAndRecordByte17) {
    Send({0x1123});
    EXPECT_EQ(keyboard->ActiveProfile(), 3);
    EXPECT_EQ(keyboard->DeviceRecord()[17], 2);
    Send({0x1005});
    EXPECT_EQ(keyboard->ActiveProfile(), 5);
    EXPECT_EQ(keyboard->DeviceRecord()[17], 2);
    Send({0x1200, 1028});
    EXPECT_EQ(keyboard->ActiveProfile(), 5);
    EXPECT_EQ(keyboard->KeepAliveEvents(), 1);
    EXPECT_EQ(Count("profile 3"), 1);
    EXPECT_EQ(Count("profile 5"), 1);
}

TEST_F(KeyboardEvents, SyncRequestsGoToTheOwnerAndAProfileSyncRereadsTheList) {
    Send({1025});
    EXPECT_EQ(keyboard->PendingEventCode(), 0);
    Send({1026});
    EXPECT_EQ(keyboard->PendingEventCode(), 1026);
    EXPECT_EQ(Count("sync"), 2);

    // The owner's call: the profile comes back and the keyboard's state is read again.
    sim->SwitchProfile(2);
    keyboard->OnSyncRequest();
    EXPECT_EQ(keyboard->PendingEventCode(), 0);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
}

TEST_F(KeyboardEvents, StatusCarriesTheRoute) {
    keyboard->PollStatus();
    ASSERT_TRUE(listener.WaitFor(1));
    ASSERT_TRUE(keyboard->LastStatus());
    EXPECT_EQ(keyboard->LastStatus()->Battery(), 85);
    EXPECT_EQ(keyboard->LastStatus()->bytes[3], 0);

    sim->Plug(SimRoute::Receiver);
    Scan();
    sim->Unplug(SimRoute::Cable);
    Scan();
    ASSERT_TRUE(keyboard->commandChannel.receiverMode.load());
    sim->SetBattery(40, 1);
    keyboard->PollStatus();
    EXPECT_EQ(keyboard->LastStatus()->bytes[3], 1);
    EXPECT_EQ(keyboard->LastStatus()->Battery(), 40);
    EXPECT_EQ(keyboard->LastStatus()->ChargeState(), 1);

    // Not linked: nothing is read and the last status stays.
    sim->SetPoweredOn(false);
    sim->ClearRequests();
    keyboard->PollStatus();
    EXPECT_TRUE(Sent(kCmdReadStatus).empty());
    EXPECT_EQ(keyboard->LastStatus()->Battery(), 40);
}

TEST_F(KeyboardEvents, EventInterfaceClosesWithItsSlotAndTheThreadEnds) {
    sim->Unplug(SimRoute::Cable);
    Scan();
    EXPECT_FALSE(keyboard->EventInterfaceOpen(kKindKeyboard));
    sim->Plug(SimRoute::Cable);
    Scan();
    EXPECT_TRUE(keyboard->EventInterfaceOpen(kKindKeyboard));
    Send({0x1004});
    EXPECT_EQ(keyboard->ActiveProfile(), 4);
}

TEST_F(KeyboardEvents, LightThreadAnimatesAndLeavesSynchronisedColoursAlone) {
    LightRecord info = keyboard->GetLightInfo();
    info.SelectItem = 4;  // the spectrum cycle: a new colour every second tick at speed 4
    info.Speed = 4;
    info.Light = 4;
    keyboard->SetLightInfo(info);
    keyboard->ApplyProfile();
    keyboard->SetLightWatched(true);  // its picture is on screen: the colours are wanted
    keyboard->StartLightThread();
    const uint32_t first = keyboard->GetLightColor(22);
    bool changed = false;
    for (int i = 0; i < 100 && !changed; ++i) {
        SleepMs(10);
        changed = keyboard->GetLightColor(22) != first;
    }
    EXPECT_TRUE(changed);

    // While the synchronisation computes the colours, the thread writes none.
    keyboard->Light().LightSynced = 1;
    SleepMs(40);  // a pass already under way ends
    keyboard->Light().FillColor(0x7F010203);
    SleepMs(100);
    EXPECT_EQ(keyboard->GetLightColor(22), 0x7F010203u);
    EXPECT_EQ(keyboard->GetLightColor(100), 0x7F010203u);
    keyboard->StopLightThread();
    EXPECT_FALSE(keyboard->LightThreadRunning());
}

TEST_F(KeyboardEvents, LightFramesStreamOnlyInThePcDrivenModes) {
    const int slot22 = SimSlotOf(22);
    keyboard->SetLightColor(22, PackColor({200, 100, 50, 128}));
    for (int mode : {6, 29, 30}) {
        LightRecord info = keyboard->GetLightInfo();
        info.SelectItem = uint8_t(mode);
        keyboard->SetLightInfo(info);
        sim->ClearRequests();
        keyboard->PaintLights();
        EXPECT_EQ(Sent(kCmdLightFrame).empty(), mode == 6) << mode;
    }
    const std::vector<uint8_t> frame = sim->Area(SimArea::LightFrame);
    EXPECT_EQ(frame[3 * size_t(slot22)], 100);  // 200 x 128 / 256
    EXPECT_EQ(frame[3 * size_t(slot22) + 1], 50);
    EXPECT_EQ(frame[3 * size_t(slot22) + 2], 25);

    // Software light control off: no frames.
    keyboard->SetLightControl(0);
    sim->ClearRequests();
    keyboard->PaintLights();
    EXPECT_TRUE(Sent(kCmdLightFrame).empty());
}

TEST_F(KeyboardEvents, PerKeyColoursGoToTheLightTableOfTheCustomGroup) {
    LightRecord info = keyboard->GetLightInfo();
    info.SelectItem = 19;
    info.CustomGroup = 2;
    info.Red = 255, info.Green = 0, info.Blue = 0;
    keyboard->SetLightInfo(info);
    keyboard->SetSwatchFinder(
        [](uint8_t r, uint8_t g, uint8_t b) { return r == 255 && !g && !b ? 4 : 0; });
    KeyboardModel::SetLastSwatchNumber(0);

    ASSERT_EQ(keyboard->ClickCustomKey(22, 2), 1);
    EXPECT_EQ(KeyboardModel::LastSwatchNumber(), 5);
    const std::vector<uint8_t> table = Bytes(SimArea::LightTables, 2 * 512, 64);
    SwatchTable swatches;
    std::copy(table.begin(), table.end(), swatches.begin());
    EXPECT_EQ(GetSwatchNibble(swatches, SimSlotOf(22)), 5);
    CKeyboardProfiledata reread;
    reread.LoadDocument(keyboard->GetProfilePath());
    EXPECT_EQ(reread.GetCustomColors(2, 170)[22].Red, 255);

    // The group's colours as a light table: colour x alpha / 256.
    ASSERT_EQ(keyboard->DownloadCustomColors(), 1);
    const CustomColor saved = reread.GetCustomColors(2, 170)[22];
    EXPECT_EQ(Bytes(SimArea::LightTables, 2 * 512 + 3 * size_t(SimSlotOf(22)), 1)[0],
              uint8_t(saved.Red * saved.Alpha >> 8));

    // The fill buttons: every key light takes the colour, the device one swatch number.
    KeyboardModel::SetLastSwatchNumber(0);
    info.Red = 0, info.Green = 0, info.Blue = 255;
    keyboard->SetLightInfo(info);
    keyboard->SetLightColor(126, PackColor({1, 2, 3, 4}));
    keyboard->FillCustomColors(true, 2);
    EXPECT_EQ(KeyboardModel::LastSwatchNumber(), 1);  // no swatch has blue: swatch 0
    EXPECT_EQ(keyboard->LightColors()[125].b, 255);
    EXPECT_EQ(keyboard->GetLightColor(126), PackColor({1, 2, 3, 4}));
    EXPECT_EQ(Bytes(SimArea::LightTables, 2 * 512, 64), std::vector<uint8_t>(64, 0x11));
    keyboard->FillCustomColors(false, -1);
    EXPECT_EQ(KeyboardModel::LastSwatchNumber(), 0);
    EXPECT_EQ(Bytes(SimArea::LightTables, 2 * 512, 64), std::vector<uint8_t>(64, 0));
    reread.LoadDocument(keyboard->GetProfilePath());
    EXPECT_EQ(reread.GetCustomColors(2, 170)[100].Blue, 255);  // only "on" stored the group

    // Outside mode 19 a click does nothing.
    info.SelectItem = 6;
    keyboard->SetLightInfo(info);
    EXPECT_EQ(keyboard->ClickCustomKey(22, 2), 0);
}
