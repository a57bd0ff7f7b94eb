// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/UpdateCheck.h"
#include "test_support/TempDir.h"

using namespace tavro;

// LastUpdateCheck(path, today) returns the string under updatelasttime.value when there is one.
// Otherwise it returns `today` and stores it, keeping other members. A member that is missing,
// holds markup or is not a string is replaced quietly. A top-level value that is not an object, or
// text that is not JSON, is first kept as ".bad".
TEST(UpdateCheck, StoredDateIsKeptAndTodayTakesTheRestOnce) {
    struct Case {
        const char* file;  // nullptr: no file
        const char* shown;
        const char* aside;  // what is kept aside, nullptr: nothing
    };
    const Case cases[] = {
        {nullptr, "2026-3-7", nullptr},
        {R"({"updatelasttime": {"value": "2025-11-30"}, "other": 1})", "2025-11-30", nullptr},
        {R"({"updatelasttime": {}})", "2026-3-7", nullptr},
        {R"({"updatelasttime": {"value": "<b>2025</b>"}})", "2026-3-7", nullptr},
        {R"({"updatelasttime": {"value": 20251130}})", "2026-3-7", nullptr},
        {"[1, 2]", "2026-3-7", "[1, 2]"},
        {"{ not json", "2026-3-7", "{ not json"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir.Path() + "user/updatetime.config";
        if (c.file) {
            ASSERT_TRUE(WriteFileAtomic(path, c.file));
        }
        // The first call offers "2026-3-7" as today; the value shown is either the stored date or
        // that one.
        EXPECT_EQ(LastUpdateCheck(path, "2026-3-7"), c.shown) << (c.file ? c.file : "no file");
        // What is shown is what the file says from now on; other members stay.
        const Json::Value stored = JsonFile::ReadJsonFile(path);
        EXPECT_EQ(JsonString(JsonMember(stored, "updatelasttime"), "value"), c.shown);
        // A later call with another day still gets the first answer, so today was written only
        // once.
        EXPECT_EQ(LastUpdateCheck(path, "2030-1-1"), c.shown);
        // Only the case with a sibling member checks that the rewrite left it in place.
        if (c.file && std::string(c.file).find("other") != std::string::npos) {
            EXPECT_EQ(JsonInt(stored, "other"), 1);
        }
        std::string aside;
        // ReadFileBytes reports whether ".bad" exists, and that must match whether the case
        // expects something kept aside.
        EXPECT_EQ(ReadFileBytes(path + ".bad", aside), c.aside != nullptr);
        if (c.aside) {
            EXPECT_EQ(aside, c.aside);
        }
    }
}
