// SPDX-License-Identifier: GPL-2.0-or-later
// The colour picker's option file: found, replaced by the default, kept aside when damaged,
// and rewritten part by part.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/platform/Files.h"
#include "core/profiles/ColourOptions.h"
#include "core/profiles/JsonFile.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

// The defaults are read from resources/DefaultData in the source tree that TAVRO_SOURCE_DIR names.
const std::string kShippedDefault = TAVRO_SOURCE_DIR "/resources/DefaultData/";

class ColourOptionFile : public ::testing::Test {
  protected:
    ColourOptionFile() { std::filesystem::create_directories(user()); }
    std::string user() const { return dir.Path() + "user/"; }
    // Each call builds a new store on the same folders, so every load sees only what is on disk,
    // not state kept by an earlier store.
    ColourOptionStore Store(const std::string& defaults = kShippedDefault) const {
        return ColourOptionStore(user(), defaults);
    }
    std::string UserText() const { return JsonFile::ReadJsonText(Store().Path()); }
    test::TempDir dir;
};

}  // namespace

TEST_F(ColourOptionFile, MissingOrDamagedFilesGiveWayToTheDefault) {
    const std::string shipped = JsonFile::ReadJsonText(kShippedDefault + kColourOptionFile);
    ASSERT_FALSE(shipped.empty());
    const struct {
        const char* name;
        const char* content;  // null: no file
        ColourOptionsOrigin origin;
    } cases[] = {
        {"missing", nullptr, ColourOptionsOrigin::Default},
        {"empty", "", ColourOptionsOrigin::Default},
        {"not JSON", "{\"coloroptioninfo\": [", ColourOptionsOrigin::DefaultKept},
        {"an array", "[1, 2]", ColourOptionsOrigin::DefaultKept},
        {"a root of another type", "{\"coloroptioninfo\": 5}", ColourOptionsOrigin::DefaultKept},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty user folder so no earlier case's file or .bad copy is
        // seen.
        std::filesystem::remove_all(user());
        std::filesystem::create_directories(user());
        if (c.content) {
            ASSERT_TRUE(WriteFileAtomic(Store().Path(), c.content));
        }
        ColourOptionsOrigin origin{};
        // Every case falls back to the shipped default, which is copied into the user folder.
        const ColourOptions o = Store().Load(&origin);
        EXPECT_EQ(origin, c.origin) << c.name;
        // The default, byte for byte, is the user's file now; the damaged one is beside it.
        EXPECT_EQ(UserText(), shipped) << c.name;
        // A missing or empty file is replaced without a trace; content that is present but
        // unusable is first moved aside to a .bad file.
        const bool kept = origin == ColourOptionsOrigin::DefaultKept;
        EXPECT_EQ(FileExists(Store().Path() + ".bad"), kept) << c.name;
        if (kept) {
            EXPECT_EQ(JsonFile::ReadJsonText(Store().Path() + ".bad"), c.content) << c.name;
        }
        // These values come from the shipped default, so each case must load it in full.
        EXPECT_EQ(o.presets[0], 0xFFFF0000u) << c.name;
        EXPECT_EQ(o.presets[19], 0xFF80C0FFu) << c.name;
        EXPECT_EQ(o.selectedPreset, 4) << c.name;
        ASSERT_TRUE(o.favourites[7]) << c.name;
        EXPECT_FALSE(o.favourites[7]->filled) << c.name;
    }
}

TEST_F(ColourOptionFile, WithoutAnyFileTheSkinsColoursStayAndNothingIsWritten) {
    ColourOptionsOrigin origin{};
    // With a defaults folder that does not exist, Load reports None, every slot stays empty and no
    // user file is created.
    const ColourOptions o = Store(dir.Path() + "nowhere/").Load(&origin);
    EXPECT_EQ(origin, ColourOptionsOrigin::None);
    EXPECT_FALSE(o.presets[0]);
    EXPECT_FALSE(o.selectedPreset);
    EXPECT_FALSE(FileExists(Store().Path()));
}

