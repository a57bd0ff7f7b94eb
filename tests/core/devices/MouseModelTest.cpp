// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse model on a virtual mouse: what it reads, what reaches the mouse's memory, the link
// gate on the receiver route, the settings page's operations and the event codes.

#include <gtest/gtest.h>

#include "core/devices/DeviceTestSupport.h"
#include "core/lighting/LightTestSupport.h"
#include "core/platform/Files.h"
#include "core/protocol/CommandReport.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class Mouse : public DeviceOnSim {
  protected:
    void SetUp() override {
        ticks = &clock;
        mouse = Start<MouseModel>(SimKind::Mouse, kKindMouse);
        ASSERT_NE(mouse, nullptr);
        mouse->AddListener(&listener);
    }
    void TearDown() override {
        mouse->RemoveListener(&listener);
        DeviceOnSim::TearDown();
    }
    // The record of profile 0 as the mouse holds it.
    std::vector<uint8_t> Record() { return Bytes(SimArea::Params, 0, kMouseRecordSize); }
    // The slot of the virtual mouse's key table that holds key position `position`.
    static size_t SlotOf(int position) {
        for (size_t s = 0; s < kSimMouseSlotKeys.size(); ++s)
            if (kSimMouseSlotKeys[s] == position) return s;
        return 0;
    }
    void UseLight(uint8_t mode) {
        LightRecord info = mouse->GetLightInfo();
        info.SelectItem = mode;
        mouse->SetLightInfo(info);
        mouse->ApplyProfile();
    }
    // Moves the mouse to its receiver.
    void ToReceiver() {
        sim->Plug(SimRoute::Receiver);
        Scan();
        sim->Unplug(SimRoute::Cable);
        Scan();
        ASSERT_TRUE(mouse->commandChannel.receiverMode.load());
    }
    // Sends the events, then one the mouse ignores; once that arrived the others are handled.
    void SendEvents(std::initializer_list<uint16_t> codes) {
        for (uint16_t code : codes)
            ASSERT_TRUE(sim->SendEvent(code));
        ASSERT_TRUE(sim->SendEvent(kMarker));
        ++markers_;
        for (int tries = 0; tries < 200 && Markers() < markers_; ++tries)
            listener.WaitFor(listener.Notes().size() + 1, 10);
        ASSERT_EQ(Markers(), markers_);
    }
    long Markers() {
        const std::vector<std::string> notes = listener.Notes();
        return std::count(notes.begin(), notes.end(), "event " + std::to_string(kMarker));
    }
    uint8_t Level(int light) {
        std::lock_guard lock(mouse->Light().lightLock);
        return mouse->Light().lightLevels[light];
    }

    static constexpr uint16_t kMarker = 0x1300;
    long markers_ = 0;
    FakeTicks clock;
    RecordingListener listener;
    MouseModel* mouse = nullptr;
};

}  // namespace

TEST_F(Mouse, ConnectionReadsTheTablesAndTakesTheMouseStateIntoTheProfile) {
    mouse->OnConnected();
    EXPECT_TRUE(mouse->TablesRead());
    EXPECT_EQ(mouse->KeyTableSlots(), 11);
    for (int k = 0; k < kMouseKeyCount; ++k)
        EXPECT_EQ(mouse->KeySlots()[size_t(k)], SlotOf(k)) << k;
    const DpiScale scale = mouse->GetDpiScale();
    EXPECT_EQ(scale.sensor, 0x3325);
    EXPECT_EQ(scale.SliderMax(), 153);
    EXPECT_EQ(scale.EditMax(), 26000);  // the DPI of the highest position

    // The factory record: mode 0, brightness 4, speed byte 2, multicolour, green; stage 1.
    const LightRecord running = mouse->DeviceLight();
    EXPECT_EQ(running.SelectItem, 0);
    EXPECT_EQ(running.Speed, 2);
    EXPECT_EQ(running.Green, 0xFF);
    CMouseProfiledata reread;
    reread.LoadDocument(mouse->GetProfilePath());
    EXPECT_EQ(reread.GetLightInfo().SelectItem, 0);
    EXPECT_EQ(reread.GetLightInfo().Green, 0xFF);
    reread.GetDpiStages();
    EXPECT_EQ(reread.GetActiveStage(), 1);
    EXPECT_EQ(mouse->GetKeyListCopy().size(), 11u);
    EXPECT_TRUE(FileExists(mouse->FireKeys().GunPath(3)));
    mouse->StopLightThread();

    // A speed byte past the levels reads as the fastest speed, a code not in the list stays.
    std::vector<uint8_t> params = sim->Area(SimArea::Params);
    params[3] = 9;
    params[1] = 40;
    ASSERT_TRUE(sim->SetArea(SimArea::Params, params));
    ASSERT_EQ(mouse->ReadDeviceState(), 1);
    EXPECT_EQ(mouse->DeviceLight().Speed, 0);
    EXPECT_EQ(mouse->DeviceLight().SelectItem, 40);
    clock.Tick();
    mouse->RunLightPass();  // mode 40 plays the program; nothing reads past a table
}

