// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/Profiledata.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

// Parses a test literal and flags a parse failure without stopping the test.
Json::Value Parse(const char* text) {
    Json::Value v;
    EXPECT_TRUE(JsonFile::Parse(text, v)) << text;
    return v;
}

// A device data folder with a default document whose entry is easy to recognise.
class ProfileDoc : public ::testing::Test {
  protected:
    // The default entry has SelectItem 4 and one key, so a fallback to the default is easy to tell
    // apart from any document written here.
    void SetUp() override {
        defaults = Parse(R"({"Device":[{"LightInfo":{"SelectItem":4,"Light":3},
            "KeyList":[{"Assignment":2097193,"DefaultAssignment":2097193}]}]})");
        ASSERT_TRUE(JsonFile::Write(DefaultPath(), defaults));
        doc.SetDefaultPath(DefaultPath());
        doc.SetDocumentPath(DocPath());
    }
    std::string DefaultPath() const { return dir.Path() + "defaults/keyboard.Json"; }
    std::string DocPath() const { return dir.Path() + "data/2026_01_01_00_00_00_000.Json"; }
    Json::Value File() const { return JsonFile::ReadJsonFile(DocPath()); }

    test::TempDir dir;
    Json::Value defaults;
    CKeyboardProfiledata doc;
};

}  // namespace

// Each case leaves no usable Device entry: no file, no Device member, a null entry, or a
// non-object entry. LoadDocument returns the default entry and writes it into the document while
// keeping the other top-level members.
TEST_F(ProfileDoc, LoadingFallsBackToTheDefaultAndStoresIt) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        const char* keptMember;
    } cases[] = {
        {"no file", nullptr, nullptr},
        {"no Device member", R"({"profilename":"Mine"})", "profilename"},
        {"null entry", R"({"profileUUID":"u","Device":[null]})", "profileUUID"},
        {"entry not an object", R"({"profileUUID":"u","Device":[7]})", "profileUUID"},
    };
    for (const Case& c : cases) {
        RemoveFile(DocPath());
        if (c.file) {
            ASSERT_TRUE(WriteFileAtomic(DocPath(), c.file));
        }
        const Json::Value entry = doc.LoadDocument(DocPath());
        EXPECT_EQ(entry, defaults["Device"][0]) << c.name;
        const Json::Value file = File();
        EXPECT_EQ(file["Device"][0], defaults["Device"][0]) << c.name;
        if (c.keptMember) {
            EXPECT_TRUE(file.isMember(c.keptMember)) << c.name;
        }
        EXPECT_EQ(doc.GetLightInfo().SelectItem, 4) << c.name;
    }
}

// The broken document goes to ".bad1" because ".bad" already holds an older copy, which stays
// unchanged.
TEST_F(ProfileDoc, AnUnreadableDocumentIsKeptAsideBeforeTheDefaultReplacesIt) {
    ASSERT_TRUE(WriteFileAtomic(DocPath(), "{ \"Device\" : [ { \"KeyList\" : [ 1, "));
    ASSERT_TRUE(WriteFileAtomic(DocPath() + ".bad", "an older one"));
    EXPECT_EQ(doc.LoadDocument(DocPath()), defaults["Device"][0]);
    std::string kept;
    ASSERT_TRUE(ReadFileBytes(DocPath() + ".bad1", kept));
    EXPECT_EQ(kept, "{ \"Device\" : [ { \"KeyList\" : [ 1, ");
    ASSERT_TRUE(ReadFileBytes(DocPath() + ".bad", kept));
    EXPECT_EQ(kept, "an older one");
    EXPECT_EQ(File()["Device"][0], defaults["Device"][0]);
}

