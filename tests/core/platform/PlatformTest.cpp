// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/platform/Diagnostics.h"
#include "core/platform/Event.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/platform/IniFile.h"
#include "core/platform/Text.h"
#include "core/platform/Time.h"
#include "test_support/TempDir.h"

using namespace tavro;

// Each of ten rounds waits for one tick with an unset stop event and checks the new count;
// WaitForNextTick returns false when a tick, not the stop event, ended the wait.
TEST(TickCount, AdvancesInSixtyFourthsOfASecond) {
    Event never(true, false);
    uint32_t last = TickCount();
    for (int i = 0; i < 10; ++i) {
        ASSERT_FALSE(WaitForNextTick(never));
        const uint32_t now = TickCount();
        // Every value is a whole number of 1/64 s in milliseconds (15 or 16 ms apart), so a
        // thread waiting for the next tick never sees a 1 ms step. A descheduled thread may
        // miss ticks, so only the lower bound of a step is checked.
        const uint64_t k = (static_cast<uint64_t>(now) * 64 + 999) / 1000;
        // Worked example: now=1015 gives k=(64960+999)/1000=65 and 65*1000/64=1015, so it passes;
        // now=1016 gives k=66 and 1031, so it fails.
        EXPECT_EQ(k * 1000 / 64, now) << now;
        // Unsigned 32-bit subtraction keeps the step correct even if the count wraps between two
        // reads.
        EXPECT_GE(now - last, 15u);
        last = now;
    }
    // 1/64 s is 15.625 ms, so the wait left before the next tick lies between 1 and 16 ms.
    EXPECT_GE(MsUntilNextTick(), 1);
    EXPECT_LE(MsUntilNextTick(), 16);
}

TEST(TickCount, WaitForNextTickReturnsAtOnceWhenStopped) {
    // The second argument true creates stop already set, so the wait ends at once and returns
    // true.
    Event stop(true, true);
    EXPECT_TRUE(WaitForNextTick(stop));
}

TEST(TimestampId, HasTheLocalTimeFormatAndNeverRepeats) {
    std::set<std::string> ids;
    // Fifty calls made in quick succession must all differ, though several fall in the same
    // millisecond.
    for (int i = 0; i < 50; ++i)
        ids.insert(MakeTimestampId());
    EXPECT_EQ(ids.size(), 50u);
    const std::string id = *ids.begin();
    int y, mo, d, h, mi, s, ms;
    // The identifier is seven numbers joined by underscores: year, month, day, hour, minute,
    // second and millisecond.
    ASSERT_EQ(std::sscanf(id.c_str(), "%d_%d_%d_%d_%d_%d_%d", &y, &mo, &d, &h, &mi, &s, &ms), 7);
    EXPECT_GE(y, 2024);
    // Matching the 23-character sample length shows every field has a fixed, zero-padded width.
    EXPECT_EQ(id.size(), std::string("2026_12_12_12_44_56_123").size());
}

TEST(TimestampId, SkipsIdentifiersReportedTaken) {
    std::set<std::string> taken;
    for (int i = 0; i < 3; ++i)
        taken.insert(MakeTimestampId());
    std::vector<std::string> asked;
    // The callback is asked whether each candidate is taken; answering true for the first three
    // makes MakeTimestampId try again until the fourth is free.
    std::string id = MakeTimestampId([&](const std::string& candidate) {
        asked.push_back(candidate);
        return asked.size() < 4;  // the first three candidates already exist as files
    });
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(id, asked.back());
    // The four candidates all differ, so a retry never offers the same identifier twice.
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 4u);
    EXPECT_EQ(taken.count(id), 0u);
}

TEST(Text, ConversionsRoundTripAndRepairInvalidInput) {
    const std::string mixed = "Profile 配置 ไทย \xF0\x9F\x8E\xAE";
    // The string has 16 wide characters: 8 for the word and space, 2, a space, 3, a space and one
    // element for the closing four-byte sequence; index 8 is the first CJK character.
    std::wstring wide = Utf8ToWide(mixed);
    EXPECT_EQ(wide.size(), 16u);
    EXPECT_EQ(wide[8], L'配');
    EXPECT_EQ(WideToUtf8(wide), mixed);

    std::wstring bad = Utf8ToWide(
        "a\xFF"
        "b\xE4\xB8");  // stray byte, truncated sequence
    ASSERT_GE(bad.size(), 3u);
    EXPECT_EQ(bad[0], L'a');
    // The stray byte becomes one U+FFFD in its place and conversion goes on with 'b'; the count
    // for the truncated tail is left open by the size check.
    EXPECT_EQ(bad[1], L'\uFFFD');
    EXPECT_EQ(bad[2], L'b');
    EXPECT_EQ(Utf8ToWide(""), L"");
}

