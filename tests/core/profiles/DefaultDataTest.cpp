// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "core/discovery/Catalogue.h"
#include "core/keys/KeyTables.h"
#include "core/platform/Folders.h"
#include "core/profiles/DefaultData.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/Profiledata.h"

using namespace tavro;

// The shipped default documents, checked against what the program reads from them.

namespace {

// One kind of device: its document name, its profile index into the light file, its light count
// and the number of light modes it should list.
struct Kind {
    std::string file;
    int profileIndex;
    int lightCount;
    size_t modeCount;
};
// Each kind of the catalogue has its document, named after its product folder, with as many
// lights as the catalogue gives it.
std::vector<Kind> Kinds() {
    // Mode counts per kind, matched to kDeviceKinds by position; the static_assert stops the build
    // when a kind is added without its count.
    constexpr size_t kModeCounts[] = {12, 31, 9, 9};  // in the catalogue's order
    static_assert(std::size(kModeCounts) == kDeviceKinds.size());
    std::vector<Kind> kinds;
    for (size_t i = 0; i < kDeviceKinds.size(); ++i)
        kinds.push_back({std::string(kDeviceKinds[i].kindName) + ".Json",
                         kDeviceKinds[i].profileIndex, kDevicePages[i].lightCount, kModeCounts[i]});
    return kinds;
}
const std::vector<Kind> kKinds = Kinds();

Json::Value Load(const std::string& name) {
    Json::Value root;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; a failed read returns an empty value and the callers' checks then fail.
    EXPECT_EQ(JsonFile::Read(DefaultDataDir() + name, root), JsonReadStatus::Ok) << name;
    return root;
}

std::vector<LightMode> Modes(int profileIndex) {
    std::vector<LightMode> modes;
    // Reads the modes of one profile index from the shared default light file.
    EXPECT_TRUE(ReadLightModes(Load(kDefaultLightFile), profileIndex, modes));
    return modes;
}

}  // namespace

TEST(DefaultData, LightModeListsAgreeOnTheirCodes) {
    for (const Kind& k : kKinds) {
        const auto modes = Modes(k.profileIndex);
        ASSERT_EQ(modes.size(), k.modeCount) << k.file;
        std::set<std::string> names;
        for (size_t i = 0; i < modes.size(); ++i) {
            // Each mode's code equals its position, so a code from the device indexes the list
            // directly.
            EXPECT_EQ(modes[i].value, static_cast<int>(i)) << k.file;
            EXPECT_EQ(LightModeIndexOfCode(modes, modes[i].value), static_cast<int>(i));
            // rfind with position 0 only matches at the start, making this a prefix check.
            EXPECT_EQ(modes[i].name.rfind("light_mode_", 0), 0u) << modes[i].name;
            names.insert(modes[i].name);
        }
        // Duplicate names would collapse in the set and make the sizes differ.
        EXPECT_EQ(names.size(), modes.size()) << k.file;
    }
    const auto keyboard = Modes(0);
    EXPECT_EQ(keyboard[29].visible, 1);  // the two PC-driven modes are offered
    EXPECT_EQ(keyboard[30].visible, 1);
    EXPECT_EQ(keyboard[20].name, "light_mode_off");
    EXPECT_EQ(Modes(2)[7].name, "light_mode_pairs");

    std::vector<std::string> zones;
    // The keyboard, profile index 0, names four lighting zones.
    EXPECT_TRUE(ReadAreaLightNames(Load(kDefaultLightFile), 0, zones));
    EXPECT_EQ(zones.size(), 4u);
}

TEST(DefaultData, ProfileDocumentsHoldEverySectionOfTheirKind) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.file);
        CMouseProfiledata doc;  // the widest reader; kind sections are checked below
        doc.SetDefaultPath(DefaultDataDir() + k.file);
        const Json::Value entry = doc.LoadDocument(DefaultDataDir() + k.file);
        ASSERT_TRUE(entry.isObject());
        // The document holds exactly one entry under Device.
        EXPECT_EQ(Load(k.file)["Device"].size(), 1u);

        const LightRecord light = doc.GetLightInfo();
        const auto modes = Modes(k.profileIndex);
        // The selected mode must exist in the kind's list and be one the user is offered.
        ASSERT_LT(light.SelectItem, modes.size());
        EXPECT_EQ(modes[light.SelectItem].visible, 1);
        EXPECT_LE(light.Light, 4);
        EXPECT_LE(light.Speed, 4);
        const auto lights = doc.GetLightList();
        // The light list has one entry per light of the kind, each marked present.
        EXPECT_EQ(lights.size(), static_cast<size_t>(k.lightCount));
        for (const auto& l : lights)
            EXPECT_EQ(l.Present, 1);
    }
}