// With no default either, the entry is null and the file gets a Device array holding one null
// element. Every getter then returns an empty or zero value instead of failing.
TEST_F(ProfileDoc, NeitherDocumentGivesANullEntryAndZeroGetters) {
    doc.SetDefaultPath(dir.Path() + "missing.Json");
    EXPECT_TRUE(doc.LoadDocument(DocPath()).isNull());
    const Json::Value file = File();
    ASSERT_TRUE(file["Device"].isArray());
    EXPECT_EQ(file["Device"].size(), 1u);
    EXPECT_TRUE(file["Device"][0].isNull());

    EXPECT_EQ(doc.GetLightInfo(), LightRecord{});
    EXPECT_EQ(doc.GetAudioLightInfo(), AudioLightRecord{});
    EXPECT_TRUE(doc.GetLightList().empty());
    EXPECT_TRUE(doc.GetKeyList().empty());
    EXPECT_EQ(doc.GetSystemStages(), KeyboardSystemWords{});
    EXPECT_EQ(doc.GetCustomGroup(), 0);
    CMouseProfiledata mouse;
    EXPECT_TRUE(mouse.GetDpiStages().empty());
    EXPECT_EQ(mouse.GetMouseSystemStages(), MouseSystemWords{});
    EXPECT_TRUE(mouse.GetCorrectInfo().empty());
}

// Loading the default path itself only reads it. An entry index the default lacks (3) gives null
// and still leaves the file byte for byte as before.
TEST_F(ProfileDoc, LoadingTheDefaultDocumentNeverWritesIt) {
    const std::string before = JsonFile::ReadJsonText(DefaultPath());
    EXPECT_EQ(doc.LoadDocument(DefaultPath()), defaults["Device"][0]);
    doc.SetDeviceIndex(3);  // an entry the default does not have
    EXPECT_TRUE(doc.LoadDocument(DefaultPath()).isNull());
    EXPECT_EQ(JsonFile::ReadJsonText(DefaultPath()), before);
}

// SetLightInfo changes only the held entry, and Save writes it. Other top-level members and other
// Device entries stay. LightInfo holds 11 members afterwards because every record field except
// Present is written.
TEST_F(ProfileDoc, SaveReplacesOnlyItsEntry) {
    ASSERT_TRUE(WriteFileAtomic(DocPath(), R"({"profilename":"Mine","profileUUID":"u",
        "Extra":{"keep":1},"Device":[{"LightInfo":{"SelectItem":9}},{"Other":true}]})"));
    doc.LoadDocument(DocPath());
    LightRecord r = doc.GetLightInfo();
    EXPECT_EQ(r.SelectItem, 9);
    r.Red = 200;
    doc.SetLightInfo(r);
    EXPECT_EQ(File()["Device"][0]["LightInfo"]["Red"], Json::Value());  // not saved yet
    EXPECT_EQ(doc.Save(), 1);

    const Json::Value file = File();
    EXPECT_EQ(file["profilename"], "Mine");
    EXPECT_EQ(file["Extra"]["keep"], 1);
    EXPECT_EQ(file["Device"][1]["Other"], true);
    EXPECT_EQ(file["Device"][0]["LightInfo"]["Red"], 200);
    EXPECT_EQ(file["Device"][0]["LightInfo"].size(), 11u);
}

TEST_F(ProfileDoc, LightRecordsReadAndWriteEveryMember) {
    ASSERT_TRUE(WriteFileAtomic(DocPath(), R"({"Device":[{
        "LightInfo":{"OldLedmode":13,"CustomGroup":12,"ZZCCLedMode":11,"Blue":7,"Green":6,"Red":5,
                     "MultiColor":true,"Fx":1,"Speed":2,"Light":3,"SelectItem":260},
        "AudioLightInfo":{"AudioMode":2,"BkColorR":1,"BkColorG":2,"BkColorB":3,"FgColorR":4,
                          "FgColorG":5,"FgColorB":6,"7ColorFlags":5,"ColorTypeFlags":false},
        "LightList":[{"LEDREGMode":2,"LEDBrightness":4,"LEDSpeed":1,"LEDDirection":true,
                      "LEDMultiColor":0,"red":1,"green":2,"blue":3},null]}]})"));
    doc.LoadDocument(DocPath());
    const LightRecord r = doc.GetLightInfo();
    // SelectItem 260 keeps its low byte, 260 & 0xFF = 4.
    EXPECT_EQ(r.SelectItem, 4);  // truncated to a byte
    EXPECT_EQ(r.Light, 3);
    EXPECT_EQ(r.Speed, 2);
    EXPECT_EQ(r.Fx, 1);
    EXPECT_EQ(r.MultiColor, 1);
    EXPECT_EQ((std::array{r.Red, r.Green, r.Blue}), (std::array<uint8_t, 3>{5, 6, 7}));
    EXPECT_EQ((std::array{r.ZZCCLedMode, r.CustomGroup, r.OldLedmode}),
              (std::array<uint8_t, 3>{11, 12, 13}));
    // The LightInfo object reads with Present 0, while list elements read with Present 1.
    EXPECT_EQ(r.Present, 0);

    const AudioLightRecord a = doc.GetAudioLightInfo();
    // 7ColorFlags of 5 reads as 1, and ColorTypeFlags false reads as 0.
    EXPECT_EQ(a, (AudioLightRecord{2, 1, 2, 3, 4, 5, 6, 1, 0}));

    const auto list = doc.GetLightList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].SelectItem, 2);
    EXPECT_EQ(list[0].Fx, 1);
    EXPECT_EQ(list[0].Present, 1);
    // A null list element gives a default record with Present 0.
    EXPECT_EQ(list[1], LightRecord{});  // a null element is not present

    // Written records read back equal, through the disk.
    doc.SetLightInfo(r);
    doc.SetAudioLightInfo(a);
    ASSERT_EQ(doc.Save(), 1);
    CBasicProfiledata again;
    again.LoadDocument(DocPath());
    EXPECT_EQ(again.GetLightInfo(), r);
    EXPECT_EQ(again.GetAudioLightInfo(), a);
}

