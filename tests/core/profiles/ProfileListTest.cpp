// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/ProfileList.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

// Each test starts with its own temporary folder, a default document for device kind 1 with a
// recognisable SelectItem of 4 and a custom EQ name, and a list pointed at the data folder and
// that default.
class Profiles : public ::testing::Test {
  protected:
    void SetUp() override {
        defaults["Device"][0]["LightInfo"]["SelectItem"] = 4;
        defaults["Device"][0]["CustomEQNameInfo"][0]["Name"] = "Default EQ";
        ASSERT_TRUE(JsonFile::Write(DefaultPath(), defaults));
        list.SetDeviceKind(1);
        list.SetPaths(DataDir(), DefaultPath());
    }
    std::string DataDir() const { return dir.Path() + "data/keyboard/"; }
    std::string DefaultPath() const { return dir.Path() + "DefaultData/keyboard.Json"; }
    Json::Value ListFile() const { return JsonFile::ReadJsonFile(list.ListPath()); }
    // Asks the list for the document path of the profile at index after GetProfileCount, then
    // reads that document from disk.
    Json::Value Doc(int index) {
        list.GetProfileCount();
        return JsonFile::ReadJsonFile(list.GetProfilePath(index));
    }
    // Writes a list file with the given names and selection (documents from the default).
    void WriteList(const std::vector<std::string>& names, int select) {
        Json::Value file;
        for (size_t i = 0; i < names.size(); ++i) {
            Json::Value e;
            e["profilename"] = names[i];
            e["profileUUID"] = "uuid" + std::to_string(i);
            file["profilelist"].append(e);
            Json::Value doc = defaults;
            doc["profilename"] = names[i];
            doc["profileUUID"] = e["profileUUID"];
            ASSERT_TRUE(JsonFile::Write(DataDir() + "uuid" + std::to_string(i) + ".Json", doc));
        }
        file["profileselect"] = select;
        ASSERT_TRUE(JsonFile::Write(list.ListPath(), file));
    }
    // InitProfiles returns 1 when the list is usable and stored.
    void Init(const std::vector<std::string>& names, int select) {
        WriteList(names, select);
        ASSERT_EQ(list.InitProfiles(), 1);
    }

    test::TempDir dir;
    Json::Value defaults;
    ProfileList list;
};

}  // namespace

// On first start there is no list file. One "Profile1" entry is created with link fields of 0 and
// an empty "profilelinkmame", the selection is 0, and its document copies the default's Device
// with the new name and UUID.
TEST_F(Profiles, FirstStartCreatesProfile1FromTheDefault) {
    ASSERT_EQ(list.InitProfiles(), 1);
    const Json::Value file = ListFile();
    ASSERT_EQ(file["profilelist"].size(), 1u);
    const Json::Value& e = file["profilelist"][0];
    EXPECT_EQ(e["profilename"], "Profile1");
    EXPECT_EQ(e["profileislink"], 0);
    EXPECT_EQ(e["profilelinkmame"], "");
    EXPECT_EQ(file["profileselect"], 0);
    EXPECT_EQ(list.GetCurrentUuid(), e["profileUUID"].asString());
    EXPECT_EQ(list.GetNames(), std::vector<std::string>{"Profile1"});
    EXPECT_EQ(list.GetSelectedIndex(), 0);

    const Json::Value doc = JsonFile::ReadJsonFile(DataDir() + list.GetCurrentUuid() + ".Json");
    EXPECT_EQ(doc["Device"], defaults["Device"]);
    EXPECT_EQ(doc["profilename"], "Profile1");
    EXPECT_EQ(doc["profileUUID"], e["profileUUID"]);
}

// Valid lists without a usable profile object are replaced quietly. Files that are not a list
// object, including deep nesting, are kept aside as ".bad" first, and the handler is told once,
// with the original path and the aside path joined.
TEST_F(Profiles, UnusableListFilesAreReplacedByOneProfile) {
    struct Case {
        const char* name;
        std::string text;
        bool keptAside;
    } cases[] = {
        {"empty list", R"({"profilelist":[],"profileselect":0})", false},
        {"no profile objects", R"({"profilelist":[1,"x"]})", false},
        {"list not an array", R"({"profilelist":{"a":1}})", true},
        {"not an object", R"(["Profile1"])", true},
        {"not JSON", "[profiles]\nProfile1=1\n", true},
        {"nested too deep", std::string(1001, '[') + std::string(1001, ']'), true},
    };
    std::vector<std::string> told;
    JsonFile::SetKeptAsideHandler(
        [&](const std::string& path, const std::string& aside) { told.push_back(path + aside); });
    for (const Case& c : cases) {
        told.clear();
        // The previous case's ".bad" is removed so that each case starts with the plain ".bad"
        // name free.
        RemoveFile(list.ListPath() + ".bad");
        ASSERT_TRUE(WriteFileAtomic(list.ListPath(), c.text));
        ASSERT_EQ(list.InitProfiles(), 1) << c.name;
        EXPECT_EQ(list.GetNames(), std::vector<std::string>{"Profile1"}) << c.name;
        std::string aside;
        EXPECT_EQ(ReadFileBytes(list.ListPath() + ".bad", aside), c.keptAside) << c.name;
        if (c.keptAside) {
            EXPECT_EQ(aside, c.text) << c.name;
            EXPECT_EQ(told, std::vector<std::string>{list.ListPath() + list.ListPath() + ".bad"})
                << c.name;  // told once
        }
    }
    JsonFile::SetKeptAsideHandler({});
}

