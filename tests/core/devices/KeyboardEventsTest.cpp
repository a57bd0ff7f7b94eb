// SPDX-License-Identifier: GPL-2.0-or-later
// Event codes, the status block, the light thread and the per-key colours.

#include <gtest/gtest.h>

#include <set>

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
        keyboard->RequestLightFrame();  // as the picture does before each of its frames
        SleepMs(10);
        changed = keyboard->GetLightColor(22) != first;
    }
    EXPECT_TRUE(changed);

    // While the synchronisation computes the colours, the thread writes none.
    keyboard->Light().LightSynced = 1;
    SleepMs(40);  // a pass already under way ends
    keyboard->Light().FillColor(0x7F010203);
    for (int i = 0; i < 10; ++i) {
        keyboard->RequestLightFrame();
        SleepMs(10);
    }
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

namespace {

// The keyboard in the per-key colour mode showing custom group 0, with the colour of swatch 3.
// The default profile's group 0 is white, group 1 red and group 2 dark.
class PerKeyColours : public KeyboardEvents {
  protected:
    void SetUp() override {
        KeyboardEvents::SetUp();
        KeyboardModel::SetLastSwatchNumber(0);
        UseRecord(kPerKeyColourMode, kSwatch3);
        ASSERT_EQ(keyboard->ChooseCustomGroup(0), 1);
    }
    void UseRecord(int mode, std::array<uint8_t, 3> colour) {
        LightRecord info = keyboard->GetLightInfo();
        info.SelectItem = uint8_t(mode);
        info.Red = colour[0], info.Green = colour[1], info.Blue = colour[2];
        keyboard->SetLightInfo(info);
        keyboard->ApplyProfile();
    }
    // The swatch numbers of the keyboard's table of a group, by key light (-1: no light).
    std::vector<int> Table(int group) const {
        const std::vector<uint8_t> bytes = Bytes(SimArea::LightTables, size_t(group) * 512, 64);
        SwatchTable table;
        std::copy(bytes.begin(), bytes.end(), table.begin());
        const KeyMaps maps = keyboard->Maps();
        std::vector<int> lights;
        for (size_t i = 0; i < maps.led.size(); ++i)
            lights.push_back(maps.led[i] == kNoSlot ? -1 : GetSwatchNibble(table, maps.led[i]));
        return lights;
    }
    // The table every key light of which shows `number`, but `lights`, which show `other`.
    std::vector<int> TableOf(int number, const std::set<int>& lights = {}, int other = 0) const {
        std::vector<int> table = Table(0);
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i] >= 0) table[i] = lights.count(int(i)) ? other : number;
        return table;
    }
    CustomColor Saved(int group, int light) const {
        CKeyboardProfiledata reread;
        reread.LoadDocument(keyboard->GetProfilePath());
        return reread.GetCustomColors(group, kKeyboardKeyCount)[size_t(light)];
    }

    static constexpr std::array<uint8_t, 3> kSwatch3 = kSwatchColours[3];
    static constexpr int kWhite = 13;  // the swatch number of white
    static constexpr int kNone = 1;    // a colour no swatch has shows as the first swatch
};

}  // namespace

TEST_F(PerKeyColours, ChoosingAGroupSendsItsRecordAndShowsItsColours) {
    EXPECT_EQ(Table(0), TableOf(kWhite));
    ASSERT_EQ(keyboard->ChooseCustomGroup(1), 1);
    EXPECT_EQ(Bytes(SimArea::Params, 25, 1)[0], 1);  // the record tells the keyboard the group
    EXPECT_EQ(keyboard->GetLightInfo().CustomGroup, 1);
    EXPECT_EQ(keyboard->Profile().GetCustomGroup(), 1);
    EXPECT_EQ(Table(1), TableOf(kNone));
    EXPECT_EQ(keyboard->LightColors()[24].r, 255);
    EXPECT_EQ(keyboard->ChooseCustomGroup(kCustomGroups), 0);
}