// Assignment 1056513 is 0x101F01, split into Type 0x10, High 0x1F and Low 0x01. DefaultAssignment
// 2097193 is 0x200029, and an entry without it has default code 0.
TEST_F(ProfileDoc, KeyListsKeepDefaultsAndLongerLists) {
    ASSERT_TRUE(WriteFileAtomic(DocPath(), R"({"Device":[{"KeyList":[
        {"Assignment":1056513,"DefaultAssignment":2097193},
        {"Assignment":2097210},
        {"Assignment":2097211,"DefaultAssignment":2097211}]}]})"));
    doc.LoadDocument(DocPath());
    auto keys = doc.GetKeyList();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].Position, 0);
    EXPECT_EQ((std::array{keys[0].Type, keys[0].High, keys[0].Low}),
              (std::array<uint8_t, 3>{0x10, 0x1F, 0x01}));
    EXPECT_EQ(keys[0].DefaultCode(), 0x200029u);
    EXPECT_EQ(keys[1].DefaultCode(), 0u);  // no "DefaultAssignment"
    EXPECT_EQ(keys[2].DefaultPosition, 2);
    EXPECT_TRUE(keys[2].IsDefault());

    // Two entries written: the third keeps its assignment, no default is ever written.
    keys.resize(2);
    keys[0].RestoreDefault();
    keys[1].SetCode(0x700300);
    doc.SetKeyList(keys);
    const Json::Value& list = doc.Document()["KeyList"];
    EXPECT_EQ(list[0]["Assignment"], 0x200029);
    EXPECT_EQ(list[1]["Assignment"], 0x700300);
    EXPECT_FALSE(list[1].isMember("DefaultAssignment"));
    EXPECT_EQ(list[2]["Assignment"], 2097211);
}

// The side document is loaded, edited and saved separately. Its profilename survives, and the
// current document still holds the assignment it was loaded with.
TEST_F(ProfileDoc, SideDocumentsArePatchedWithoutTouchingTheCurrentOne) {
    const std::string other = dir.Path() + "data/other.Json";
    ASSERT_TRUE(WriteFileAtomic(other, R"({"profilename":"B","Device":[{"KeyList":[
        {"Assignment":7340544,"DefaultAssignment":2097193}]}]})"));
    doc.LoadDocument(DocPath());
    doc.LoadSideDocument(other);
    auto side = doc.GetSideKeyList();
    ASSERT_EQ(side.size(), 1u);
    side[0].RestoreDefault();
    doc.SetSideKeyList(side);
    EXPECT_EQ(doc.SaveSideDocument(other), 1);
    const Json::Value file = JsonFile::ReadJsonFile(other);
    EXPECT_EQ(file["Device"][0]["KeyList"][0]["Assignment"], 0x200029);
    EXPECT_EQ(file["profilename"], "B");
    EXPECT_EQ(doc.GetKeyList()[0].Code(), 2097193u);  // the current document as loaded
}

