// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/MusicSettings.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

// The shipped defaults come from the source tree, so these tests read the real default file.
const std::string kDefaults = TAVRO_SOURCE_DIR "/resources/DefaultData/AudioFile.json";

std::string Text(const std::string& path) {
    std::string text;
    ReadFileBytes(path, text);
    return text;
}

// Reads four bytes from the given offset as a little-endian unsigned word. For example, bytes 09
// 00 00 00 give 9.
uint32_t U32(const std::string& block, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(block[at + i])) << (8 * i);
    return v;
}

}  // namespace

// With style 3 the fourth group {9,0,3} is sent. Its green 0 goes out as 1, so the block carries
// 9, 1, 3 as three little-endian words, and every byte from offset 12 to the 40-byte end is zero.
TEST(MusicSettings, ChosenGroupsColourGoesOutAsFortyBytes) {
    MusicSettings s;
    s.colours = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 0, 3}}};
    const struct {
        int style;
        std::array<uint32_t, 3> sent;
    } cases[] = {
        {0, {1, 2, 3}}, {3, {9, 1, 3}},  // green 0 goes out as 1
    };
    for (const auto& c : cases) {
        s.style = c.style;
        const std::string block = EncodeMusicColour(s);
        ASSERT_EQ(block.size(), kMusicColourBytes);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(U32(block, 4 * i), c.sent[i]) << "style " << c.style << " channel " << i;
        EXPECT_EQ(block.find_first_not_of('\0', 12), std::string::npos);
        std::array<int, 3> rgb{};
        // Decoding the block gives back exactly the values that were sent, including the raised
        // green.
        ASSERT_TRUE(DecodeMusicColour(block, rgb));
        EXPECT_EQ(rgb, (std::array<int, 3>{int(c.sent[0]), int(c.sent[1]), int(c.sent[2])}));
    }
    // The helper takes nothing it cannot use.
    std::array<int, 3> kept{4, 4, 4};
    // Three blocks must be refused: one whose green word is 10, one of only 11 bytes, and one of
    // four 0xff bytes. A refused decode leaves the output array as it was, so kept stays {4,4,4}.
    std::string bad = EncodeMusicColour(s);
    bad[4] = 10;  // green 10
    for (const std::string& block :
         {bad, std::string(11, '\0'), std::string("\xff\xff\xff\xff", 4)})
        EXPECT_FALSE(DecodeMusicColour(block, kept));
    EXPECT_EQ(kept, (std::array<int, 3>{4, 4, 4}));
}

// Out-of-range style 7 falls back to 0. Red 12 is cut to 9, green -3 is raised to 0, the string
// "5" counts as not a number and gives 0, and 4.9 truncates to 4.
TEST(MusicSettings, ValuesFromTheFileAreBroughtIntoRange) {
    Json::Value device;
    JsonFile::Parse(R"({"AudioLightInfo": {"nAudioStyle": 7, "nStyleR0": 12, "nStyleG0": -3,
        "nStyleB0": "5", "nStyleR3": 4.9, "nStyleName1": 17, "nStyleName2": "Bass"}})",
                    device);
    const MusicSettings s = ReadMusicSettings(device);
    EXPECT_EQ(s.style, 0);  // a style outside 0-3 would pick a group that is not there
    EXPECT_EQ(s.colours[0], (std::array<int, 3>{9, 0, 0}));
    EXPECT_EQ(s.colours[3][0], 4);
    // Name keys count from 1, so nStyleName1 fills names[0]. Its number 17 is not text and gives
    // an empty name, while nStyleName2 gives names[1].
    EXPECT_EQ(s.names[0], "");
    EXPECT_EQ(s.names[1], "Bass");
    // A null device gives default-constructed settings, so reading never needs an AudioLightInfo
    // member.
    EXPECT_EQ(ReadMusicSettings(Json::Value()), MusicSettings{});

    // Writing gives every member and keeps the others.
    device["AudioLightInfo"]["Other"] = 1;
    device["Kept"] = true;
    MusicSettings w;
    w.style = 2;
    w.names = {"a", "b", "c", "d"};
    w.colours[2] = {3, 6, 9};
    WriteMusicSettings(device, w);
    EXPECT_EQ(ReadMusicSettings(device), w);
    // 18 members: nAudioStyle, twelve colour channels (four groups of R, G and B), four names, and
    // the untouched "Other".
    EXPECT_EQ(device["AudioLightInfo"].size(), 18u);
    EXPECT_TRUE(device["Kept"].asBool());
}