TEST(Text, BlankTitleAndCaseRules) {
    struct Case {
        const char* path;
        const char* title;
    } cases[] = {
        {"/home/u/My keys.mac", "My keys"},
        {"profile.v2.json", "profile.v2"},
        {"noext", "noext"},
        {"/dir.d/noext", "noext"},
        {".hidden", ".hidden"},
        {"dir/", ""},
    };
    // FileTitle keeps the last path part and drops only its last extension; a dot in a folder name
    // or a leading dot is not an extension, and a trailing slash gives an empty title.
    for (const auto& c : cases)
        EXPECT_EQ(FileTitle(c.path), c.title) << c.path;

    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(" \t\r\n"));
    EXPECT_FALSE(IsBlank(" x "));
    // TrimText strips spaces and line breaks from both ends but keeps the inner space.
    EXPECT_EQ(TrimText("  a b \n"), "a b");

    EXPECT_TRUE(EqualsIgnoreCase("Profile1", "PROFILE1"));
    // Case folding covers non-ASCII letters, not only A to Z.
    EXPECT_TRUE(EqualsIgnoreCase("Égal", "égal"));
    EXPECT_FALSE(EqualsIgnoreCase("Profile1", "Profile12"));
}

TEST(Files, PlainNamesOnly) {
    for (const char* good : {"2026_12_12_10_00_00_000", "macro 1", "a..b"})
        EXPECT_TRUE(IsPlainFileName(good)) << good;
    // Refused: the empty name, the . and .. entries, and any name with a slash, a backslash or a
    // newline; a plain name may still contain dots and spaces.
    for (const char* bad : {"", ".", "..", "../x", "/etc/passwd", "a/b", "a\\b", "x\ny"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

TEST(Files, AtomicWriteReplacesOrLeavesTheOldFileWhole) {
    test::TempDir dir;
    // The sub folder does not exist yet; the first write has to create it.
    const std::string path = dir.Path() + "sub/doc.json";
    ASSERT_TRUE(WriteFileAtomic(path, "old"));
    std::string text;
    ASSERT_TRUE(ReadFileBytes(path, text));
    EXPECT_EQ(text, "old");

    // A crash after the temporary file was written but before the rename.
    SetAtomicWriteHookForTesting([](const std::string&) { return false; });
    // The hook returning false stops the write before the rename, so the call fails and the old
    // content is still read back whole.
    EXPECT_FALSE(WriteFileAtomic(path, "new and longer"));
    // An empty function clears the hook so the following writes go through again.
    SetAtomicWriteHookForTesting({});
    ASSERT_TRUE(ReadFileBytes(path, text));
    EXPECT_EQ(text, "old");

    ASSERT_TRUE(WriteFileAtomic(path, "new"));
    ASSERT_TRUE(ReadFileBytes(path, text));
    EXPECT_EQ(text, "new");
    // A parent that is a file cannot hold the document: reported, nothing written.
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "plain", "x"));
    EXPECT_FALSE(WriteFileAtomic(dir.Path() + "plain/doc.json", "y"));
}

TEST(Files, OnlyRegularFilesAreReadAndEveryFailureIsReported) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.Path() + "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir.Path() + "folder").c_str(), 0700), 0);
    // The embedded NUL checks that reads are byte exact and not cut at a terminator.
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "file", std::string("a\0b", 3)));
    struct Case {
        std::string path;
        bool read;
        const char* error;
    } cases[] = {
        {dir.Path() + "file", true, ""},
        {dir.Path() + "folder", false, "is a folder"},
        {dir.Path() + "fifo", false, "not a regular file"},  // must not wait for a writer
        {"/dev/null", false, "not a regular file"},
        {dir.Path() + "missing", false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        // text starts as old so each case can check that a failed read leaves the output
        // untouched.
        std::string text = "old", error;
        EXPECT_EQ(ReadFileBytes(c.path, text, &error), c.read) << c.path;
        // The error is empty on success, a fixed phrase for a folder or a non-regular file, and
        // the system's message for a missing file.
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(text, c.read ? std::string("a\0b", 3) : "old") << c.path;
    }
}