// Custom effects are looked up through the light-list config by SelectItem. Index 1 has Guid g1,
// so the steps come from g1.light in the same folder, and Time 4294967295 reads as the full
// unsigned 0xFFFFFFFF.
TEST_F(ProfileDoc, CustomEffectComesFromTheDeviceFolderByPlainGuidOnly) {
    const std::string data = dir.Path() + "data/";
    ASSERT_TRUE(WriteFileAtomic(data + "kesto_light.config", R"({"LightInfo":[[
        {"LightName":"a","Guid":"../outside"},{"LightName":"b","Guid":"g1"}]]})"));
    ASSERT_TRUE(WriteFileAtomic(data + "g1.light", R"({"LEDEffectList":[
        {"LEDREGMode":1,"LEDBrightness":4,"LEDSpeed":3,"LEDDirection":1,"LEDMultiColor":0,
         "red":9,"green":8,"blue":7,"Time":4294967295,"Cyle":2}]})"));
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "outside.light", R"({"LEDEffectList":[{}]})"));
    doc.SetLightListPath(data + "kesto_light.config");
    doc.LoadLightList(doc.GetLightListPath());

    LightRecord r{};
    r.SelectItem = 1;
    doc.SetLightInfo(r);
    auto steps = doc.GetCustomEffect();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].Mode, 1);
    EXPECT_EQ(steps[0].Red, 9);
    EXPECT_EQ(steps[0].Time, 0xFFFFFFFFu);
    EXPECT_EQ(steps[0].Cyle, 2u);

    r.SelectItem = 0;  // its Guid leads out of the folder
    doc.SetLightInfo(r);
    EXPECT_TRUE(doc.GetCustomEffect().empty());
    r.SelectItem = 5;  // no such effect
    doc.SetLightInfo(r);
    EXPECT_TRUE(doc.GetCustomEffect().empty());
}

// The document members fold into four words of two 16-bit halves each: RepeatDelay with Repeat
// (65537 keeps its low half 1), PollingRate with Key6Flag, WinFlag with WFlag, and Sleep cut to
// its low half.
TEST_F(ProfileDoc, KeyboardSystemWordsAndCustomColours) {
    ASSERT_TRUE(WriteFileAtomic(DocPath(), R"({"Device":[{"SystemStages":{"Repeat":65537,
        "RepeatDelay":2,"Key6Flag":1,"PollingRate":3,"WFlag":0,"WinFlag":1,"Sleep":70000}}]})"));
    doc.LoadDocument(DocPath());
    EXPECT_EQ(doc.GetSystemStages(),
              (KeyboardSystemWords{0x20001, 0x30001, 0x10000, 70000 & 0xFFFF}));
    // Writing splits the words the same way: 0x00030014 gives Repeat 20 and RepeatDelay 3, the
    // high half of the second word gives PollingRate 2, and the third word gives WFlag 1 and
    // WinFlag 0.
    doc.SetSystemStages(0x00030014, 0x00020000, 0x00000001, 4);
    const Json::Value& s = doc.Document()["SystemStages"];
    EXPECT_EQ(s["Repeat"], 20);
    EXPECT_EQ(s["RepeatDelay"], 3);
    EXPECT_EQ(s["PollingRate"], 2);
    EXPECT_EQ(s["WFlag"], 1);
    EXPECT_EQ(s["WinFlag"], 0);
    EXPECT_EQ(s["Sleep"], 4);

    // Missing groups and entries join the document as zeros.
    auto colors = doc.GetCustomColors(1, 3);
    EXPECT_EQ(colors, std::vector<CustomColor>(3));
    const Json::Value& groups = doc.Document()["CustomLightMode"]["LightColorInfo"];
    ASSERT_EQ(groups[1].size(), 3u);
    EXPECT_EQ(groups[1][2]["Alpha"], 0);
    colors[2] = {1, 2, 3, 255};
    doc.SetCustomColors(colors, 1);
    EXPECT_EQ(doc.GetCustomColors(1, 4)[2], (CustomColor{1, 2, 3, 255}));
    EXPECT_EQ(groups[1].size(), 4u);
    doc.SetCustomGroup(2);
    EXPECT_EQ(doc.GetCustomGroup(), 2);
}

