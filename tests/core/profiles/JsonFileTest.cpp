// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "test_support/TempDir.h"

using namespace tavro;

// Round-trips a document that mixes the awkward value kinds: non-ASCII text, a null array element,
// a nested assignment code, a bool and a 64-bit integer above the 32-bit range (1 << 40). Equality
// after reading back shows that none of them is lost or retyped on disk.
TEST(JsonFile, WrittenDocumentsReadBackEqual) {
    test::TempDir dir;
    Json::Value doc;
    doc["profilename"] = "Profil ä 配置";
    doc["Device"][0]["KeyList"][0] = Json::Value();  // a null element, written out
    doc["Device"][0]["KeyList"][1]["Assignment"] = 0xA01B00;
    doc["Device"][0]["Flag"] = true;
    doc["Device"][0]["Big"] = Json::Int64(1) << 40;
    const std::string path = dir.Path() + "doc.Json";
    EXPECT_EQ(JsonFile::WriteJsonFile(path, doc), 0);
    EXPECT_EQ(JsonFile::ReadJsonFile(path), doc);

    const std::string text = JsonFile::ReadJsonText(path);
    EXPECT_NE(text.find("\n   \"Device\" : "), std::string::npos) << text;  // three spaces
    EXPECT_NE(text.find("配置"), std::string::npos);                        // UTF-8, not \u
    // "Device" sorts before "profilename" although it was set after it, so only sorting by name
    // puts it first.
    EXPECT_LT(text.find("\"Device\""), text.find("\"profilename\""));       // sorted members
    EXPECT_EQ(text.back(), '\n');
}

TEST(JsonFile, HandWrittenDocumentsWithCommentsAndAnyOrder) {
    test::TempDir dir;
    const std::string path = dir.Path() + "hand.json";
    ASSERT_TRUE(WriteFileAtomic(path,
                                "// written by hand\n{ \"z\" : 1, /* inline */ \"a\" : [ 2, 3 ],\n"
                                "  \"m\" : { \"k\" : \"v\" } }\n"));
    Json::Value root;
    // Read returns a status and fills root, unlike ReadJsonFile, which returns only the value.
    ASSERT_EQ(JsonFile::Read(path, root), JsonReadStatus::Ok);
    EXPECT_EQ(JsonInt(root, "z"), 1);
    // JsonAt and JsonMember chain lookups, so the second element of "a" (index 1) gives 3.
    EXPECT_EQ(JsonInt(JsonAt(JsonMember(root, "a"), 1)), 3);
    EXPECT_EQ(JsonString(JsonMember(root, "m"), "k"), "v");
}

// Each case gives the status Read must report. Missing covers no file and files holding nothing or
// only whitespace. Anything present but unusable is Invalid.
TEST(JsonFile, MissingEmptyAndBrokenFilesReadAsNull) {
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        JsonReadStatus status;
    } cases[] = {
        {"missing", nullptr, JsonReadStatus::Missing},
        {"empty", "", JsonReadStatus::Missing},
        {"blank", " \n\t", JsonReadStatus::Missing},
        {"truncated", "{ \"Device\" : [ { \"KeyList\" : [", JsonReadStatus::Invalid},
        {"not json", "profile=1", JsonReadStatus::Invalid},
        {"nested past the reader's limit", nullptr, JsonReadStatus::Invalid},
        {"a folder", nullptr, JsonReadStatus::Invalid},
        {"a fifo", nullptr, JsonReadStatus::Invalid},
    };
    // 1001 nested arrays go one level past a limit of 1000, so parsing fails on depth and not on
    // syntax.
    const std::string deep = std::string(1001, '[') + std::string(1001, ']');
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + cases[5].name, deep));
    ASSERT_EQ(::mkdir((dir.Path() + cases[6].name).c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir.Path() + cases[7].name).c_str(), 0600), 0);
    Json::Value parsed;
    // Parse on its own rejects the same text, so the limit holds for strings as well as for files.
    EXPECT_FALSE(JsonFile::Parse(deep, parsed));
    for (const Case& c : cases) {
        const std::string path = dir.Path() + c.name;
        if (c.text) {
            ASSERT_TRUE(WriteFileAtomic(path, c.text));
        }
        // root starts as 7 and not null, so the next check proves that Read overwrites it with
        // null on every failure.
        Json::Value root(7);
        EXPECT_EQ(JsonFile::Read(path, root), c.status) << c.name;
        EXPECT_TRUE(root.isNull()) << c.name;
        // ReadJsonFile gives null in every one of these cases, so a caller that ignores the status
        // still sees no partial data.
        EXPECT_TRUE(JsonFile::ReadJsonFile(path).isNull()) << c.name;
    }
}