TEST_F(Mouse, SettingsRecordFromTheProfile) {
    ASSERT_EQ(mouse->ReadDevice(), 1);
    mouse->SetStageList({{1, 0, 3, 3, 255, 0, 0}, {1, 0, 7, 7, 0, 255, 0}});
    LightRecord light = mouse->GetLightInfo();
    light.SelectItem = 13;  // a custom effect: the mouse runs mode 0
    light.Light = 2;
    light.Speed = 1;
    light.Fx = 1;
    light.MultiColor = 0;
    light.Red = 0x10, light.Green = 0x20, light.Blue = 0x30;
    mouse->SetLightInfo(light);
    mouse->SetScreenSize(2560, 1440);
    ASSERT_EQ(mouse->DownloadCurrentSettings(), 1);
    const std::vector<uint8_t> r = Record();
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 9),
              (std::vector<uint8_t>{0, 0, 2, 3, 1, 0, 0x10, 0x20, 0x30}));
    EXPECT_EQ(r[11], 3);  // the default profile's polling rate
    EXPECT_EQ(r[12], 1);
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 14, r.begin() + 32),
              (std::vector<uint8_t>{1, 0, 3, 0, 3, 0, 255, 0, 0, 1, 0, 7, 0, 7, 0, 0, 255, 0}));
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 32, r.begin() + 59), std::vector<uint8_t>(27, 0));
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 59, r.begin() + 66),
              (std::vector<uint8_t>{1, 0x00, 0x0A, 0xA0, 0x05, 0, 0}));

    // A same-mode press on another device: the record goes out with the screen size.
    light.SelectItem = 4;
    mouse->ApplySyncRecord(light);
    EXPECT_EQ(Record()[1], 4);
    EXPECT_EQ(Record()[60], 0x00);
    EXPECT_EQ(Record()[61], 0x0A);
    EXPECT_EQ(mouse->DeviceLight().SelectItem, 4);
}

TEST_F(Mouse, SettingsPageOperationsStoreSaveAndDownload) {
    ASSERT_EQ(mouse->ReadDevice(), 1);
    ASSERT_EQ(mouse->SelectPollingRate(7), 1);  // outside 0-4: option 0
    EXPECT_EQ(mouse->PollingRate(), 0);
    EXPECT_EQ(Record()[11], 0);
    ASSERT_EQ(mouse->SelectPollingRate(2), 1);
    EXPECT_EQ(Record()[11], 2);

    // DPI typed and slid: stored as slider positions.
    ASSERT_EQ(mouse->SetDpiStageValue(2, 6000), 1);
    EXPECT_EQ(mouse->GetStageList()[2].DpiX, 53);
    EXPECT_EQ(mouse->DpiOfStage(2), 6000);
    EXPECT_EQ(Record()[14 + 18 + 2], 53);
    ASSERT_EQ(mouse->SetDpiStagePosition(3, 999), 1);
    EXPECT_EQ(mouse->GetStageList()[3].DpiX, 153);

    // Only enabled stages can be selected; the active and the last enabled cannot be switched
    // off.
    ASSERT_EQ(mouse->SelectDpiStage(0), 1);
    EXPECT_EQ(Record()[12], 0);
    EXPECT_FALSE(mouse->CanDisableDpiStage(0));
    for (int stage : {1, 2, 3})
        ASSERT_EQ(mouse->EnableDpiStage(stage, false), 1) << stage;
    EXPECT_EQ(Record()[14 + 9], 0);
    EXPECT_TRUE(mouse->CanDisableDpiStage(4));
    ASSERT_EQ(mouse->SelectDpiStage(4), 1);
    EXPECT_TRUE(mouse->CanDisableDpiStage(0));
    ASSERT_EQ(mouse->SelectDpiStage(0), 1);
    EXPECT_EQ(mouse->EnableDpiStage(4, false), 1);
    EXPECT_EQ(mouse->EnableDpiStage(0, false), 0);
    EXPECT_EQ(mouse->SelectDpiStage(2), 0);
    EXPECT_EQ(mouse->SelectDpiStage(5), 0);
    EXPECT_EQ(mouse->EnableDpiStage(2, true), 1);

    // A colour for a stage the profile lacks grows the list to it.
    const std::vector<DpiStage> stagesBefore = mouse->GetStageList();
    mouse->SetStageList({stagesBefore[0]});
    ASSERT_EQ(mouse->SetDpiStageColour(3, 0xFF, 0x10, 0x20), 1);
    ASSERT_EQ(mouse->GetStageList().size(), 4u);
    const auto record = Record();
    EXPECT_EQ(record[14 + 27 + 6], 0xFF);
    EXPECT_EQ(record[14 + 27 + 7], 0x10);
    EXPECT_EQ(record[14 + 27 + 8], 0x20);
    EXPECT_EQ(mouse->SetDpiStageColour(5, 1, 2, 3), 0);
    mouse->SetStageList(stagesBefore);

    // The pointer settings live in the system words, each in its half, within its range.
    const struct {
        PointerSetting setting;
        int value;
        int result;
    } pointer[] = {
        {PointerSetting::Speed, 20, 1},        {PointerSetting::Speed, 21, 0},
        {PointerSetting::DoubleClick, 200, 1}, {PointerSetting::DoubleClick, 901, 0},
        {PointerSetting::Precision, 0, 1},     {PointerSetting::ScrollPage, 1, 1},
        {PointerSetting::ScrollPage, 2, 0},    {PointerSetting::WheelLines, 100, 1},
        {PointerSetting::WheelLines, 0, 0},
    };
    for (const auto& p : pointer)
        EXPECT_EQ(mouse->SetPointerSetting(p.setting, p.value), p.result)
            << NameOf(p.setting) << " " << p.value;
    EXPECT_EQ(mouse->GetMouseWords(),
              (MouseSystemWords{20u << 16 | 200, 1u << 16 | 0, 2u << 16 | 100}));
    EXPECT_EQ(mouse->GetPointerSetting(PointerSetting::WheelLines), 100);

    // The profile on disk holds it all.
    CMouseProfiledata reread;
    reread.LoadDocument(mouse->GetProfilePath());
    const std::vector<DpiStage> stages = reread.GetDpiStages();
    EXPECT_EQ(stages[2].DpiX, 53);
    EXPECT_EQ(stages[2].Active, 1);
    EXPECT_EQ(stages[4].Active, 0);
    EXPECT_EQ(reread.GetActiveStage(), 0);
    EXPECT_EQ(reread.GetMouseSystemStages()[2], 2u << 16 | 100);
    EXPECT_EQ(reread.GetMouseSystemStages()[0], 20u << 16 | 200);
}