TEST(DefaultData, KeyboardDocument) {
    CKeyboardProfiledata doc;
    doc.LoadDocument(DefaultDataDir() + "keyboard.Json");
    const auto keys = doc.GetKeyList();
    ASSERT_EQ(keys.size(), static_cast<size_t>(kKeyboardKeyCount));
    for (size_t k = 0; k < keys.size(); ++k) {
        // Key k's default code matches entry k of the key table, so the document and the table
        // agree on order.
        EXPECT_EQ(keys[k].DefaultCode(), DefaultKeyCodes[k].Value()) << k;
        EXPECT_TRUE(keys[k].IsDefault()) << k;
    }
    const auto words = doc.GetSystemStages();
    // Shifting right by 16 keeps the high half of the word, where these option indexes are held.
    EXPECT_LE(words[0] >> 16, 3u);  // repeat delay option
    EXPECT_LE(words[1] >> 16, 3u);  // polling rate option
    EXPECT_LE(words[3], 4u);        // sleep option
    EXPECT_EQ(doc.GetAudioLightInfo().SevenColorFlags, 1);
    const Json::Value& groups = doc.Document()["CustomLightMode"]["LightColorInfo"];
    ASSERT_EQ(groups.size(), 3u);
    const int lights = kDevicePages[1].lightCount;
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(groups[g].size(), unsigned(lights));
        // The colour list has one entry per light and comes back the same length as the JSON
        // group.
        EXPECT_EQ(doc.GetCustomColors(g, lights).size(), size_t(lights));
    }
    EXPECT_EQ(groups.size(), 3u);  // reading added nothing
    EXPECT_LT(doc.GetCustomGroup(), 3);
}

TEST(DefaultData, MouseDocument) {
    CMouseProfiledata doc;
    doc.LoadDocument(DefaultDataDir() + "mouse.Json");
    const auto keys = doc.GetKeyList();
    ASSERT_EQ(keys.size(), static_cast<size_t>(kMouseKeyCount));
    for (size_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(keys[k].DefaultCode(), MouseKeyCodes[k].Value()) << k;
        EXPECT_TRUE(keys[k].IsDefault());
    }
    const auto stages = doc.GetDpiStages();
    // The five DPI stages must rise strictly in their X value.
    ASSERT_EQ(stages.size(), 5u);
    for (size_t i = 1; i < stages.size(); ++i)
        EXPECT_GT(stages[i].DpiX, stages[i - 1].DpiX);
    EXPECT_LT(doc.GetActiveStage(), 5);
    // The active stage index is in range and that stage is the one marked active.
    EXPECT_EQ(stages[doc.GetActiveStage()].Active, 1);
    EXPECT_LE(doc.GetMouseSystemStages()[2] >> 16, 4u);  // report rate option
    const auto presets = doc.GetCorrectInfo();
    ASSERT_FALSE(presets.empty());
    // Exactly one correction preset is selected, and every preset has a name.
    EXPECT_EQ(std::count_if(presets.begin(), presets.end(), [](auto& p) { return p.Select; }), 1);
    for (const auto& p : presets)
        EXPECT_FALSE(p.Name.empty());
}

TEST(DefaultData, HeadsetDocument) {
    CHs6533Profiledata doc;
    doc.LoadDocument(DefaultDataDir() + "HD.Json");
    const HeadsetSettings s = doc.GetSystemSetStages();
    EXPECT_GE(s[2], 0);
    // The EQ type in the third slot lies between 0 and kCustomEqType.
    EXPECT_LE(s[2], kCustomEqType);
    EXPECT_EQ(doc.Document()["EQHzValueInfo"].size(), 13u);
    EqBands zero{}, one{};
    ASSERT_TRUE(doc.GetEqValues(0, zero));
    ASSERT_TRUE(doc.GetEqValues(1, one));
    // EQ tables 0 and 1 must hold the same bands.
    EXPECT_EQ(zero, one);
    const auto names = doc.GetCustomEqNames();
    // One name is read for each custom EQ entry, and none is empty.
    EXPECT_EQ(names.size(), doc.Document()["CustomEQHzValueInfo"].size());
    for (const auto& n : names)
        EXPECT_FALSE(n.empty());
}

