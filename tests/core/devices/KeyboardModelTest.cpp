// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard model end to end on a virtual keyboard: what it reads, what it sends, what it
// keeps in the profile.

#include <gtest/gtest.h>

#include <thread>

#include "core/devices/DeviceTestSupport.h"
#include "core/platform/Files.h"
#include "core/protocol/CommandReport.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class Keyboard : public KeyboardOnSim {};

// Sets the record of profile 0 in the virtual keyboard's memory.
void SetRecord(VirtualDevice& sim, const std::vector<std::pair<size_t, uint8_t>>& bytes) {
    // Reads the whole Params area, overwrites only the listed offsets and writes it back, so every
    // byte not listed keeps what the virtual keyboard held; offsets are not range-checked.
    std::vector<uint8_t> params = sim.Area(SimArea::Params);
    for (const auto& [at, value] : bytes)
        params[at] = value;
    // A failed SetArea ends only this helper, not the calling test, because a gtest fatal
    // assertion returns from the function it is in.
    ASSERT_TRUE(sim.SetArea(SimArea::Params, params));
}

}  // namespace

// Connecting drives the whole first read: the session opens, the info and both tables come in, the
// light thread starts, and the keyboard's record replaces the profile's light and system settings.
TEST_F(Keyboard, ConnectionReadsTheTablesAndTakesTheKeyboardStateIntoTheProfile) {
    ASSERT_TRUE(keyboard->commandChannel.open.load());
    // Byte 1 is the mode, 2 the brightness, 3 the speed, 13 and 14 the sleep value low byte first,
    // and 19 to 21 the three switches; speed byte 1 reads as 3, just as SettingsRecordBytes writes
    // profile speed 1 as 3.
    SetRecord(*sim, {{1, 6}, {2, 3}, {3, 1}, {13, 30}, {14, 0}, {19, 1}, {20, 1}, {21, 1}});
    keyboard->OnConnected();

    const std::vector<uint8_t> commands = Commands();
    // The size check comes before indexing: BEGIN, READ_INFO and at least one read of each table
    // must be there.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0], kCmdBegin);
    EXPECT_EQ(commands[1], kCmdReadInfo);
    // Six full chunks cover 336 bytes, so a seventh request carries the last 6.
    EXPECT_EQ(Sent(kCmdReadKeymap).size(), 7u);    // 342 bytes in chunks of 56
    // Two chunks cover 112 bytes and a third carries the last 2.
    EXPECT_EQ(Sent(kCmdReadLightMap).size(), 3u);  // 114 bytes
    EXPECT_TRUE(keyboard->TablesRead());
    EXPECT_TRUE(keyboard->LightThreadRunning());

    const KeyMaps maps = keyboard->Maps();
    // Keys 109 and 110 land on slots 95 and 98 of the virtual keyboard's layout, and the light map
    // sends LED 0 to slot 17.
    EXPECT_EQ(maps.slot[22], SimSlotOf(22));
    EXPECT_EQ(maps.slot[109], 95);
    EXPECT_EQ(maps.slot[110], 98);
    EXPECT_EQ(maps.led[0], 17);
    EXPECT_EQ(maps.led[22], SimSlotOf(22));
    EXPECT_EQ(maps.slot[126], maps.slot[104]);  // every 20 00 00 key shares one slot

    // The keyboard's mode, brightness, speed (counted downwards) and switches are now the
    // profile's, on disk.
    const LightRecord info = keyboard->GetLightInfo();
    EXPECT_EQ(info.SelectItem, 6);
    EXPECT_EQ(info.Light, 3);
    EXPECT_EQ(info.Speed, 3);
    // A separate document loaded from the profile path shows that the read reached the file on
    // disk, not only the model in memory.
    CKeyboardProfiledata reread;
    reread.LoadDocument(keyboard->GetProfilePath());
    EXPECT_EQ(reread.GetLightInfo().SelectItem, 6);
    const KeyboardSettings settings = KeyboardSettings::FromWords(reread.GetSystemStages());
    EXPECT_EQ(settings.Sleep, 3);  // 30 minutes
    EXPECT_EQ(settings.WFlag, 1);
    EXPECT_EQ(settings.Key6Flag, 1);
    EXPECT_EQ(settings.WinFlag, 1);
    EXPECT_EQ(settings.PollingRate, 3);  // not read back: the profile's
}