// When ".bad" and ".bad1" to ".bad999" all exist, the damaged list has nowhere to go. The run
// still gets Profile1 in memory but reports kNotWritten and leaves the file exactly as found.
TEST_F(Profiles, ADamagedListThatCannotBeKeptAsideIsNeverWrittenOver) {
    const std::string damaged = R"({"profilelist":"Profile1, Arena"})";
    ASSERT_TRUE(WriteFileAtomic(list.ListPath(), damaged));
    // Every name it could be kept under is taken.
    for (int n = 0; n < 1000; ++n)
        std::ofstream(list.ListPath() + ".bad" + (n ? std::to_string(n) : "")) << "x";

    // This run still gets a profile to work with, and hears why it is not stored.
    EXPECT_EQ(list.InitProfiles(), ProfileList::kNotWritten);
    EXPECT_EQ(list.GetNames(), std::vector<std::string>{"Profile1"});
    // NotWritten holds the reason, which names the list path.
    EXPECT_NE(list.NotWritten().find(list.ListPath()), std::string::npos) << list.NotWritten();
    // Later changes also refuse to write, so the damaged text is never replaced during this run.
    EXPECT_EQ(list.AddProfile(), ProfileList::kNotWritten);
    EXPECT_EQ(list.RenameProfile("Arena"), ProfileList::kNotWritten);
    std::string text;
    ASSERT_TRUE(ReadFileBytes(list.ListPath(), text));
    EXPECT_EQ(text, damaged);
}

// Each case fails the atomic write of one file, matched by a part of its temporary name. The hook
// removes that temporary file and refuses the write, which is how a failed write leaves nothing
// behind.
TEST_F(Profiles, AFailedWriteChangesNothingAndSaysWhat) {
    Init({"a", "b", "c"}, 1);
    struct Case {
        const char* name;
        std::function<int()> run;
        const char* failing;  // the file whose write fails
    } cases[] = {
        {"add", [&] { return list.AddProfile(); }, "ProfileList.ini"},
        {"add: its document", [&] { return list.AddProfile(); }, ".Json"},
        {"copy", [&] { return list.CopyProfile(); }, "ProfileList.ini"},
        {"import", [&] { return list.ImportProfile(DataDir() + "uuid0.Json"); }, ".Json"},
        {"delete", [&] { return list.DeleteProfile(); }, "ProfileList.ini"},
        {"rename", [&] { return list.RenameProfile("Arena"); }, "ProfileList.ini"},
        {"select", [&] { return list.SelectProfile(2); }, "ProfileList.ini"},
        {"reset", [&] { return list.ResetProfile(); }, "uuid1.Json"},
    };
    // The data folder's file names are recorded once. Each case must leave exactly this set, with
    // no new document and no deleted one.
    std::set<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(DataDir()))
        files.insert(f.path().filename().string());
    const Json::Value listBefore = ListFile();
    for (const Case& c : cases) {
        SetAtomicWriteHookForTesting([&](const std::string& temp) {
            if (temp.find(c.failing) == std::string::npos) return true;
            RemoveFile(temp);
            return false;
        });
        // The operation reports kNotWritten, and NotWritten names the failing file.
        EXPECT_EQ(c.run(), ProfileList::kNotWritten) << c.name;
        SetAtomicWriteHookForTesting({});
        EXPECT_NE(list.NotWritten().find(c.failing), std::string::npos)
            << c.name << ": " << list.NotWritten();
        // The list file, the names and the selection (1) must all still match the state before the
        // operation.
        EXPECT_EQ(ListFile(), listBefore) << c.name;
        EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"a", "b", "c"})) << c.name;
        EXPECT_EQ(list.GetSelectedIndex(), 1) << c.name;
        std::set<std::string> now;
        for (const auto& f : std::filesystem::directory_iterator(DataDir()))
            now.insert(f.path().filename().string());
        EXPECT_EQ(now, files) << c.name;  // no document left behind, none removed
    }
    // After the failures a normal add succeeds and clears NotWritten, so the reason does not
    // stick.
    ASSERT_EQ(list.AddProfile(), 1);  // and the next write goes through
    EXPECT_TRUE(list.NotWritten().empty());
}