TEST_F(PerKeyColours, ClickedKeysTakeTheColourInTheGroupAndOnTheKeyboard) {
    const std::vector<uint8_t> record = Bytes(SimArea::Params, 0, 42);
    ASSERT_EQ(keyboard->ClickCustomKeys({22, 30, 64}, 0), 1);
    EXPECT_EQ(KeyboardModel::LastSwatchNumber(), 4);
    EXPECT_EQ(Table(0), TableOf(kWhite, {22, 30, 64}, 4));
    EXPECT_EQ(Bytes(SimArea::Params, 0, 42), record);  // nothing else changed
    EXPECT_EQ(Saved(0, 30).Green, kSwatch3[1]);
    EXPECT_EQ(keyboard->LightColors()[64].b, kSwatch3[2]);

    // A dark key is dark on the keyboard too; a colour no swatch has shows the first swatch.
    UseRecord(kPerKeyColourMode, {0, 0, 0});
    ASSERT_EQ(keyboard->ClickCustomKey(22, 0), 1);
    UseRecord(kPerKeyColourMode, {1, 2, 3});
    ASSERT_EQ(keyboard->ClickCustomKey(30, 0), 1);
    EXPECT_EQ(Table(0)[22], 0);
    EXPECT_EQ(Table(0)[30], kNone);

    // Outside the per-key colour mode a click does nothing.
    UseRecord(6, kSwatch3);
    sim->ClearRequests();
    EXPECT_EQ(keyboard->ClickCustomKey(40, 0), 0);
    EXPECT_TRUE(Sent(kCmdWriteLightTable).empty());
}

TEST_F(PerKeyColours, FillButtonsColourEveryKeyLight) {
    keyboard->SetLightColor(126, PackColor({1, 2, 3, 4}));
    keyboard->FillCustomColors(true, 0);
    EXPECT_EQ(KeyboardModel::LastSwatchNumber(), 4);
    EXPECT_EQ(keyboard->LightColors()[125].r, kSwatch3[0]);
    EXPECT_EQ(keyboard->GetLightColor(126), PackColor({1, 2, 3, 4}));  // not a key light
    EXPECT_EQ(Table(0), TableOf(4));
    EXPECT_EQ(Saved(0, 100).Red, kSwatch3[0]);

    // Off: dark, on the keyboard as well; without a group selected nothing is kept.
    keyboard->FillCustomColors(false, -1);
    EXPECT_EQ(KeyboardModel::LastSwatchNumber(), 0);
    EXPECT_EQ(Table(0), TableOf(0));
    EXPECT_EQ(Saved(0, 100).Red, kSwatch3[0]);
}

TEST_F(PerKeyColours, KeysOfAnyGroupCanBePaintedInAnyMode) {
    UseRecord(6, kSwatch3);
    const std::array<uint8_t, 3> red = kSwatchColours[0];
    ASSERT_EQ(keyboard->PaintCustomKeys({22, 23}, {red[0], red[1], red[2], 0}, 2), 1);
    EXPECT_EQ(Table(2), TableOf(0, {22, 23}, 1));
    const CustomColor saved = Saved(2, 23);
    EXPECT_EQ(saved.Green, red[1]);
    EXPECT_EQ(saved.Alpha, 255);         // shown, though the group's keys had none
    EXPECT_EQ(Saved(0, 23).Green, 255);  // the other groups keep theirs
    EXPECT_EQ(keyboard->PaintCustomKeys({22}, {}, kCustomGroups), -1);

    // The group's colours as a colour frame: colour x alpha / 256.
    UseRecord(kPerKeyColourMode, kSwatch3);
    ASSERT_EQ(keyboard->ChooseCustomGroup(2), 1);
    ASSERT_EQ(keyboard->DownloadCustomColors(), 1);
    EXPECT_EQ(Bytes(SimArea::LightTables, 2 * 512 + 3 * size_t(keyboard->Maps().led[23]), 1)[0],
              uint8_t(red[0] * 255 >> 8));
}