// The record holds 0xFE for both PC-driven modes 29 and 30, so a read keeps whichever of them the
// profile had selected; any other code, even one with no known mode, replaces the selection as it
// stands.
TEST_F(Keyboard, ReadBackKeepsThePcDrivenModeAndUnknownCodes) {
    struct Case {
        uint8_t code;
        int selected;
        int expected;
    };
    for (const Case c :
         {Case{0xFE, 30, 30}, Case{0xFE, 29, 29}, Case{77, 5, 77}, Case{12, 5, 12}}) {
        // Each case puts the selection into the profile first, then the mode byte into the
        // keyboard, so the read sees both sides.
        LightRecord info = keyboard->GetLightInfo();
        info.SelectItem = uint8_t(c.selected);
        keyboard->SetLightInfo(info);
        SetRecord(*sim, {{1, c.code}});
        ASSERT_EQ(keyboard->ReadDeviceState(), 1);
        EXPECT_EQ(keyboard->GetLightInfo().SelectItem, c.expected) << int(c.code);
        // The model's copy of the keyboard's record must agree with the profile after the read.
        EXPECT_EQ(keyboard->DeviceLight().SelectItem, c.expected) << int(c.code);
    }
}

// The profile numbers macros by index, but the key table names them by their place in the block
// sent with it; places follow key order, so macro 7 on key 22 takes place 0 and macro 2 on key 40
// takes place 1.
TEST_F(Keyboard, KeyTableRefersToMacrosByTheirPlaceInTheBlock) {
    MakeMacros(8, 2);
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    ASSERT_EQ(keyboard->SetKeyCode(22, MacroCode(7, 2)), 1);  // first in key order
    ASSERT_EQ(keyboard->SetKeyCode(40, MacroCode(2)), 1);
    ASSERT_EQ(keyboard->SetKeyCode(50, MacroCode(7)), 1);
    ASSERT_EQ(keyboard->SetKeyCode(60, MacroCode(8)), 1);  // no such macro: sent as default

    const DownloadResult r = keyboard->DownloadProfile();
    EXPECT_EQ(r.settings, 1);
    // Macro 7 is bound to key 50 as well but appears once, in block order.
    EXPECT_EQ(r.usedMacros, (std::vector<int>{7, 2}));
    // 0 here, 16 in MacroBlockTooLargeForTheKeyboardSendsNoKeyTable, where the block does not fit.
    EXPECT_EQ(r.macros, 0);
    EXPECT_TRUE(r.keyTableSent);

    const auto keys = sim->Area(SimArea::KeyTable);
    auto at = [&](int position) {
        const size_t s = size_t(SimSlotOf(position)) * 3;
        return std::vector<uint8_t>(keys.begin() + long(s), keys.begin() + long(s + 3));
    };
    // Type 0x70, then the place in the block, then the low byte 2 that MacroCode(7, 2) carries;
    // the one-argument MacroCode puts 1 there.
    EXPECT_EQ(at(22), (std::vector<uint8_t>{0x70, 0, 2}));
    EXPECT_EQ(at(40), (std::vector<uint8_t>{0x70, 1, 1}));
    EXPECT_EQ(at(50), (std::vector<uint8_t>{0x70, 0, 1}));
    const AssignmentCode d = DefaultKeyCodes[60];
    EXPECT_EQ(at(60), (std::vector<uint8_t>{d.type, d.high, d.low}));
    // The key list itself keeps the macro indexes.
    EXPECT_EQ(keyboard->KeyList()[22].High, 7);
    // Only the bytes sent lose the missing macro: the key list keeps index 8, while
    // OnMacroListChanged resets such keys.
    EXPECT_EQ(keyboard->KeyList()[60].High, 8);

    // The block: two records, macro 7 first (its events press key 7).
    const std::vector<uint8_t> block = Bytes(SimArea::Macros, 0, 16 + 4 + 2 * (4 + 8));
    EXPECT_EQ(block[0], 0xAA);
    EXPECT_EQ(block[1], 0x55);
    // Bytes 2 and 3 hold the length low byte first: 16 + 6 per macro + 4 per event, so 16 + 12 +
    // 16 = 44, the count read above.
    EXPECT_EQ(block[2] | block[3] << 8, 16 + 6 * 2 + 4 * 4);
    EXPECT_EQ(block[4], 2);
    // The offsets follow the header, so the first record starts at 20, after the header and the
    // two 2-byte offsets.
    const size_t first = size_t(block[16] | block[17] << 8);
    EXPECT_EQ(first, 20u);
    // A record opens with its event count, and its events start 4 bytes in.
    EXPECT_EQ(block[first], 2);  // two events
    EXPECT_EQ(block[first + 4 + 2], 0x80 | 10);
    EXPECT_EQ(block[first + 4 + 3], 7);

    // Downloads end their sessions: BEGIN and END pair up.
    EXPECT_EQ(Sent(kCmdBegin).size(), Sent(kCmdEnd).size());
    EXPECT_FALSE(sim->SessionOpen());
}