TEST_F(ColourOptionFile, EntriesThatAreNoColourOrIndexReadAsAbsent) {
    ASSERT_TRUE(WriteFileAtomic(Store().Path(), R"({"coloroptioninfo": {
        "palletDialogcoloroption": [
            {"color": "ff00ff00"}, {"color": "XYZ"}, {"color": 255}, {"color": "123456789"},
            {"color": ""}, {}, 7, {"color": "80"}],
        "palletDialogcoloroption_selectitem": 25,
        "palletDialogcollectcoloroption": [
            {"color": "FF112233", "UserData": "1"}, {"color": "FF445566", "UserData": 1},
            {"UserData": "1"}],
        "palletDialogcollectcoloroption_selectitem": 3}})"));
    ColourOptionsOrigin origin{};
    // Entries that are no colour read as absent: among the presets only the eight-digit text and
    // the short text 80 count, while XYZ, a number, nine digits, empty text, a missing key and a
    // bare 7 do not.
    const ColourOptions o = Store().Load(&origin);
    EXPECT_EQ(origin, ColourOptionsOrigin::User);
    EXPECT_EQ(o.presets[0], 0xFF00FF00u);
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(o.presets[size_t(i)]) << i;
    EXPECT_EQ(o.presets[7], 0x80u);
    EXPECT_FALSE(o.selectedPreset);  // 25 is no preset
    EXPECT_EQ(o.favourites[0], (ColourOptions::Favourite{0xFF112233, true}));
    EXPECT_EQ(o.favourites[1], (ColourOptions::Favourite{0xFF445566, false}));  // not "1"
    // Favourite 2 has no colour, and favourite 3 lies past the three entries given.
    EXPECT_FALSE(o.favourites[2]);
    EXPECT_FALSE(o.favourites[3]);
    ASSERT_TRUE(WriteFileAtomic(
        Store().Path(), R"({"coloroptioninfo": {"palletDialogcoloroption_selectitem": "4"}})"));
    EXPECT_FALSE(Store().Load().selectedPreset);  // a text is no index
}

TEST_F(ColourOptionFile, SavesReplaceTheirPartAndKeepTheRest) {
    ColourOptionStore store = Store();
    store.Load();  // the default becomes the user's
    std::array<std::optional<uint32_t>, ColourOptions::kPresets> presets{};
    presets[2] = 0xFF0A0B0C;
    // SavePresets rewrites the preset part and the selected index, here 2.
    ASSERT_TRUE(store.SavePresets(presets, 2));
    std::array<std::optional<ColourOptions::Favourite>, ColourOptions::kFavourites> favourites{};
    favourites[5] = ColourOptions::Favourite{0xFFABCDEF, true};
    ASSERT_TRUE(store.SaveFavourites(favourites, 5));

    const ColourOptions o = store.Load();
    EXPECT_EQ(o.presets[2], 0xFF0A0B0Cu);
    EXPECT_EQ(o.presets[0], 0xFFFF0000u);  // not given: as the file had it
    EXPECT_EQ(o.selectedPreset, 2);
    EXPECT_EQ(o.favourites[5], (ColourOptions::Favourite{0xFFABCDEF, true}));
    // A favourite slot not given keeps what the file had, here an entry not marked as filled.
    EXPECT_EQ(o.favourites[4], (ColourOptions::Favourite{0xFF000000, false}));
    const Json::Value doc = JsonFile::ReadJsonFile(store.Path());
    const Json::Value& root = doc["coloroptioninfo"];
    EXPECT_EQ(root["palletDialogcoloroption"][2]["color"].asString(), "FF0A0B0C");
    // A filled favourite is stored with UserData as the text 1, the only form read back as filled,
    // and the favourite selection as the number 5.
    EXPECT_EQ(root["palletDialogcollectcoloroption"][5]["UserData"].asString(), "1");
    EXPECT_EQ(root["palletDialogcollectcoloroption_selectitem"].asInt(), 5);

    // A file damaged since it was loaded is kept aside, not overwritten.
    ASSERT_TRUE(WriteFileAtomic(store.Path(), "not json"));
    // The save finds the damaged file, moves it to .bad and writes a new file holding the given
    // preset 2, which the next load reads back.
    ASSERT_TRUE(store.SavePresets(presets, 1));
    EXPECT_EQ(JsonFile::ReadJsonText(store.Path() + ".bad"), "not json");
    EXPECT_EQ(store.Load().presets[2], 0xFF0A0B0Cu);
}