// With no user file, Load copies the default document so that both read back equal, and the
// default supplies a non-empty first name.
TEST(MusicSettingsFile, DefaultIsCopiedAtTheFirstStartAndSavingKeepsTheRest) {
    test::TempDir dir;
    const std::string user = dir.Path() + "user/AudioFile.json";
    MusicSettingsFile file(user, kDefaults);
    file.Load();
    EXPECT_EQ(JsonFile::ReadJsonFile(user), JsonFile::ReadJsonFile(kDefaults));
    const MusicSettings defaults = file.Get();
    EXPECT_FALSE(defaults.names[0].empty());

    // Another program's member of the file stays.
    Json::Value doc = JsonFile::ReadJsonFile(user);
    doc["Other"] = "kept";
    ASSERT_TRUE(JsonFile::Write(user, doc));
    MusicSettings changed = defaults;
    changed.style = 3;
    changed.names[3] = "Treble";
    file.Set(changed);
    ASSERT_TRUE(file.Save());
    doc = JsonFile::ReadJsonFile(user);
    EXPECT_EQ(doc["Other"], "kept");
    MusicSettingsFile again(user, kDefaults);
    again.Load();
    EXPECT_EQ(again.Get(), changed);

    // Reset: the defaults over the user's file.
    again.Reset();
    EXPECT_EQ(again.Get(), defaults);
    EXPECT_EQ(JsonFile::ReadJsonFile(user), JsonFile::ReadJsonFile(kDefaults));
}

// Valid JSON can still be unusable: a top-level array, a Device that is a number, or no Device at
// all. Each is kept aside byte for byte as ".bad" before the defaults are written in its place.
TEST(MusicSettingsFile, UnusableUserFilesAreKeptAsideBeforeTheDefaultsReplaceThem) {
    const char* damaged[] = {"{ \"Device\" : ", "[1, 2]", R"({"Device": 5, "Mine": 1})",
                             R"({"Mine": 1})"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        test::TempDir dir;
        const std::string user = dir.Path() + "AudioFile.json";
        ASSERT_TRUE(WriteFileAtomic(user, text));
        MusicSettingsFile file(user, kDefaults);
        file.Load();
        EXPECT_EQ(Text(user + ".bad"), text);
        EXPECT_EQ(JsonFile::ReadJsonFile(user), JsonFile::ReadJsonFile(kDefaults));
        EXPECT_FALSE(file.Get().names[0].empty());
    }
    // Without a default, nothing is written over the user's file and nothing breaks.
    test::TempDir dir;
    const std::string user = dir.Path() + "AudioFile.json";
    ASSERT_TRUE(WriteFileAtomic(user, R"({"Device": {"AudioLightInfo": {"nAudioStyle": 1}}})"));
    MusicSettingsFile file(user, dir.Path() + "no-defaults.json");
    file.Reset();
    EXPECT_EQ(file.Get(), MusicSettings{});  // nothing was loaded
    EXPECT_NE(Text(user).find("nAudioStyle"), std::string::npos);
    file.Load();
    EXPECT_EQ(file.Get().style, 1);
}

// The file is damaged after Load. Save must still keep that text aside as ".bad" before writing,
// so the stored settings are the ones set here.
TEST(MusicSettingsFile, SavingOverAFileDamagedSinceKeepsItAside) {
    test::TempDir dir;
    const std::string user = dir.Path() + "AudioFile.json";
    MusicSettingsFile file(user, kDefaults);
    file.Load();
    ASSERT_TRUE(WriteFileAtomic(user, "not json"));
    MusicSettings s = file.Get();
    s.style = 2;
    file.Set(s);
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(Text(user + ".bad"), "not json");
    MusicSettingsFile again(user, kDefaults);
    again.Load();
    EXPECT_EQ(again.Get(), s);
}