TEST_F(Keyboard, MacroBlockTooLargeForTheKeyboardSendsNoKeyTable) {
    std::vector<uint8_t> info = sim->Area(SimArea::Info);
    info[6] = 1;  // 128 bytes of macro memory
    ASSERT_TRUE(sim->SetArea(SimArea::Info, info));
    // Two macros of 20 events each, both bound to keys, so both must go into the block.
    MakeMacros(2, 20);
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    keyboard->SetKeyCode(22, MacroCode(0));
    keyboard->SetKeyCode(23, MacroCode(1));
    sim->ClearRequests();

    const DownloadResult r = keyboard->DownloadProfile();
    // 16 + 12 + 160 = 188 bytes: (188 - 128) / 4 + 1.
    EXPECT_EQ(r.macros, 16);
    EXPECT_FALSE(r.keyTableSent);
    EXPECT_EQ(r.settings, 1);
    // No block means the key table that refers to it is held back too; the settings record does
    // not depend on the macros and is still written once.
    EXPECT_TRUE(Sent(kCmdWriteMacros).empty());
    EXPECT_TRUE(Sent(kCmdWriteKeymap).empty());
    EXPECT_EQ(Sent(kCmdWriteParams).size(), 1u);
}

TEST_F(Keyboard, SettingsRecordBytes) {
    // Bytes the program does not own must come back as the keyboard had them.
    std::vector<std::pair<size_t, uint8_t>> kept;
    // Each untouched byte gets its own value 0xA0 + offset, so a byte moved to another offset
    // shows as clearly as one overwritten.
    for (size_t b : {9, 10, 11, 12, 15, 17, 23, 24, 26, 33, 41})
        kept.push_back({b, uint8_t(0xA0 + b)});
    SetRecord(*sim, kept);
    // A read comes first, because DownloadSettings sends nothing for a record never read.
    ASSERT_EQ(keyboard->ReadDevice(), 1);

    struct Case {
        int mode;
        int sleep;
        std::vector<uint8_t> modeAndSleep;  // byte 1, bytes 13-14
    };
    // Sleep levels 0 to 3 go out as 1, 3, 5 and 30 in bytes 13-14, level 4 as 0xFFFF; modes 29 and
    // 30 both go out as 0xFE.
    const Case cases[] = {
        {5, 4, {5, 0xFF, 0xFF}}, {29, 2, {0xFE, 5, 0}}, {30, 0, {0xFE, 1, 0}},
        {19, 1, {19, 3, 0}},     {1, 3, {1, 30, 0}},
    };
    for (const Case& c : cases) {
        LightRecord light{};
        light.SelectItem = uint8_t(c.mode);
        light.Light = 2;
        light.Speed = 1;
        light.Fx = 1;
        light.MultiColor = 0;
        light.Red = 10, light.Green = 20, light.Blue = 30;
        light.ZZCCLedMode = 2;
        light.CustomGroup = 1;
        keyboard->SetLightInfo(light);
        KeyboardSettings s;
        s.Sleep = uint16_t(c.sleep);
        s.WFlag = 1, s.Key6Flag = 0, s.WinFlag = 1, s.PollingRate = 2;
        keyboard->SetSystemSettings(s);
        ASSERT_EQ(keyboard->DownloadSettings(0, 0, 1, 0, 0), 1);

        const std::vector<uint8_t> r = Bytes(SimArea::Params, 0, 42);
        EXPECT_EQ((std::vector<uint8_t>{r[1], r[13], r[14]}), c.modeAndSleep) << c.mode;
        // Brightness 2, speed 1 sent as 3, effect 1, multicolour 0, then red, green and blue.
        EXPECT_EQ((std::vector<uint8_t>(r.begin() + 2, r.begin() + 9)),
                  (std::vector<uint8_t>{2, 3, 1, 0, 10, 20, 30}));
        EXPECT_EQ(r[0], 0);
        EXPECT_EQ(r[16], 0);
        // Bytes 19 to 22 carry WFlag, Key6Flag, WinFlag and the polling rate.
        EXPECT_EQ((std::vector<uint8_t>{r[18], r[19], r[20], r[21], r[22], r[25]}),
                  (std::vector<uint8_t>{2, 1, 0, 1, 2, 1}));
        for (const auto& [at, value] : kept)
            EXPECT_EQ(r[at], value) << "byte " << at;
    }
}

