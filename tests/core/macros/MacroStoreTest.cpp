// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/macros/MacroStore.h"
#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

class Macros : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each case gets its own temporary folder; the keyboard subfolder does not exist yet and
        // loading still returns 1 with an empty list.
        store.SetDataFolder(dir.Path() + "keyboard");
        ASSERT_EQ(store.LoadMacroList(), 1);
    }
    // Reads the list file from disk, so checks see what was written rather than the store's
    // memory.
    Json::Value Config() const { return JsonFile::ReadJsonFile(store.ListPath()); }
    // Writes names and guids as given, then reloads, so cases can feed duplicate or unusable guids
    // and see how loading treats them.
    void WriteConfig(const std::vector<MacroInfo>& macros) {
        Json::Value doc;
        for (const auto& m : macros) {
            Json::Value e;
            e["MacroName"] = m.name;
            e["Guid"] = m.guid;
            doc["MacroInfo"].append(e);
        }
        ASSERT_TRUE(JsonFile::Write(store.ListPath(), doc));
        ASSERT_EQ(store.LoadMacroList(), 1);
    }
    std::vector<MacroEvent> TwoEvents() {
        MacroEvent a;
        a.Type = 10;
        a.Button = 4;
        // The release copies the press and changes only Action and Delay, so LoadEvents can be
        // compared against the same pair.
        MacroEvent b = a;
        b.Action = "up";
        b.Delay = "30";
        return {a, b};
    }

    test::TempDir dir;
    MacroStore store;
};

}  // namespace

TEST_F(Macros, AddingTakesTheSmallestFreeNumberUpToFifty) {
    WriteConfig({{"macro_1", "g1"}, {"Macro_3", "g3"}});
    // Names match without regard to case, so "Macro_3" takes number 3 and the next free numbers
    // are 2 and then 4.
    EXPECT_EQ(store.AddMacro(), "macro_2");
    // A new macro goes to the end of the list (two existing entries put it at index 2) and becomes
    // the selection.
    EXPECT_EQ(store.GetSelectedMacro(), 2);
    EXPECT_EQ(store.AddMacro(), "macro_4");
    const Json::Value config = Config();
    ASSERT_EQ(config["MacroInfo"].size(), 4u);
    EXPECT_EQ(config["MacroInfo"][2]["MacroName"], "macro_2");
    // Each new macro gets its own guid, usable as a plain file name.
    EXPECT_TRUE(IsPlainFileName(config["MacroInfo"][2]["Guid"].asString()));
    EXPECT_NE(config["MacroInfo"][2]["Guid"], config["MacroInfo"][3]["Guid"]);
    EXPECT_TRUE(store.LoadEvents(2).empty());  // no file until it is saved

    while (store.Macros().size() < 50)
        ASSERT_FALSE(store.AddMacro().empty());
    // At 50 macros both adding and importing are refused with an empty name and the list file
    // keeps 50 entries.
    EXPECT_EQ(store.AddMacro(), "");
    EXPECT_EQ(store.ImportMacro(store.MacroPath(0)), "");
    EXPECT_EQ(Config()["MacroInfo"].size(), 50u);
}