TEST(Files, AWriteRemovesTheTemporariesOfDeadProcesses) {
    test::TempDir dir;
    // The child exits at once and is reaped, leaving a pid that names no running process.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    // Temporary names have the form target.tmp followed by a pid, an underscore and a count; this
    // one carries the dead child's pid.
    const std::string deadTemp = "doc.json.tmp" + std::to_string(dead) + "_3";
    // The parent of the test process is alive, so a temporary with its pid must survive the sweep.
    const std::string liveTemp = "other.json.tmp" + std::to_string(::getppid()) + "_0";
    // The others do not match the temporary form: no pid, a pid with a letter in it, or another
    // suffix.
    const std::string kept[] = {liveTemp, "notes.tmp", "doc.json.tmp12x_1", "doc.json.bad"};
    for (const std::string& name : kept)
        ASSERT_TRUE(WriteFileAtomic(dir.Path() + name, "x"));
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + deadTemp, "x"));
    ASSERT_TRUE(FileExists(dir.Path() + deadTemp));

    // The next write into the folder removes the dead process's temporary and leaves every kept
    // name in place.
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "doc.json", "new"));
    EXPECT_FALSE(FileExists(dir.Path() + deadTemp));
    for (const std::string& name : kept)
        EXPECT_TRUE(FileExists(dir.Path() + name)) << name;
}