TEST_F(Keyboard, NothingIsSentFromTablesOrRecordsNeverRead) {
    // A fresh model that never read the keyboard must not wipe its key table or its record.
    sim->ClearRequests();
    // Both calls return 0 and send nothing, so the model's unread state never overwrites the
    // keyboard's table or record.
    EXPECT_EQ(keyboard->DownloadCurrentKeyTable(0), 0);
    EXPECT_EQ(keyboard->DownloadSettings(0, 0, 1, 0, 0), 0);
    EXPECT_TRUE(sim->Requests().empty());

    // Neither does a keyboard that cannot be read change the profile.
    keyboard->LoadProfile();
    // The snapshots are taken after loading, so any later write to the model or the file would
    // show.
    const LightRecord before = keyboard->GetLightInfo();
    std::string file;
    ASSERT_TRUE(ReadFileBytes(keyboard->GetProfilePath(), file));
    sim->Unplug(SimRoute::Cable);
    EXPECT_EQ(keyboard->ReadDeviceState(), 0);
    EXPECT_EQ(keyboard->GetLightInfo(), before);
    std::string after;
    ASSERT_TRUE(ReadFileBytes(keyboard->GetProfilePath(), after));
    EXPECT_EQ(after, file);
}

TEST_F(Keyboard, AKeyTableCutShortByADroppedReplyIsNotKept) {
    ASSERT_EQ(keyboard->ReadDeviceTables(), 1);
    const KeyTable kept = keyboard->DeviceKeyTable();
    const KeyMaps maps = keyboard->Maps();
    // The keyboard's table changes; the reply to the third chunk of the next read never comes.
    std::vector<uint8_t> changed = sim->Area(SimArea::KeyTable);
    std::fill(changed.begin(), changed.end(), 0x20);
    ASSERT_TRUE(sim->SetArea(SimArea::KeyTable, changed));
    sim->ClearRequests();
    // The fifth request is the third key-table chunk, and its reply never arrives.
    sim->InjectFault({SimFault::Type::DropReply, 5});  // BEGIN, READ_INFO, three chunks
    EXPECT_EQ(keyboard->ReadDeviceTables(), 0);
    // The read stops at the failed chunk instead of asking for the four that remain.
    ASSERT_EQ(Sent(kCmdReadKeymap).size(), 3u);
    // The table and the slot map both stay as the last complete read left them.
    EXPECT_EQ(keyboard->DeviceKeyTable(), kept);
    EXPECT_EQ(keyboard->Maps().slot, maps.slot);
}

TEST_F(Keyboard, UnplugDuringADownloadLeavesTheProfileIntactAndTheNextDownloadCompletes) {
    // Three macros of 30 events each, but only macro 2 is bound, so the block sent later holds
    // just that one.
    MakeMacros(3, 30);
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    keyboard->SetKeyCode(22, MacroCode(2));
    std::string profileBefore;
    ASSERT_TRUE(ReadFileBytes(keyboard->GetProfilePath(), profileBefore));
    sim->ClearRequests();

    std::thread download([&] { keyboard->DownloadProfile(); });
    // The cable goes only after six requests, so the download is cut while it is under way; 2000
    // bounds the wait.
    ASSERT_TRUE(sim->WaitForRequests(6, 2000));
    sim->Unplug(SimRoute::Cable);
    download.join();  // the remaining commands fail at once

    std::string profileAfter;
    ASSERT_TRUE(ReadFileBytes(keyboard->GetProfilePath(), profileAfter));
    EXPECT_EQ(profileAfter, profileBefore);

    // Scan lets the model see the interfaces gone, and the channel opens again only after the next
    // Scan with the cable back.
    Scan();  // the interfaces went away
    EXPECT_FALSE(keyboard->commandChannel.open.load());
    sim->Plug(SimRoute::Cable);
    Scan();
    ASSERT_TRUE(keyboard->commandChannel.open.load());
    // A fresh read is needed first, because nothing is sent from tables not read.
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    const DownloadResult r = keyboard->DownloadProfile();
    EXPECT_EQ(r.settings, 1);
    EXPECT_EQ(r.macros, 0);
    EXPECT_TRUE(r.keyTableSent);
    const size_t s = size_t(SimSlotOf(22)) * 3;
    // Macro 2 is the block's only record, so it is at place 0.
    EXPECT_EQ(Bytes(SimArea::KeyTable, s, 3), (std::vector<uint8_t>{0x70, 0, 1}));
    const std::vector<uint8_t> block = Bytes(SimArea::Macros, 0, 6);
    // 16 + 6 for the one macro + 4 for each of its 30 events gives 142.
    EXPECT_EQ(block[2] | block[3] << 8, 16 + 6 + 4 * 30);
    EXPECT_FALSE(sim->SessionOpen());
}