TEST_F(Macros, ImportNamesAfterTheFileAndCopiesItUnchanged) {
    const std::string path = dir.Path() + "in/keys.mac";
    const std::string text =
        "{ \"Events\" : [ { \"Action\" : \"down\", \"Type\" : 10, "
        "\"Button\" : 5, \"Delay\" : \"9\" } ], \"Guid\" : \"theirs\" }";
    ASSERT_TRUE(WriteFileAtomic(path, text));
    // A clash adds the next number to the name tried last: keys, keys_1, keys_1_2, keys_1_2_3;
    // each import copies the file byte for byte, its foreign Guid included.
    for (const char* expected : {"keys", "keys_1", "keys_1_2", "keys_1_2_3"}) {
        EXPECT_EQ(store.ImportMacro(path), expected);
        const int index = store.GetSelectedMacro();
        EXPECT_EQ(store.Macros()[index].name, expected);
        EXPECT_EQ(JsonFile::ReadJsonText(store.MacroPath(index)), text);
        EXPECT_EQ(store.LoadEvents(index).size(), 1u);
    }
    // Files whose actions would reach the device mangled are refused as well.
    for (const char* bad :
         {"not json", "[1]", "{ \"Events\" : 5 }", "{ \"Events\" : [ 1 ] }",
          "{ \"Events\" : [ { \"Action\" : \"push\", \"Type\" : 10, \"Button\" : 4 } ] }",
          "{ \"Events\" : [ { \"Action\" : \"up\", \"Type\" : 7, \"Button\" : 4 } ] }",
          "{ \"Events\" : [ { \"Action\" : \"up\", \"Type\" : 10, \"Button\" : 300 } ] }",
          "{ \"Events\" : [ { \"Action\" : \"up\", \"Type\" : 1, \"Button\" : 1, "
          "\"Delay\" : \"-5\" } ] }",
          "{ \"Events\" : [ { \"Action\" : \"up\", \"Type\" : 1, \"Button\" : 1, "
          "\"Delay\" : -5 } ] }"}) {
        ASSERT_TRUE(WriteFileAtomic(dir.Path() + "in/bad.mac", bad));
        EXPECT_EQ(store.ImportMacro(dir.Path() + "in/bad.mac"), "") << bad;
    }
    // An exported macro that was never saved has no actions, and is taken.
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "in/empty.mac", "{ \"Version\" : 64 }"));
    // A file with no Events is imported as a macro with no actions, named after the file.
    EXPECT_EQ(store.ImportMacro(dir.Path() + "in/empty.mac"), "empty");
    EXPECT_EQ(store.ImportMacro(""), "");
    EXPECT_EQ(store.ImportMacro(dir.Path() + "in/missing.mac"), "");
    // Four keys imports and one empty import; the refused ones left no entry.
    EXPECT_EQ(store.Macros().size(), 5u);
}

TEST_F(Macros, RenameRules) {
    WriteConfig({{"macro_1", "g1"}, {"Other", "g2"}});
    int index = 7;
    // With nothing selected the rename returns "" and the index is set to -1.
    EXPECT_EQ(store.RenameMacro("x", index), "");  // nothing selected
    EXPECT_EQ(index, -1);
    store.SelectMacro(0);
    // Whitespace-only names give "IsEmpty" and index -1.
    EXPECT_EQ(store.RenameMacro(" \t", index), "IsEmpty");
    EXPECT_EQ(index, -1);
    // A name equal to any macro's name apart from case is refused, the selected macro's own name
    // included, and the index then reports the selection.
    EXPECT_EQ(store.RenameMacro("MACRO_1", index), "");  // its own name is refused too
    EXPECT_EQ(index, 0);
    EXPECT_EQ(store.RenameMacro("other", index), "");
    EXPECT_EQ(store.RenameMacro("Jump", index), "Jump");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Config()["MacroInfo"][0]["MacroName"], "Jump");
    // Renaming rewrites only the name; the guid, and so the macro file, stays.
    EXPECT_EQ(Config()["MacroInfo"][0]["Guid"], "g1");
}

