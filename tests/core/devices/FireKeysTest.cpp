// SPDX-License-Identifier: GPL-2.0-or-later
// The fire-key files: defaults, bullets, reset, import and export.

#include <gtest/gtest.h>

#include "core/devices/FireKeys.h"
#include "core/macros/MacroEvent.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/profiles/JsonFile.h"
#include "test_support/TempDir.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// The fixture's user folder holds the gun files, and the other folder takes exports; default
// copies come from DefaultDataDir().
class FireKeys : public ::testing::Test {
  protected:
    // Reads the gun's file as JSON and returns its event list, so tests can check single events.
    std::vector<MacroEvent> Events(int gun) {
        return EventsOf(JsonFile::ReadJsonFile(files.GunPath(gun)));
    }
    std::string Text(const std::string& path) {
        std::string text;
        ReadFileBytes(path, text);
        return text;
    }

    TempDir user, other;
    FireKeyFiles files{user.Path(), DefaultDataDir()};
};

}  // namespace

// EnsureGuns returns how many gun files it restored from the defaults, and a second call returns 0
// once every file reads.
TEST_F(FireKeys, EveryGunGetsItsDefaultWhenItsFileCannotBeRead) {
    ASSERT_TRUE(WriteFileAtomic(files.GunPath(1), "{\"Events\": []}"));
    ASSERT_TRUE(WriteFileAtomic(files.GunPath(2), "not json"));
    EXPECT_EQ(files.EnsureGuns(), 3);  // 0 and 3 are missing, 2 is damaged
    EXPECT_EQ(files.BulletCount(0), FireKeyFiles::kBullets);
    EXPECT_EQ(files.BulletCount(1), 0) << "a readable file is the user's";
    EXPECT_EQ(Text(files.GunPath(2)), Text(files.DefaultGunPath(2)));
    EXPECT_EQ(Text(files.GunPath(2) + ".bad"), "not json");  // the user's, kept
    EXPECT_EQ(files.EnsureGuns(), 0);

    // A bullet written into a damaged file keeps the file aside too.
    ASSERT_TRUE(WriteFileAtomic(files.GunPath(1), "[\"hand edited\"]"));
    // Writing into an unparsable file sets the old text aside and starts from an empty list, so
    // after bullet 0 the count is 1.
    ASSERT_EQ(files.WriteBullet(1, 0, Bullet{}), 1);
    EXPECT_EQ(Text(files.GunPath(1) + ".bad"), "[\"hand edited\"]");
    EXPECT_EQ(files.BulletCount(1), 1);
}

// Each bullet takes six events. Gun 3 therefore holds 180 events for 30 bullets, and bullet 29
// starts at event 174 (29 x 6).
TEST_F(FireKeys, BulletsAreSixEventsOfTheGunsFile) {
    files.EnsureGuns();
    // Two of the bullet's fields show up in the events checked below: 12 as the x event's button
    // and 75 as the y event's delay.
    const Bullet b{true, 12, false, 200, 75};
    ASSERT_EQ(files.WriteBullet(3, 29, b), 1);
    Bullet read;
    ASSERT_TRUE(files.ReadBullet(3, 29, read));
    EXPECT_EQ(read, b);
    const std::vector<MacroEvent> e = Events(3);
    ASSERT_EQ(e.size(), 180u);
    const MacroEvent& click = e[174];
    EXPECT_TRUE(click.IsDown());
    EXPECT_EQ(click.Type, 1);
    EXPECT_EQ(click.DelayMs(), 10);
    EXPECT_EQ(e[176].Action, "down");  // x: left
    EXPECT_EQ(e[176].Button, 12);
    EXPECT_EQ(e[176].DelayMs(), 5);
    EXPECT_EQ(e[177].Action, "up");  // y: down
    EXPECT_EQ(e[177].Type, 5);
    EXPECT_EQ(e[177].DelayMs(), 75);
    EXPECT_EQ(e[179].Button, 0);

    // A short file gets still bullets up to the one written.
    ASSERT_TRUE(WriteFileAtomic(files.GunPath(0), "{\"Events\": []}"));
    ASSERT_EQ(files.WriteBullet(0, 2, b), 1);
    EXPECT_EQ(files.BulletCount(0), 3);
    ASSERT_TRUE(files.ReadBullet(0, 1, read));
    EXPECT_EQ(read, Bullet{});
    EXPECT_FALSE(files.ReadBullet(0, 3, read));

    // Distances a hand-edited file holds outside 0-255 read as no move.
    Json::Value doc = JsonFile::ReadJsonFile(files.GunPath(0));
    // Events 2 and 3 are bullet 0's x and y events, the same offsets within six as events 176 and
    // 177 of bullet 29.
    doc["Events"][2]["Button"] = -300;
    doc["Events"][3]["Button"] = 99999;
    ASSERT_TRUE(JsonFile::Write(files.GunPath(0), doc));
    ASSERT_TRUE(files.ReadBullet(0, 0, read));
    EXPECT_EQ(read.x, 0);
    EXPECT_EQ(read.y, 0);

    // Each row breaks one limit: gun 4 (guns run 0-3), bullets 30 and -1 (bullets run 0-29), a
    // distance of 256, a negative field and 65536; every write returns 0.
    const struct {
        int gun, bullet;
        Bullet value;
    } refused[] = {{4, 0, b},
                   {0, 30, b},
                   {0, -1, b},
                   {0, 0, {false, 256, false, 0, 0}},
                   {0, 0, {false, 0, false, -1, 0}},
                   {0, 0, {false, 0, false, 0, 65536}}};
    for (const auto& r : refused)
        EXPECT_EQ(files.WriteBullet(r.gun, r.bullet, r.value), 0) << r.gun << " " << r.bullet;
}

// ResetGun copies the default file back byte for byte, and ExportGun and ImportGun also copy whole
// files, so the texts compare equal.
TEST_F(FireKeys, ResetImportAndExportCopyWholeFiles) {
    files.EnsureGuns();
    ASSERT_EQ(files.WriteBullet(1, 0, {true, 1, true, 1, 1}), 1);
    ASSERT_EQ(files.ResetGun(1), 1);
    EXPECT_EQ(Text(files.GunPath(1)), Text(files.DefaultGunPath(1)));

    // The export target lies in the other folder, outside the folder the gun files are kept in.
    const std::string exported = other.Path() + "gun.shoot";
    ASSERT_EQ(files.WriteBullet(2, 5, {true, 9, true, 9, 9}), 1);
    ASSERT_EQ(files.ExportGun(2, exported), 1);
    EXPECT_EQ(Text(exported), Text(files.GunPath(2)));
    ASSERT_EQ(files.ImportGun(0, exported), 1);
    EXPECT_EQ(Text(files.GunPath(0)), Text(exported));

    // Only fire-key documents are taken; the gun keeps its file otherwise.
    const std::string before = Text(files.GunPath(0));
    // Three refusals follow: valid JSON of another kind, a path that doesn't exist and an empty
    // path; ExportGun refuses an empty target as well.
    ASSERT_TRUE(WriteFileAtomic(other.Path() + "profile.json", "{\"profilename\": \"x\"}"));
    EXPECT_EQ(files.ImportGun(0, other.Path() + "profile.json"), 0);
    EXPECT_EQ(files.ImportGun(0, other.Path() + "missing.shoot"), 0);
    EXPECT_EQ(files.ImportGun(0, ""), 0);
    EXPECT_EQ(Text(files.GunPath(0)), before);
    EXPECT_EQ(files.ExportGun(0, ""), 0);
}