// The stored selection is kept when it is in range. Values 3 and -1 fall outside three profiles,
// so they select index 0, and the corrected 0 is written back to the list file.
TEST_F(Profiles, StoredSelectionIsUsedAndOutOfRangeSelectsTheFirst) {
    for (auto [stored, expected] : {std::pair{2, 2}, {3, 0}, {-1, 0}}) {
        Init({"a", "b", "c"}, stored);
        EXPECT_EQ(list.GetSelectedIndex(), expected) << stored;
        EXPECT_EQ(list.GetCurrentUuid(), "uuid" + std::to_string(expected));
        EXPECT_EQ(ListFile()["profileselect"], expected);
    }
}

// "../escape" is not a plain file name, and a second entry reusing "uuid0" would share a document.
// Both get fresh plain identifiers, which leaves three distinct ones.
TEST_F(Profiles, UuidsThatAreNotPlainNamesGetNewOnes) {
    Init({"a", "b", "c"}, 1);
    Json::Value file = ListFile();
    file["profilelist"][1]["profileUUID"] = "../escape";
    file["profilelist"][2]["profileUUID"] = "uuid0";  // a second profile on the same document
    ASSERT_TRUE(JsonFile::Write(list.ListPath(), file));
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "data/escape.Json", "{}"));
    ASSERT_EQ(list.InitProfiles(), 1);

    file = ListFile();
    std::set<std::string> uuids;
    for (const auto& e : file["profilelist"]) {
        EXPECT_TRUE(IsPlainFileName(e["profileUUID"].asString()));
        uuids.insert(e["profileUUID"].asString());
    }
    EXPECT_EQ(uuids.size(), 3u);
    EXPECT_TRUE(IsPlainFileName(list.GetCurrentUuid()));
    // The selected profile (index 1) now has a fresh identifier. Deleting it removes only its own
    // document, not the escape target outside the folder and not uuid0.Json.
    ASSERT_EQ(list.DeleteProfile(), 1);
    EXPECT_TRUE(FileExists(dir.Path() + "data/escape.Json"));
    EXPECT_TRUE(FileExists(DataDir() + "uuid0.Json"));
}

// New names take the form "profile" plus a number not already in use when compared without case.
// With "profile1" and "Profile2" taken, the new name is "profile3".
TEST_F(Profiles, AddingNamesCaseInsensitivelyAndStopsAtFifty) {
    Init({"profile1", "Profile2"}, 0);
    ASSERT_EQ(list.AddProfile(), 1);
    EXPECT_EQ(list.GetNames().back(), "profile3");
    // The list file selects the new profile while the selection here stays.
    EXPECT_EQ(ListFile()["profileselect"], 2);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.GetCurrentUuid(), "uuid0");
    const Json::Value doc = Doc(2);
    EXPECT_EQ(doc["profilename"], "profile3");
    EXPECT_EQ(doc["Device"], defaults["Device"]);

    // Adding stops at 50 profiles and returns 0 at that point. Copy and import still add, which
    // takes the count to 52.
    while (list.GetNames().size() < 50)
        ASSERT_EQ(list.AddProfile(), 1);
    EXPECT_EQ(list.AddProfile(), 0);
    EXPECT_EQ(list.GetProfileCount(), 50);
    // Copying and importing have no limit.
    EXPECT_EQ(list.CopyProfile(), 1);
    EXPECT_EQ(list.ImportProfile(DataDir() + "uuid1.Json"), 1);
    EXPECT_EQ(list.GetProfileCount(), 52);

    // Identifiers made within one millisecond never share a document.
    std::set<std::string> uuids;
    const Json::Value file = ListFile();
    for (const auto& e : file["profilelist"])
        uuids.insert(e["profileUUID"].asString());
    EXPECT_EQ(uuids.size(), 52u);
    for (const auto& uuid : uuids)
        EXPECT_TRUE(FileExists(DataDir() + uuid + ".Json")) << uuid;
}