TEST_F(Macros, DeletingRemovesTheFileAndMovesLaterMacrosUp) {
    WriteConfig({{"a", "g0"}, {"b", "g1"}, {"c", "g2"}, {"d", "g3"}});
    for (int i = 0; i < 4; ++i) {
        store.SelectMacro(i);
        ASSERT_EQ(store.SaveMacro(TwoEvents()), 1);
    }
    // The last save left macro 3 selected; DeleteMacro returns the index it removed.
    EXPECT_EQ(store.DeleteMacro(), 3);  // nothing else selected: the last saved
    store.SelectMacro(2);
    EXPECT_EQ(store.DeleteMacro(), 2);
    EXPECT_FALSE(FileExists(dir.Path() + "keyboard/g2.mac"));
    EXPECT_TRUE(FileExists(dir.Path() + "keyboard/g1.mac"));
    // Only the deleted macro's file goes; after deleting index 2 the selection is 0.
    EXPECT_EQ(store.GetSelectedMacro(), 0);
    const Json::Value config = Config();
    ASSERT_EQ(config["MacroInfo"].size(), 2u);
    EXPECT_EQ(config["MacroInfo"][1]["Guid"], "g1");

    store.SelectMacro(-1);
    // With no selection DeleteMacro returns -1 and removes nothing.
    EXPECT_EQ(store.DeleteMacro(), -1);
    store.SelectMacro(0);
    store.DeleteMacro();
    store.DeleteMacro();
    EXPECT_TRUE(store.Macros().empty());
    EXPECT_EQ(store.GetSelectedMacro(), -1);
}

TEST_F(Macros, SavedMacroDocument) {
    WriteConfig({{"Spray", "g0"}});
    // Saving with nothing selected returns 0 and writes nothing.
    EXPECT_EQ(store.SaveMacro(TwoEvents()), 0);  // nothing selected
    store.SelectMacro(0);
    ASSERT_EQ(store.SaveMacro(TwoEvents()), 1);
    const Json::Value doc = JsonFile::ReadJsonFile(store.MacroPath(0));
    EXPECT_EQ(doc["MacroName"], "Spray");
    EXPECT_EQ(doc["Guid"], "g0");
    EXPECT_EQ(doc["Version"], 64);
    EXPECT_EQ(doc["Events"].size(), 2u);
    // The saved document carries name, guid, Version 64 and the events, which load back equal.
    EXPECT_EQ(store.LoadEvents(0), TwoEvents());
}

TEST_F(Macros, ExportCopiesTheFileOrTheEmptyMacro) {
    WriteConfig({{"Saved", "g0"}, {"Never saved", "g1"}});
    // With nothing selected exporting returns 0.
    EXPECT_EQ(store.ExportMacro(dir.Path() + "out/none.mac"), 0);  // nothing selected
    store.SelectMacro(0);
    ASSERT_EQ(store.SaveMacro(TwoEvents()), 1);
    ASSERT_EQ(store.ExportMacro(dir.Path() + "out/saved.mac"), 1);
    EXPECT_EQ(JsonFile::ReadJsonText(dir.Path() + "out/saved.mac"),
              JsonFile::ReadJsonText(store.MacroPath(0)));

    store.SelectMacro(1);
    ASSERT_EQ(store.ExportMacro(dir.Path() + "out/empty.mac"), 1);
    const Json::Value doc = JsonFile::ReadJsonFile(dir.Path() + "out/empty.mac");
    EXPECT_EQ(doc["MacroName"], "Never saved");
    EXPECT_TRUE(doc["Events"].isArray());
    EXPECT_EQ(doc["Events"].size(), 0u);
    EXPECT_EQ(doc["Version"], 64);
    // A macro never saved is exported as a new document with its name, an empty Events array and
    // Version 64, and no file is created in the data folder.
    EXPECT_FALSE(FileExists(store.MacroPath(1)));  // exporting saves nothing
}

