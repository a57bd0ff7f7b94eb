// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/keys/MacroRepair.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/ProfileList.h"
#include "core/profiles/Profiledata.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {
// Keys on macros 0, 1 and 2 (two repeat kinds), a plain key, and a key whose default is a macro.
std::vector<KeyListEntry> Keys() {
    // The middle byte of a 0x70 or 0x71 code is the macro index, so these keys use macros 0, 1 and
    // 2.
    return {KeyListEntry::Make(0, 0x700000, 0x200029), KeyListEntry::Make(1, 0x710105, 0x20003A),
            KeyListEntry::Make(2, 0x700201, 0x20003B), KeyListEntry::Make(3, 0x200004, 0x20003C),
            KeyListEntry::Make(4, 0x200005, 0x700300)};
}
std::vector<uint32_t> Codes(const std::vector<KeyListEntry>& keys) {
    std::vector<uint32_t> out;
    for (const auto& k : keys)
        out.push_back(k.Code());
    return out;
}
// After deleting macro 1: key 1 (0x710105) falls back to its default 0x20003A, key 2 moves from
// macro 2 to macro 1 (0x700201 to 0x700101), and macro 0 and the plain keys stay.
const std::vector<uint32_t> kRepaired = {0x700000, 0x20003A, 0x700101, 0x200004, 0x200005};
}  // namespace

TEST(MacroRepair, DeletedMacroResetsItsKeysAndLaterOnesMoveUp) {
    auto keys = Keys();
    EXPECT_TRUE(UsesMacro(keys, 1));
    EXPECT_FALSE(UsesMacro(keys, 3));  // a default is no use
    // True because at least one code changed; macro 7 is used by no key, so that repair reports
    // false.
    EXPECT_TRUE(RepairMacroIndexes(keys, 1));
    EXPECT_EQ(Codes(keys), kRepaired);
    EXPECT_EQ(keys[4].DefaultCode(), 0x700300u);  // defaults are never touched
    EXPECT_FALSE(RepairMacroIndexes(keys, 7));
}

// One device key list is written as the default file; InitProfiles and two AddProfile calls make
// three profiles, and profile 1 is loaded as the device's current one.
TEST(MacroRepair, EveryProfileOfTheDeviceIsRepaired) {
    test::TempDir dir;
    Json::Value defaults;
    for (const auto& k : Keys()) {
        Json::Value e;
        e["Assignment"] = Json::Int64{k.Code()};
        e["DefaultAssignment"] = Json::Int64{k.DefaultCode()};
        defaults["Device"][0]["KeyList"].append(e);
    }
    ASSERT_TRUE(JsonFile::Write(dir.Path() + "default.Json", defaults));
    ProfileList profiles;
    profiles.SetPaths(dir.Path() + "kb/", dir.Path() + "default.Json");
    ASSERT_EQ(profiles.InitProfiles(), 1);
    ASSERT_EQ(profiles.AddProfile(), 1);
    ASSERT_EQ(profiles.AddProfile(), 1);
    ASSERT_EQ(profiles.SelectProfile(1), 1);

    CKeyboardProfiledata profile;
    profile.SetDefaultPath(dir.Path() + "default.Json");
    profile.SetDocumentPath(dir.Path() + "kb/" + profiles.GetCurrentUuid() + ".Json");
    profile.LoadDocument(profile.GetDocumentPath());
    std::vector<KeyListEntry> deviceKeys = profile.GetKeyList();

    // The result is 3, one for each profile; the in-memory device keys are repaired as well.
    EXPECT_EQ(RepairProfilesAfterMacroDeletion(profile, profiles, deviceKeys, 1), 3);
    EXPECT_EQ(Codes(deviceKeys), kRepaired);
    // Each profile is reloaded from its own file, so the repair must have been saved, not only
    // applied in memory.
    for (int i = 0; i < 3; ++i) {
        CBasicProfiledata check;
        check.LoadDocument(profiles.GetProfilePath(i));
        EXPECT_EQ(Codes(check.GetKeyList()), kRepaired) << i;
    }
}