// Deleting the first profile keeps index 0. Deleting a later one moves the selection one step
// back, so 2 becomes 1 and 1 becomes 0. The deleted profile's document is removed.
TEST_F(Profiles, DeletingKeepsTheLastProfileAndMovesTheSelection) {
    struct Case {
        int selected;
        int expected;
        std::vector<std::string> left;
    } cases[] = {
        {0, 0, {"b", "c"}},
        {2, 1, {"a", "b"}},
        {1, 0, {"a", "c"}},
    };
    for (const Case& c : cases) {
        Init({"a", "b", "c"}, c.selected);
        ASSERT_EQ(list.DeleteProfile(), 1);
        EXPECT_EQ(list.GetNames(), c.left);
        EXPECT_EQ(ListFile()["profileselect"], c.expected);
        EXPECT_EQ(list.GetSelectedIndex(), c.expected);
        EXPECT_FALSE(FileExists(DataDir() + "uuid" + std::to_string(c.selected) + ".Json"));
        EXPECT_EQ(list.GetCurrentUuid(),
                  ListFile()["profilelist"][c.expected]["profileUUID"].asString());
    }
    // The last remaining profile cannot be deleted: the call returns 0 and its document stays.
    Init({"only"}, 0);
    EXPECT_EQ(list.DeleteProfile(), 0);
    EXPECT_TRUE(FileExists(DataDir() + "uuid0.Json"));
}

// Copying "A" would give "A copy", which clashes with "a COPY" when case is ignored, so another "
// copy" is added. The copy gets the source's Device under its own name and UUID.
TEST_F(Profiles, CopyAndImportNamingRules) {
    Init({"A", "a COPY"}, 0);
    ASSERT_EQ(list.CopyProfile(), 1);
    EXPECT_EQ(list.GetNames().back(), "A copy copy");
    EXPECT_EQ(ListFile()["profileselect"], 0);  // copying leaves the selection
    Json::Value copy = Doc(2);
    EXPECT_EQ(copy["profilename"], "A copy copy");
    EXPECT_EQ(copy["profileUUID"], ListFile()["profilelist"][2]["profileUUID"]);
    EXPECT_EQ(copy["Device"], defaults["Device"]);

    // Import takes the file's title; its own name and UUID are replaced.
    Json::Value exchange = defaults;
    exchange["profilename"] = "Other";
    exchange["profileUUID"] = "foreign";
    exchange["Device"][0]["LightInfo"]["SelectItem"] = 9;
    const std::string path = dir.Path() + "x.json";
    ASSERT_TRUE(JsonFile::Write(path, exchange));
    for (const char* expected : {"x", "x(1)", "x(1)(2)"}) {
        ASSERT_EQ(list.ImportProfile(path), 1);
        EXPECT_EQ(list.GetNames().back(), expected);
        const int index = static_cast<int>(list.GetNames().size()) - 1;
        const Json::Value doc = Doc(index);
        EXPECT_EQ(doc["profilename"], expected);
        EXPECT_NE(doc["profileUUID"], "foreign");
        EXPECT_EQ(doc["Device"][0]["LightInfo"]["SelectItem"], 9);
    }

    // Files that are no profile documents are refused.
    for (const char* text : {"not json", "[1,2]", R"({"profilename":"n"})", R"({"Device":[]})"}) {
        ASSERT_TRUE(WriteFileAtomic(dir.Path() + "bad.json", text));
        EXPECT_EQ(list.ImportProfile(dir.Path() + "bad.json"), 0) << text;
    }
    EXPECT_EQ(list.ImportProfile(dir.Path() + "missing.json"), 0);
}

// Rename returns 2 for an empty or blank name and 0 for another profile's name in any case. It
// returns 1 on success, including the profile's own name in different case, and updates both the
// list and the document.
TEST_F(Profiles, RenameResults) {
    Init({"Alpha", "Beta"}, 0);
    EXPECT_EQ(list.RenameProfile("   "), 2);
    EXPECT_EQ(list.RenameProfile(""), 2);
    EXPECT_EQ(list.RenameProfile("BETA"), 0);
    EXPECT_EQ(list.RenameProfile("alpha"), 1);  // its own name in another case
    EXPECT_EQ(list.RenameProfile("Gamma"), 1);
    EXPECT_EQ(list.GetNames()[0], "Gamma");
    EXPECT_EQ(ListFile()["profilelist"][0]["profilename"], "Gamma");
    EXPECT_EQ(Doc(0)["profilename"], "Gamma");
    EXPECT_EQ(Doc(0)["Device"], defaults["Device"]);

    // A document that cannot be read is left for its device to keep aside.
    ASSERT_TRUE(WriteFileAtomic(DataDir() + "uuid0.Json", "{ broken"));
    EXPECT_EQ(list.RenameProfile("Delta"), 1);
    EXPECT_EQ(JsonFile::ReadJsonText(DataDir() + "uuid0.Json"), "{ broken");
}