TEST_F(Mouse, KeyTableAndMacrosReferToTheBlockInKeyOrder) {
    ASSERT_EQ(mouse->ReadDevice(), 1);
    MakeMacros(3, 2);
    mouse->OnMacroListChanged();
    ASSERT_EQ(mouse->SetKeyCode(3, MacroCode(2)), 1);
    ASSERT_EQ(mouse->SetKeyCode(4, MacroCode(0, 3)), 1);
    ASSERT_EQ(mouse->SetKeyCode(6, MacroCode(7)), 1);  // no such macro: sent as default
    ASSERT_EQ(mouse->SetKeyCode(1, PackAssignment(0x20, 0, 0x04)), 1);
    const DownloadResult r = mouse->DownloadProfile();
    EXPECT_EQ(r.settings, 1);
    EXPECT_EQ(r.usedMacros, (std::vector<int>{2, 0}));
    EXPECT_EQ(r.macros, 0);
    EXPECT_TRUE(r.keyTableSent);

    auto key = [&](int position) { return Bytes(SimArea::KeyTable, 3 * SlotOf(position), 3); };
    EXPECT_EQ(key(3), (std::vector<uint8_t>{0x70, 0, 1}));
    EXPECT_EQ(key(4), (std::vector<uint8_t>{0x70, 1, 3}));
    EXPECT_EQ(key(6), (std::vector<uint8_t>{0x13, 0x02, 0x00}));
    EXPECT_EQ(key(1), (std::vector<uint8_t>{0x20, 0x00, 0x04}));
    EXPECT_EQ(key(0), (std::vector<uint8_t>{0x10, 0x01, 0x00}));
    const std::vector<uint8_t> block = Bytes(SimArea::Macros, 0, 16 + 4 + 2 * 12);
    EXPECT_EQ(block[4], 2);       // two records
    EXPECT_EQ(block[24 + 3], 2);  // the first is macro 2: its events press key 2

    // The key list keeps the macro numbers; a vanished macro resets its key.
    EXPECT_EQ(mouse->KeyList()[3].High, 2);
    mouse->OnMacroListChanged();
    EXPECT_EQ(mouse->KeyList()[6].Code(), MouseKeyCodes[6].Value());
}