TEST_F(Macros, GuidsThatAreNotPlainNamesAreReplaced) {
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "victim.mac", "keep me"));
    // Loading replaces the guid that points outside the folder, the second "g1" and the empty guid
    // with new plain names, and writes them back to the list.
    WriteConfig({{"a", "../victim"}, {"b", "g1"}, {"c", "g1"}, {"d", ""}});
    const Json::Value config = Config();
    std::set<std::string> guids;
    for (const auto& m : store.Macros()) {
        EXPECT_TRUE(IsPlainFileName(m.guid)) << m.guid;
        guids.insert(m.guid);
    }
    EXPECT_EQ(guids.size(), 4u);
    EXPECT_EQ(config["MacroInfo"][1]["Guid"], "g1");  // the first keeps its file
    EXPECT_EQ(config["MacroInfo"][0]["Guid"], store.Macros()[0].guid);
    store.SelectMacro(0);
    store.DeleteMacro();
    // Deleting the macro whose guid was replaced leaves the file outside the data folder
    // untouched.
    EXPECT_TRUE(FileExists(dir.Path() + "victim.mac"));

    // The device side reads the list without rewriting it, and drops such names.
    WriteConfig({});
    ASSERT_TRUE(
        WriteFileAtomic(store.ListPath(), R"({"MacroInfo":[{"MacroName":"x","Guid":"/etc/x"}]})"));
    // ReadMacroList reads without writing; a guid that is not a plain name comes back empty.
    const auto read = ReadMacroList(store.GetDataFolder());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].guid, "");
}

TEST_F(Macros, ADamagedListIsKeptAsideBeforeAnImportReplacesIt) {
    const std::string damaged = R"({"MacroInfo": {"MacroName": "Sniper", "Guid": "g1"}})";
    for (const std::string& text : {damaged, std::string("{ \"MacroInfo\": [ {")}) {
        SCOPED_TRACE(text);
        // The aside copy from the previous round is removed first, so the check below sees only
        // this round's text.
        RemoveFile(store.ListPath() + ".bad");
        ASSERT_TRUE(WriteFileAtomic(store.ListPath(), text));
        ASSERT_TRUE(WriteFileAtomic(dir.Path() + "Burst.mac", R"({"Events": []})"));
        // A list that is not valid JSON or has MacroInfo as an object loads as empty and still
        // returns 1.
        ASSERT_EQ(store.LoadMacroList(), 1);
        EXPECT_TRUE(store.Macros().empty());
        // Before the import writes a new list, the damaged text is copied to ListPath() + ".bad".
        EXPECT_EQ(store.ImportMacro(dir.Path() + "Burst.mac"), "Burst");
        std::string aside;
        ASSERT_TRUE(ReadFileBytes(store.ListPath() + ".bad", aside));
        EXPECT_EQ(aside, text);
    }

    // Where it cannot be kept aside, nothing is written over it.
    ASSERT_TRUE(WriteFileAtomic(store.ListPath(), damaged));
    // ".bad" and ".bad1" to ".bad999" are all taken, so no aside name is free.
    for (int n = 0; n < 1000; ++n)
        std::ofstream(store.ListPath() + ".bad" + (n ? std::to_string(n) : "")) << "x";
    ASSERT_EQ(store.LoadMacroList(), 1);
    const std::vector<std::string> files = ListFiles(dir.Path() + "keyboard");
    EXPECT_EQ(store.ImportMacro(dir.Path() + "Burst.mac"), "");
    // The import is refused and NotWritten names the list path.
    EXPECT_NE(store.NotWritten().find(store.ListPath()), std::string::npos);
    EXPECT_EQ(store.AddMacro(), "");
    std::string text;
    ASSERT_TRUE(ReadFileBytes(store.ListPath(), text));
    EXPECT_EQ(text, damaged);
    // The damaged list stays as it was and no macro file was left in the folder.
    EXPECT_EQ(ListFiles(dir.Path() + "keyboard"), files);  // no macro file left behind
}

TEST_F(Macros, AListThatVanishedIsNotForgotten) {
    WriteConfig({{"a", "g0"}, {"b", "g1"}});
    RemoveFile(store.ListPath());
    // The two loaded entries are kept even though the file was deleted; neither name is numbered,
    // so the new macro is macro_1.
    EXPECT_EQ(store.AddMacro(), "macro_1");
    EXPECT_EQ(Config()["MacroInfo"].size(), 3u);

    MacroStore none;
    // Without a data folder, loading returns 0 and adding is refused.
    EXPECT_EQ(none.LoadMacroList(), 0);  // no data folder
    EXPECT_EQ(none.AddMacro(), "");
}