// Group indexes of 256 or more, negative ones and non-integers read as 0. The saved document stays
// below 64 KiB, which shows that no colour array was grown out to the stored index.
TEST_F(ProfileDoc, ACustomGroupOutOfRangeReadsAsMissing) {
    for (const char* index : {"2000000000", "3000000", "256", "-1", "1e300"}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(WriteFileAtomic(
            DocPath(),
            std::string(R"({"Device":[{"CustomLightMode":{"CustomLightModeGroupIndex":)") + index +
                "}}]}"));
        doc.LoadDocument(DocPath());
        EXPECT_EQ(doc.GetCustomGroup(), 0);
        EXPECT_EQ(doc.GetCustomColors(doc.GetCustomGroup(), 170).size(), 170u);
        ASSERT_EQ(doc.Save(), 1);
        std::string text;
        ASSERT_TRUE(ReadFileBytes(DocPath(), text));
        EXPECT_LT(text.size(), 64u * 1024) << "the document grew with the index";
    }
    // Group numbers a caller passes are held to the same range.
    EXPECT_TRUE(doc.GetCustomColors(3000000, 170).empty());
    doc.SetCustomColors(std::vector<CustomColor>(3), 3000000);
    doc.SetCustomGroup(3000000);
    EXPECT_EQ(doc.GetCustomGroup(), 0);
    EXPECT_EQ(doc.Document()["CustomLightMode"]["LightColorInfo"].size(), 1u);
}

// Loading overwrites held stages by position and keeps the rest. DpiX 70000 keeps its low 16 bits,
// 4464.
TEST(MouseProfiledata, DpiStagesMergeIntoTheHeldOnes) {
    CMouseProfiledata mouse;
    auto stage = [](uint16_t x) {
        DpiStage s;
        s.Active = 1;
        s.DpiX = s.DpiY = x;
        return s;
    };
    mouse.SetDpiStages({stage(1), stage(2), stage(3), stage(4)});
    EXPECT_EQ(mouse.GetDpiStages().size(), 4u);

    // A document with two stages overwrites stages 0 and 1 and leaves 2 and 3.
    test::TempDir dir;
    const std::string path = dir.Path() + "m.Json";
    ASSERT_TRUE(WriteFileAtomic(path, R"({"Device":[{"DPIStages":{"StageActive":1,"StageDPIs":[
        {"StageActive":1,"StageXY":1,"StageDPIX":70000,"StageDPIY":9,"StageColorR":255},
        {"StageActive":0,"StageDPIX":8}]}}]})"));
    mouse.LoadDocument(path);
    const auto stages = mouse.GetDpiStages();
    ASSERT_EQ(stages.size(), 4u);
    EXPECT_EQ(stages[0].DpiX, 70000 & 0xFFFF);
    EXPECT_EQ(stages[0].DpiY, 9);
    EXPECT_EQ(stages[0].XY, 1);
    EXPECT_EQ(stages[0].Red, 255);
    EXPECT_EQ(stages[1].Active, 0);
    EXPECT_EQ(stages[2].DpiX, 3);
    EXPECT_EQ(stages[3].DpiX, 4);
    EXPECT_EQ(mouse.GetActiveStage(), 1);

    // Stages set replace the document's: a shorter list leaves none of the others behind.
    mouse.SetDpiStages({stage(5)});
    EXPECT_EQ(mouse.Document()["DPIStages"]["StageDPIs"].size(), 1u);
    EXPECT_EQ(mouse.GetDpiStages().size(), 1u);

    mouse.SetActiveStage(3);
    // Each word splits into halves: 0x000A01F4 gives DoubleClickTime 500 and MouseSpeed 10, and
    // 0x00040003 gives WheelScorlllinse 3 and ReportStages StageActive 4. Reading back rebuilds
    // all three words.
    mouse.SetMouseSystemStages(0x000A01F4, 0x00010001, 0x00040003);
    EXPECT_EQ(mouse.Document()["DPIStages"]["StageActive"], 3);
    EXPECT_EQ(mouse.Document()["SystemStages"]["DoubleClickTime"], 500);
    EXPECT_EQ(mouse.Document()["SystemStages"]["MouseSpeed"], 10);
    EXPECT_EQ(mouse.Document()["SystemStages"]["WheelScorlllinse"], 3);
    EXPECT_EQ(mouse.Document()["ReportStages"]["StageActive"], 4);
    EXPECT_EQ(mouse.GetMouseSystemStages(), (MouseSystemWords{0x000A01F4, 0x00010001, 0x00040003}));
}