TEST_F(Mouse, FireKeysGoToTheMouseAsOneBlock) {
    ASSERT_EQ(mouse->ReadDevice(), 1);
    ASSERT_EQ(mouse->FireKeys().WriteBullet(1, 0, {true, 9, false, 4, 120}), 1);
    sim->ClearRequests();
    ASSERT_EQ(mouse->DownloadShootData(), 1);
    EXPECT_EQ(Commands().front(), kCmdReadInfo);
    const std::vector<uint8_t> block = Bytes(SimArea::FireKeys, 0, 2920);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 6),
              (std::vector<uint8_t>{0xAA, 0x55, 0x68, 0x0B, 4, 0}));  // 2920 bytes, 4 guns
    EXPECT_EQ(block[16 + 2], 0xEC);  // gun 1's record at 24 + 4 + 720 = 748
    EXPECT_EQ(block[17 + 2], 0x02);
    EXPECT_EQ(block[748], 180);
    // Gun 1, bullet 0: the x move left (bit 7 of the type) by 9, the y move by 4 and 120 ms.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 752 + 8, block.begin() + 752 + 16),
              (std::vector<uint8_t>{5, 0, 0x84, 9, 120, 0, 0x05, 4}));
    EXPECT_EQ(Bytes(SimArea::FireKeys, 2920, 1)[0], 0);
}

TEST_F(Mouse, OnTheReceiverNothingIsSentWhileTheMouseIsOutOfReach) {
    ASSERT_EQ(mouse->ReadDevice(), 1);
    ToReceiver();
    // Linked: each command of a download is preceded by the link query (its chunks are not).
    sim->ClearRequests();
    ASSERT_EQ(mouse->DownloadSettings(0, 0, 1, 1920, 1080), 1);
    const std::vector<uint8_t> sent = Commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), kCmdLinkQuery);
    for (size_t i = 1; i < sent.size(); ++i) {
        if (sent[i] != kCmdLinkQuery && sent[i] != sent[i - 1]) {
            EXPECT_EQ(sent[i - 1], kCmdLinkQuery) << i;
        }
    }
    EXPECT_EQ(Record()[60], 0x80);

    sim->SetPoweredOn(false);
    const std::string profile = [&] {
        std::string text;
        ReadFileBytes(mouse->GetProfilePath(), text);
        return text;
    }();
    const struct {
        const char* name;
        std::function<int()> run;
    } downloads[] = {
        {"settings", [&] { return mouse->DownloadSettings(0, 0, 1, 0, 0); }},
        {"key table", [&] { return mouse->DownloadCurrentKeyTable(0); }},
        {"fire keys", [&] { return mouse->DownloadShootData(); }},
        {"macros", [&] { return mouse->DownloadMacros({0}); }},
        {"state", [&] { return mouse->ReadDeviceState(); }},
        {"tables", [&] { return mouse->ReadDeviceTables(); }},
    };
    for (const auto& d : downloads) {
        sim->ClearRequests();
        EXPECT_EQ(d.run(), 0) << d.name;
        EXPECT_EQ(Commands(), std::vector<uint8_t>{kCmdLinkQuery}) << d.name;
    }
    std::string after;
    ReadFileBytes(mouse->GetProfilePath(), after);
    EXPECT_EQ(after, profile);
    EXPECT_EQ(mouse->IsLinked(), 0);
    sim->SetPoweredOn(true);
    EXPECT_EQ(mouse->IsLinked(), 1);
}

TEST_F(Mouse, EventCodesFromBothRoutes) {
    ASSERT_EQ(mouse->ReadDevice(), 1);
    ASSERT_TRUE(mouse->EventInterfaceOpen(kKindMouse));
    SendEvents({0x1123});
    EXPECT_EQ(mouse->ActiveProfile(), 3);
    EXPECT_EQ(mouse->DeviceRecord()[12], 2);
    SendEvents({0x1005});
    EXPECT_EQ(mouse->ActiveProfile(), 5);
    EXPECT_EQ(mouse->DeviceRecord()[12], 2);
    SendEvents({0x1200});
    EXPECT_EQ(mouse->ActiveProfile(), 5);
    SendEvents({1025, 1026});
    const std::vector<std::string> notes = listener.Notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "sync"), 2);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "profile 3"), 1);

    // 1027 flashes every light in the spots mode only.
    UseLight(3);
    SendEvents({1027});
    EXPECT_EQ(Level(5), 0);
    UseLight(6);
    SendEvents({1027});
    EXPECT_EQ(Level(5), 255);
    for (int tick = 0; tick < 8; ++tick) {
        clock.Tick();
        mouse->RunLightPass();
    }
    EXPECT_GT(mouse->LightColors()[5].a, 0);

    // Through the receiver 1027 is no flash.
    ToReceiver();
    ASSERT_TRUE(mouse->EventInterfaceOpen(kKindMouseReceiver));
    UseLight(3);
    UseLight(6);  // a new mode starts from dark lights
    SendEvents({1027, 0x1004});
    EXPECT_EQ(Level(5), 0);
    EXPECT_EQ(mouse->ActiveProfile(), 4);
}