TEST(DefaultData, LanguageList) {
    const auto languages = ReadLanguageList(Load(kLanguageFile));
    ASSERT_GE(languages.size(), 2u);
    std::set<long long> ids;
    for (const auto& l : languages) {
        EXPECT_FALSE(l.name.empty());
        EXPECT_FALSE(l.file.empty());
        EXPECT_FALSE(l.text.empty());
        ids.insert(l.id);
    }
    // Ids are unique, so a stored id picks at most one language.
    EXPECT_EQ(ids.size(), languages.size());
    // The value assumed when none is stored picks English.
    EXPECT_EQ(languages[LanguageIndexOfId(languages, 0x208)].name, "en_US");
    // An id not in the list, such as -5, gives index 0.
    EXPECT_EQ(LanguageIndexOfId(languages, -5), 0);
}

TEST(DefaultData, MusicColourGroups) {
    const Json::Value root = Load("AudioFile.json");
    const Json::Value& info = root["Device"]["AudioLightInfo"];
    const int64_t style = JsonInt(info, "nAudioStyle");
    EXPECT_GE(style, 0);
    EXPECT_LE(style, 3);
    for (int g = 0; g < 4; ++g) {
        // Style names are numbered from 1 and colour keys from 0: group 0 pairs nStyleName1 with
        // nStyleR0, nStyleG0 and nStyleB0.
        EXPECT_FALSE(JsonString(info, ("nStyleName" + std::to_string(g + 1)).c_str()).empty());
        for (const char* c : {"nStyleR", "nStyleG", "nStyleB"}) {
            const std::string key = c + std::to_string(g);
            ASSERT_TRUE(info[key].isInt()) << key;
            EXPECT_GE(info[key].asInt(), 0);
            // Each colour component must be an integer from 0 to 9.
            EXPECT_LE(info[key].asInt(), 9);
        }
    }
}

TEST(DefaultData, FireKeyGunsHoldThirtyBullets) {
    for (int g = 0; g < 4; ++g) {
        const std::string name = "ShootData_" + std::to_string(g) + ".Shoot";
        const Json::Value events = Load(name.c_str())["Events"];
        // 180 events make 30 bullets of 6 events each.
        ASSERT_EQ(events.size(), 180u) << name;
        for (Json::ArrayIndex b = 0; b < 30; ++b) {
            // e(i) is event i of bullet b, found at 6*b+i.
            const auto e = [&](int i) -> const Json::Value& { return events[6 * b + i]; };
            EXPECT_EQ(e(0)["Action"], "down");
            EXPECT_EQ(e(1)["Action"], "up");
            for (int i : {0, 1}) {
                EXPECT_EQ(e(i)["Type"], 1);
                EXPECT_EQ(e(i)["Button"], 1);
            }
            // After the button 1 down and up, two pairs of type 4 and type 5 events follow, the
            // second pair repeating the first pair's actions.
            EXPECT_EQ(e(2)["Type"], 4);
            EXPECT_EQ(e(3)["Type"], 5);
            EXPECT_EQ(e(4)["Type"], 4);
            EXPECT_EQ(e(5)["Type"], 5);
            EXPECT_EQ(e(4)["Action"], e(2)["Action"]);
            EXPECT_EQ(e(5)["Action"], e(3)["Action"]);
            for (int i = 0; i < 6; ++i) {
                const std::string action = e(i)["Action"].asString();
                EXPECT_TRUE(action == "down" || action == "up");
                EXPECT_TRUE(e(i)["Delay"].isInt());
                EXPECT_GE(e(i)["Button"].asInt(), 0);
                EXPECT_LE(e(i)["Button"].asInt(), 255);
            }
            // The fourth event of each bullet must carry a positive delay.
            EXPECT_GT(e(3)["Delay"].asInt(), 0);
        }
    }
}

TEST(DefaultData, ColourPickerPresets) {
    const Json::Value root = Load("color_option_info.config");
    const Json::Value& info = root["coloroptioninfo"];
    // isColour accepts exactly eight digits or upper-case letters A to F, so lower-case hex fails.
    auto isColour = [](const std::string& s) {
        return s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) {
                   return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
               });
    };
    const Json::Value& presets = info["palletDialogcoloroption"];
    ASSERT_EQ(presets.size(), 20u);
    for (const auto& p : presets)
        EXPECT_TRUE(isColour(p["color"].asString())) << p["color"];
    const Json::Value& favourites = info["palletDialogcollectcoloroption"];
    ASSERT_EQ(favourites.size(), 20u);
    for (const auto& f : favourites) {
        EXPECT_TRUE(isColour(f["color"].asString()));
        EXPECT_NE(f["UserData"], "1");  // empty slots
    }
    EXPECT_GE(JsonInt(info, "palletDialogcoloroption_selectitem"), 0);
    // The selected preset index must fall within the 20 presets.
    EXPECT_LT(JsonInt(info, "palletDialogcoloroption_selectitem"), 20);
}