// A hook that refuses the atomic step stands in for a crash before the temporary file replaces the
// target. The earlier contents must survive it.
TEST(JsonFile, CrashBeforeRenameLeavesTheOldFile) {
    test::TempDir dir;
    const std::string path = dir.Path() + "ProfileList.ini";
    Json::Value oldDoc;
    oldDoc["profileselect"] = 1;
    ASSERT_TRUE(JsonFile::Write(path, oldDoc));

    Json::Value newDoc;
    newDoc["profileselect"] = 2;
    newDoc["profilelist"][0]["profilename"] = "x";
    SetAtomicWriteHookForTesting([](const std::string&) { return false; });
    // WriteJsonFile hides the failure and still returns 0, so only Write's bool tells a caller
    // that nothing was stored.
    EXPECT_EQ(JsonFile::WriteJsonFile(path, newDoc), 0);  // callers still see 0
    EXPECT_FALSE(JsonFile::Write(path, newDoc));
    // The hook is cleared before the read-back, so the check reads the real file contents.
    SetAtomicWriteHookForTesting({});
    EXPECT_EQ(JsonFile::ReadJsonFile(path), oldDoc);

    // A folder that cannot hold the file: nothing written, still 0.
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "plain", "x"));
    // "plain" is a regular file, so a path below it cannot be created. The write stores nothing
    // and WriteJsonFile still returns 0.
    EXPECT_EQ(JsonFile::WriteJsonFile(dir.Path() + "plain/doc.json", newDoc), 0);
    EXPECT_FALSE(FileExists(dir.Path() + "plain/doc.json"));
}

TEST(JsonFile, AccessorsTolerateWrongTypes) {
    Json::Value doc;
    ASSERT_TRUE(JsonFile::Parse(R"({"s":"12","b":true,"r":2.9,"n":null,"a":[1],"o":{"x":-3},
                                    "big":18446744073709551615})",
                                doc));
    EXPECT_EQ(JsonInt(doc, "s"), 0);  // text is not a number
    EXPECT_EQ(JsonInt(doc, "b"), 1);
    EXPECT_EQ(JsonInt(doc, "r"), 2);
    EXPECT_EQ(JsonInt(doc, "missing"), 0);
    EXPECT_EQ(JsonInt(JsonMember(doc, "o"), "x"), -3);
    // 18446744073709551615 does not fit in 32 bits. Whatever JsonInt returns for it, its low 32
    // bits are all ones.
    EXPECT_EQ(static_cast<uint32_t>(JsonInt(doc, "big")), 0xFFFFFFFFu);
    EXPECT_TRUE(JsonBool(doc, "r"));
    EXPECT_FALSE(JsonBool(doc, "s"));
    EXPECT_EQ(JsonString(doc, "b"), "");
    // Indexing a value of another kind gives null instead of throwing.
    EXPECT_TRUE(JsonMember(JsonMember(doc, "a"), "x").isNull());
    EXPECT_TRUE(JsonAt(JsonMember(doc, "o"), 0).isNull());
    // "a" holds one element, so index 1 is past its end and gives null. Index -1 is rejected in
    // the same way.
    EXPECT_TRUE(JsonAt(JsonMember(doc, "a"), 1).isNull());
    EXPECT_TRUE(JsonAt(JsonMember(doc, "a"), -1).isNull());

    Json::Value scalar = 5;
    // ObjectMember on a scalar turns it into an object that holds "k", and ArrayElement then makes
    // it an array of three whose last element is set.
    ObjectMember(scalar, "k") = 1;
    EXPECT_EQ(JsonInt(scalar, "k"), 1);
    ArrayElement(scalar, 2) = 4;
    EXPECT_EQ(scalar.size(), 3u);
}