TEST_F(Keyboard, MacroListChangesResetKeysOnVanishedMacros) {
    MakeMacros(2);
    keyboard->LoadProfile();
    keyboard->SetKeyCode(30, MacroCode(1));
    keyboard->SetKeyCode(31, MacroCode(3));
    // SetKeyCode accepted index 3; only the list change resets keys whose macro index is no longer
    // in the list of two.
    keyboard->OnMacroListChanged();
    EXPECT_EQ(keyboard->KeyList()[30].Code(), MacroCode(1));
    EXPECT_TRUE(keyboard->KeyList()[31].IsDefault());
}

TEST_F(Keyboard, ARemappedKeyCanBeSetBackAfterReconnecting) {
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    // 0x200004 splits into type 0x20, high 0x00 and low 0x04, the three bytes of the key's slot.
    ASSERT_EQ(keyboard->SetKeyCode(40, 0x200004), 1);
    ASSERT_TRUE(keyboard->DownloadProfile().keyTableSent);
    const size_t s = size_t(SimSlotOf(40)) * 3;
    EXPECT_EQ(Bytes(SimArea::KeyTable, s, 3), (std::vector<uint8_t>{0x20, 0, 4}));

    // Read again (as on the next connection): key 40 still has its slot.
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    // The slot now holds 20 00 04 instead of the factory code, and key 40 must still be found
    // there.
    EXPECT_EQ(keyboard->Maps().slot[40], SimSlotOf(40));
    ASSERT_EQ(keyboard->RestoreKeyDefault(40), 1);
    ASSERT_TRUE(keyboard->DownloadProfile().keyTableSent);
    const AssignmentCode d = DefaultKeyCodes[40];
    EXPECT_EQ(Bytes(SimArea::KeyTable, s, 3), (std::vector<uint8_t>{d.type, d.high, d.low}));
}

TEST_F(Keyboard, RestoreDefaultsRewritesTheCurrentProfile) {
    keyboard->LoadProfile();
    ASSERT_EQ(keyboard->SetKeyCode(30, 0x200004), 1);
    LightRecord light = keyboard->GetLightInfo();
    light.SelectItem = 6;
    keyboard->SetLightInfo(light);
    // Saving first puts the changes on disk, so the reread below shows that RestoreDefaults writes
    // the file again.
    keyboard->SaveProfile();

    keyboard->RestoreDefaults();
    EXPECT_TRUE(keyboard->KeyList()[30].IsDefault());
    EXPECT_EQ(keyboard->GetLightInfo().SelectItem, 1);
    CKeyboardProfiledata reread;
    reread.LoadDocument(keyboard->GetProfilePath());
    EXPECT_TRUE(reread.GetKeyList()[30].IsDefault());
    EXPECT_EQ(reread.GetLightInfo().SelectItem, 1);
}