TEST(HeadsetProfiledata, EqualiserPresetsAndCustomOnes) {
    CHs6533Profiledata hd;
    EqBands flat{}, loud{};
    loud.fill(6);
    // Preset types accept values, but the custom type kCustomEqType refuses SetEqValues.
    EXPECT_TRUE(hd.SetEqValues(1, flat));
    EXPECT_TRUE(hd.SetEqValues(5, loud));
    EXPECT_FALSE(hd.SetEqValues(kCustomEqType, loud));

    // The table gives, for each type, whether GetEqValues finds values and the first band
    // expected. Type 5 returns the 6 stored earlier.
    struct Case {
        int type;
        bool has;
        int32_t band0;
    } cases[] = {{0, true, 0},   {1, true, 0},  {5, true, 6},
                 {13, false, 0}, {14, true, 0}, {-2, true, 0}};
    for (const Case& c : cases) {
        EqBands bands;
        bands.fill(99);
        EXPECT_EQ(hd.GetEqValues(c.type, bands), c.has) << c.type;
        if (c.has) {
            EXPECT_EQ(bands[0], c.band0) << c.type;
        }
    }

    // Custom slot 1 holds what was set and unset slot 0 reads as zeros. The name list grows to
    // slot 1, with an empty name in front.
    EXPECT_TRUE(hd.SetCustomEqValues(1, loud));
    EXPECT_EQ(hd.GetCustomEqValues(1), loud);
    EXPECT_EQ(hd.GetCustomEqValues(0), EqBands{});
    EXPECT_TRUE(hd.SetCustomEqName(1, "Mine"));
    EXPECT_EQ(hd.GetCustomEqNames(), (std::vector<std::string>{"", "Mine"}));

    // All eight settings round-trip, and the eighth lands in MicMoniterValue.
    HeadsetSettings s{1, 2, 3, 4, 5, 6, 7, 8};
    hd.SetSystemSetStages(s);
    EXPECT_EQ(hd.Document()["SystemSetStages"]["MicMoniterValue"], 8);
    EXPECT_EQ(hd.GetSystemSetStages(), s);
}

// Every member has the wrong JSON type. The getters return empty or zero values, except
// CorrectInfo, which counts both of its elements.
TEST(Profiledata, HandEditedDocumentsOfTheWrongShapeDoNotBreakTheGetters) {
    test::TempDir dir;
    const std::string path = dir.Path() + "p.Json";
    ASSERT_TRUE(WriteFileAtomic(path, R"({"Device":[{"LightInfo":[1,2],"KeyList":{"0":1},
        "LightList":"none","SystemStages":{"Repeat":"fast"},"DPIStages":{"StageDPIs":3},
        "CustomLightMode":{"LightColorInfo":[{"x":1}]},"CorrectInfo":[5,{"CorrectName":7}]}]})"));
    CMouseProfiledata mouse;
    mouse.LoadDocument(path);
    EXPECT_EQ(mouse.GetLightInfo(), LightRecord{});
    EXPECT_TRUE(mouse.GetKeyList().empty());
    EXPECT_TRUE(mouse.GetLightList().empty());
    EXPECT_EQ(mouse.GetMouseSystemStages()[0], 0u);
    EXPECT_TRUE(mouse.GetDpiStages().empty());
    EXPECT_EQ(mouse.GetCorrectInfo().size(), 2u);
    CKeyboardProfiledata keyboard;
    keyboard.LoadDocument(path);
    EXPECT_EQ(keyboard.GetCustomColors(0, 2).size(), 2u);
    // SetKeyList replaces the object-valued KeyList with an array holding the given entry.
    keyboard.SetKeyList({KeyListEntry::Make(0, 0x200004, 0x200004)});
    EXPECT_EQ(keyboard.Document()["KeyList"][0]["Assignment"], 0x200004);
}