// Export copies the saved document from disk, so the Red value written directly to the file is
// exported. It also creates the missing "export" folder.
TEST_F(Profiles, ExportWritesTheSavedDocumentOrNothing) {
    Init({"a", "b"}, 1);
    Json::Value saved = Doc(1);
    saved["Device"][0]["LightInfo"]["Red"] = 77;
    ASSERT_TRUE(JsonFile::Write(DataDir() + "uuid1.Json", saved));
    const std::string out = dir.Path() + "export/b.json";
    ASSERT_EQ(list.ExportProfile(out), 1);
    EXPECT_EQ(JsonFile::ReadJsonFile(out), saved);

    // A profile without a readable document has nothing to export.
    RemoveFile(DataDir() + "uuid1.Json");
    EXPECT_EQ(list.ExportProfile(dir.Path() + "export/none.json"), 0);
    EXPECT_FALSE(FileExists(dir.Path() + "export/none.json"));
}

// Reset restores the default document but keeps the profile's name and UUID. For kind 7 the custom
// equaliser names and band values survive the reset; for kind 1 they come back from the default or
// disappear.
TEST_F(Profiles, ResetKeepsOnlyAHeadsetsCustomEqualisers) {
    for (int kind : {1, 7}) {
        list.SetDeviceKind(kind);
        Init({"a", "b"}, 1);
        Json::Value doc = Doc(1);
        doc["Device"][0]["LightInfo"]["SelectItem"] = 12;
        doc["Device"][0]["CustomEQNameInfo"][0]["Name"] = "Mine";
        doc["Device"][0]["CustomEQHzValueInfo"][0][0]["value"] = 5;
        ASSERT_TRUE(JsonFile::Write(DataDir() + "uuid1.Json", doc));

        ASSERT_EQ(list.ResetProfile(), 1);
        const Json::Value reset = Doc(1);
        EXPECT_EQ(reset["profilename"], "b");
        EXPECT_EQ(reset["profileUUID"], "uuid1");
        EXPECT_EQ(reset["Device"][0]["LightInfo"]["SelectItem"], 4) << kind;
        const Json::Value& entry = reset["Device"][0];
        EXPECT_EQ(entry["CustomEQNameInfo"][0]["Name"], kind == 7 ? "Mine" : "Default EQ");
        EXPECT_EQ(entry.isMember("CustomEQHzValueInfo"), kind == 7);
    }
}

// AddProfile reads the list file again first, so the entry "c" added behind its back appears. The
// new name is "profile1" because no profile uses that name yet.
TEST_F(Profiles, OperationsFollowTheListFileAndSurviveItsLoss) {
    Init({"a", "b"}, 0);
    // Another writer added a profile: the names follow the file.
    Json::Value file = ListFile();
    Json::Value e;
    e["profilename"] = "c";
    e["profileUUID"] = "uuid9";
    file["profilelist"].append(e);
    ASSERT_TRUE(JsonFile::Write(list.ListPath(), file));
    ASSERT_EQ(list.AddProfile(), 1);
    EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"a", "b", "c", "profile1"}));

    // The file vanished: the list as last read is written again, not a list of one.
    RemoveFile(list.ListPath());
    ASSERT_EQ(list.CopyProfile(), 1);
    EXPECT_EQ(ListFile()["profilelist"].size(), 5u);
}

// Each device kind hides some tabs and may show others. The loop over kinds 0 to 8 checks that
// every name used belongs to kFunctionTabNames.
TEST(FunctionTabs, VisibilityByDeviceKind) {
    EXPECT_EQ(FunctionTabsForKind(1).hidden, std::vector<std::string>{"cursor_Op_tab"});
    EXPECT_TRUE(FunctionTabsForKind(2).hidden.empty());
    EXPECT_EQ(FunctionTabsForKind(3).hidden.size(), 4u);
    EXPECT_EQ(FunctionTabsForKind(4).hidden.size(), 3u);
    const auto headset = FunctionTabsForKind(7);
    EXPECT_EQ(headset.hidden.front(), "deng_Op_tab");  // it has no lights
    EXPECT_EQ(headset.shown,
              (std::vector<std::string>{"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"}));
    // Every named tab is one of the page's tabs.
    for (int kind = 0; kind <= 8; ++kind) {
        const auto v = FunctionTabsForKind(kind);
        for (const auto* names : {&v.hidden, &v.shown})
            for (const auto& n : *names)
                EXPECT_NE(std::find(std::begin(kFunctionTabNames), std::end(kFunctionTabNames), n),
                          std::end(kFunctionTabNames))
                    << n;
    }
}