TEST_F(Keyboard, SavingTheKeysSendsMacrosAndKeyTableAlone) {
    MakeMacros(2, 2);
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    // The table is kept to build the expected result, the record to show that it stays untouched.
    const std::vector<uint8_t> tableBefore = sim->Area(SimArea::KeyTable);
    const std::vector<uint8_t> paramsBefore = sim->Area(SimArea::Params);
    ASSERT_EQ(keyboard->SetKeyCode(64, 0x200005), 1);  // A gives B
    ASSERT_EQ(keyboard->SetKeyCode(65, MacroCode(1)), 1);
    sim->ClearRequests();

    const DownloadResult r = keyboard->DownloadKeyAssignments();
    EXPECT_TRUE(r.Ok());
    EXPECT_FALSE(r.withSettings);
    EXPECT_EQ(r.usedMacros, (std::vector<int>{1}));
    // The macros go before the key table that refers to them; the record stays as it was.
    const std::vector<uint8_t> commands = Commands();
    // std::find gives the first occurrence of each command, and the two iterators are then
    // compared for order.
    const auto macros = std::find(commands.begin(), commands.end(), kCmdWriteMacros);
    const auto keys = std::find(commands.begin(), commands.end(), kCmdWriteKeymap);
    ASSERT_NE(macros, commands.end());
    ASSERT_NE(keys, commands.end());
    EXPECT_LT(macros, keys);
    EXPECT_TRUE(Sent(kCmdWriteParams).empty());
    EXPECT_EQ(sim->Area(SimArea::Params), paramsBefore);

    std::vector<uint8_t> expected = tableBefore;
    const size_t a = size_t(SimSlotOf(64)) * 3, s = size_t(SimSlotOf(65)) * 3;
    // Key 64's slot already held type 0x20 and high 0x00, so only the low byte changes, to 5.
    expected[a + 2] = 0x05;
    expected[s] = 0x70, expected[s + 1] = 0, expected[s + 2] = 1;
    // The whole area is compared, so no other slot may change.
    EXPECT_EQ(sim->Area(SimArea::KeyTable), expected);

    // Unplugged: nothing is attempted, the profile keeps the keys.
    sim->Unplug(SimRoute::Cable);
    Scan();
    EXPECT_FALSE(keyboard->DownloadKeyAssignments().attempted);
    CKeyboardProfiledata reread;
    reread.LoadDocument(keyboard->GetProfilePath());
    // The keys reach the profile whether or not the keyboard is there.
    EXPECT_EQ(reread.GetKeyList()[64].Code(), 0x200005u);
}

TEST_F(Keyboard, SettingsChangesAreSavedAndSentWhenConnected) {
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    KeyboardSettings s = keyboard->GetSystemSettings();
    s.PollingRate = 1;
    s.WinFlag = 1;
    s.Repeat = 12;
    // 1 means the record was sent to the connected keyboard; unplugged, the same call returns 0
    // after saving.
    EXPECT_EQ(keyboard->ChangeSystemSettings(s), 1);
    const std::vector<uint8_t> r = Bytes(SimArea::Params, 0, 42);
    EXPECT_EQ(r[22], 1);
    EXPECT_EQ(r[21], 1);
    CKeyboardProfiledata reread;
    reread.LoadDocument(keyboard->GetProfilePath());
    // The whole settings, Repeat included, are saved, not only the fields the record carries.
    EXPECT_EQ(KeyboardSettings::FromWords(reread.GetSystemStages()), s);

    sim->Unplug(SimRoute::Cable);
    Scan();
    s.PollingRate = 2;
    EXPECT_EQ(keyboard->ChangeSystemSettings(s), 0);  // kept in the profile only
    reread.LoadDocument(keyboard->GetProfilePath());
    EXPECT_EQ(KeyboardSettings::FromWords(reread.GetSystemStages()).PollingRate, 2);
}

TEST_F(Keyboard, RestoringTheDefaultsSendsThem) {
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    // The table right after the read is the keyboard's own, captured before any change.
    const std::vector<uint8_t> factoryKeys = sim->Area(SimArea::KeyTable);
    ASSERT_EQ(keyboard->SetKeyCode(64, 0x200005), 1);
    KeyboardSettings s = keyboard->GetSystemSettings();
    // Polling rate 0 is sent first, so a later 3 can only come from the restore.
    s.PollingRate = 0;
    keyboard->SetSystemSettings(s);
    ASSERT_TRUE(keyboard->DownloadProfile().Ok());
    ASSERT_EQ(Bytes(SimArea::Params, 22, 1)[0], 0);

    const OperationDone done = keyboard->RestoreDefaultsAndDownload();
    EXPECT_TRUE(done.download.Ok());
    EXPECT_TRUE(keyboard->KeyList()[64].IsDefault());
    EXPECT_EQ(sim->Area(SimArea::KeyTable), factoryKeys);
    EXPECT_EQ(Bytes(SimArea::Params, 22, 1)[0], 3);  // the default document's polling rate
}