TEST(Folders, APrivateFolderMustBeOursAndClosedToOthers) {
    test::TempDir dir;
    const std::string fresh = dir.Path() + "fresh";
    std::string error;
    // A new private folder gets mode 0700; masking with 07777 drops the file-type bits before the
    // compare.
    ASSERT_TRUE(MakePrivateDir(fresh, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::lstat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(MakePrivateDir(fresh, &error)) << error;  // ours already

    ASSERT_EQ(::mkdir((dir.Path() + "open").c_str(), 0700), 0);
    // The mode is widened with chmod after mkdir, since the process umask can strip group and
    // other bits from the mode passed to mkdir.
    ASSERT_EQ(::chmod((dir.Path() + "open").c_str(), 0755), 0);
    // A symlink to a good private folder is still refused, so the check does not follow links.
    ASSERT_EQ(::symlink(fresh.c_str(), (dir.Path() + "link").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "file", "x"));
    struct Case {
        const char* name;
        const char* error;
    } cases[] = {
        {"open", "is open to other users"},
        {"link", "is not a folder"},
        {"file", "is not a folder"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(MakePrivateDir(dir.Path() + c.name, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    if (::geteuid() == 0) {  // only root can give a folder to another user
        const std::string taken = dir.Path() + "taken";
        ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
        // Changing the owner, with the mode left at 0700, makes the owner check the one that
        // fails.
        ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(MakePrivateDir(taken, &error));
        EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
    }
}

TEST(Folders, FollowXdgVariablesAndTheProductName) {
    test::TempDir dir;
    test::ScopedEnv data("XDG_DATA_HOME", dir.Path() + "data");
    test::ScopedEnv config("XDG_CONFIG_HOME", dir.Path() + "config");
    // Each base folder gets the program's folder name appended, ending in a slash.
    EXPECT_EQ(UserDataDir(), dir.Path() + "data/TAVRO QLX40 Driver/");
    EXPECT_EQ(ConfigDir(), dir.Path() + "config/TAVRO QLX40 Driver/");
    {
        test::ScopedEnv relative("XDG_DATA_HOME", "relative/path");  // invalid: ignored
        test::ScopedEnv home("HOME", dir.Path() + "home");
        // A relative XDG_DATA_HOME is ignored, and the fallback under HOME, .local/share, is used.
        EXPECT_EQ(UserDataDir(), dir.Path() + "home/.local/share/TAVRO QLX40 Driver/");
    }
    // JoinPath leaves one slash between the parts whether both bring one or neither does.
    EXPECT_EQ(JoinPath("a/", "/b"), "a/b");
    EXPECT_EQ(JoinPath("a", "b"), "a/b");

    // The override moves both resource folders; an empty string removes it again.
    SetResourceDirOverride(dir.Path() + "res");
    EXPECT_EQ(DefaultDataDir(), dir.Path() + "res/DefaultData/");
    EXPECT_EQ(SkinDir(), dir.Path() + "res/skin/");
    SetResourceDirOverride("");
    EXPECT_EQ(ResourceDir(), ProgramDir());  // the build copies resources beside the programs
}

TEST(IniFile, ParsesEditsAndWritesBack) {
    test::TempDir dir;
    IniFile ini(dir.Path() + "main.ini");
    ini.Parse(
        "\xEF\xBB\xBF; comment\n[SKINIMAGE]\r\nFLAGS = 1\nIMAGE=bg/a "
        "b.png\n\nstray\n[other]\nn=0x1F\nbad=12x\n");
    // Section and key lookups ignore case, spaces around the equals sign are trimmed, CRLF line
    // ends are accepted, and a line with no equals sign is skipped.
    EXPECT_EQ(ini.GetString("skinimage", "flags"), "1");
    EXPECT_EQ(ini.GetString("SKINIMAGE", "IMAGE"), "bg/a b.png");
    // GetInt reads a 0x prefix as hex, so 0x1F gives 31; 12x is not a whole number and yields the
    // default, as does a missing section.
    EXPECT_EQ(ini.GetInt("other", "n", -1), 31);
    EXPECT_EQ(ini.GetInt("other", "bad", -1), -1);
    EXPECT_EQ(ini.GetInt("missing", "n", 7), 7);
    ini.Set("SKINIMAGE", "FLAGS", "0");
    ini.SetInt("new", "x", 5);
    EXPECT_TRUE(ini.Remove("other", "bad"));
    ASSERT_TRUE(ini.Save());

    IniFile back(ini.Path());
    ASSERT_TRUE(back.Load());
    // Saving keeps the sections in file order with new ones last, writes key=value with a blank
    // line between sections, and leaves out the comment and the stray line.
    EXPECT_EQ(back.Text(),
              "[SKINIMAGE]\nFLAGS=0\nIMAGE=bg/a b.png\n\n[other]\nn=0x1F\n\n[new]\nx=5\n");
}

TEST(IniFile, LanguageSettingRoundTrips) {
    test::TempDir dir;
    test::ScopedEnv config("XDG_CONFIG_HOME", dir.Path());
    // With nothing stored yet the setting is an empty optional.
    EXPECT_FALSE(ReadLanguageSetting().has_value());
    ASSERT_TRUE(WriteLanguageSetting(2));
    EXPECT_EQ(ReadLanguageSetting(), 2u);
    EXPECT_TRUE(FileExists(dir.Path() + "TAVRO QLX40 Driver/settings.ini"));

    // A folder where the settings should be: no setting, and none stored.
    test::TempDir other;
    test::ScopedEnv elsewhere("XDG_CONFIG_HOME", other.Path());
    // MakeDirs creates a folder at the settings file's own path, so the settings file can be
    // neither read nor written.
    ASSERT_TRUE(MakeDirs(SettingsPath()));
    EXPECT_FALSE(ReadLanguageSetting().has_value());
    EXPECT_FALSE(WriteLanguageSetting(2));
}

TEST(Diagnostics, SilentByDefaultAndWritesToAFileWhenAsked) {
    test::TempDir dir;
    const std::string log = dir.Path() + "debug.log";
    {
        // nullptr unsets the variable for this scope.
        test::ScopedEnv off("TAVRO_DEBUG", nullptr);
        // The variable is read only on ReloadDebugSettings, so each change of it is followed by a
        // reload.
        ReloadDebugSettings();
        EXPECT_FALSE(DebugEnabled());
        DebugLog("nothing");
    }
    {
        test::ScopedEnv on("TAVRO_DEBUG", log);
        ReloadDebugSettings();
        EXPECT_TRUE(DebugEnabled());
        DebugLogf("value %d", 42);
        DebugLog("命令");
    }
    // Reloading after the last scope closes; each logged line ends in a newline, and UTF-8 text is
    // written unchanged.
    ReloadDebugSettings();
    std::string text;
    ASSERT_TRUE(ReadFileBytes(log, text));
    EXPECT_EQ(text, "value 42\n命令\n");
}
