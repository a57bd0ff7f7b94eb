// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl's device commands on virtual devices: what reaches the devices' memory (read back
// from the --sim-state files) and the user's files, and how refusals are reported.

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "core/keys/KeyTables.h"
#include "tools/TavroctlTestSupport.h"

using namespace tavro::test;

TEST_F(User, DevicesShowRouteLinkAndBattery) {
    // The second argument lists virtual devices as kind:route; a keyboard on both routes is listed
    // as on the cable.
    const Result r = Run({"devices"}, "keyboard:both,mouse:receiver");
    ASSERT_EQ(r.code, 0) << r.err;
    // The header and rows are matched with their exact column padding.
    EXPECT_NE(r.out.find("KIND      ROUTE     LINKED  BATTERY\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("keyboard  cable     yes     85% on battery\n"), std::string::npos);
    EXPECT_NE(r.out.find("mouse     receiver  yes     85% on battery\n"), std::string::npos);

    // --json prints an array with one object per device.
    const Result json = Run({"--json", "devices"}, "keyboard:receiver");
    ASSERT_EQ(json.code, 0) << json.err;
    const Json::Value list = ParseJson(json.out);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["route"].asString(), "receiver");
    // 85 is the level the virtual devices report, in the table and in the JSON alike.
    EXPECT_EQ(list[0]["battery"].asInt(), 85);
    EXPECT_TRUE(list[0]["linked"].asBool());
}

TEST_F(User, DownloadLeavesTheKeyboardHoldingTheProfile) {
    ASSERT_EQ(Run({"key", "set", "40", "B"}).code, 0);
    // As the macro checks below show, MacroFile's numbers give the event count and the key:
    // "first" has 4 events of key 7, "second" 2 events of key 9.
    ASSERT_EQ(Run({"macro", "import", MacroFile("first", 4, 7)}).code, 0);
    ASSERT_EQ(Run({"macro", "import", MacroFile("second", 2, 9)}).code, 0);
    // Key 22 runs "second" three times; key 30 runs "first" with no count.
    ASSERT_EQ(Run({"macro", "assign", "22", "second", "--count", "3"}).code, 0);
    ASSERT_EQ(Run({"macro", "assign", "30", "first"}).code, 0);
    const Result light =
        Run({"light", "set", "--mode", "music", "--brightness", "2", "--color", "#102030"});
    ASSERT_EQ(light.code, 0) << light.err;
    EXPECT_EQ(light.out, "lighting sent\n");

    // download sends the settings record, the macro block and the key table, in that order, one
    // line each.
    const Result r = Run({"download"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "settings sent\nmacros 1, 0 sent\nkey table sent\n");

    const std::vector<uint8_t> record = Area("params");
    // The colour #102030 arrives as its three bytes at 6..8. Byte 1 is the light mode, as the
    // profile test reads it, and here holds 0xFE.
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 9),
              (std::vector<uint8_t>{0, 0xFE, 2, 2, 1, 0, 0x10, 0x20, 0x30}));
    EXPECT_EQ(record[13], 5);  // the default profile's 5 minutes of sleep
    // Byte 22 is the polling byte, as the settings test shows, and the default profile holds 3.
    EXPECT_EQ(record[22], 3);
    // Keys point to the macros' places in the downloaded block, not in the list: "first" was
    // imported first yet is slot 1, the middle byte of key 30.
    const std::vector<uint8_t> keys = Area("keyTable");
    EXPECT_EQ(Key(keys, 22), (std::vector<uint8_t>{0x71, 0, 3}));  // "second" comes first
    EXPECT_EQ(Key(keys, 30), (std::vector<uint8_t>{0x70, 1, 0}));
    // Key 40 set to B becomes 0x20, 0, 5; 5 is the USB HID usage of B.
    EXPECT_EQ(Key(keys, 40), (std::vector<uint8_t>{0x20, 0, 5}));
    const std::vector<uint8_t> macros = Area("macros");
    // The block opens with 0xAA 0x55 and its size: 16 bytes of header, 6 per macro and 4 per
    // event, here 16 + 2 × 6 + 6 × 4 = 52, then the macro count 2.
    EXPECT_EQ((std::vector<uint8_t>(macros.begin(), macros.begin() + 6)),
              (std::vector<uint8_t>{0xAA, 0x55, 16 + 12 + 24, 0, 2, 0}));
    EXPECT_EQ(macros[20], 2);  // the first record: "second", two events of key 9
    EXPECT_EQ(macros[24 + 3], 9);

    // The profile on disk says the same.
    const Result info = Run({"--json", "info"});
    ASSERT_EQ(info.code, 0) << info.err;
    const Json::Value shown = ParseJson(info.out);
    // music, named on the command line, is stored as mode number 29.
    EXPECT_EQ(shown["profileLight"]["mode"].asInt(), 29);
    EXPECT_EQ(shown["deviceLight"]["mode"].asInt(), 29);  // 0xFE keeps the selected mode
    // Both imported macros are in use, by keys 22 and 30.
    EXPECT_EQ(shown["usedMacros"].size(), 2u);
}

TEST_F(User, MacrosTooLargeForTheKeyboardAreRefusedBeforeTheKeyTable) {
    ASSERT_EQ(Run({"devices"}).code, 0);  // the state file with the factory memory
    std::vector<uint8_t> info = Area("info");
    info[6] = 1;  // 128 bytes of macro memory
    SetArea("info", info);
    const std::vector<uint8_t> factoryKeys = Area("keyTable");
    // A single macro of 40 events of key 4, too long for the 128 bytes set above.
    ASSERT_EQ(Run({"macro", "import", MacroFile("long", 40, 4)}).code, 0);
    ASSERT_EQ(Run({"macro", "assign", "22", "0"}).code, 0);

    // download must stop at the macro check with exit code 1.
    const Result r = Run({"download"});
    EXPECT_EQ(r.code, 1);
    // 16 + 6 + 160 = 182 bytes: (182 - 128) / 4 + 1 = 14 units.
    EXPECT_NE(r.err.find("do not fit the keyboard's 128 bytes of macro memory: the block is at "
                         "least 52 bytes too long"),
              std::string::npos)
        << r.err;
    // The key table still holds the factory codes, so no key points at a macro that never arrived.
    EXPECT_EQ(Area("keyTable"), factoryKeys);
    const std::vector<uint8_t> macros = Area("macros");
    // Every byte of the macro area is still zero: no part of the refused block reached the memory.
    EXPECT_EQ(std::count(macros.begin(), macros.end(), 0), long(macros.size()));
}

TEST_F(User, ProfilesAreKeptAndASelectedProfileIsDownloaded) {
    // The default profile gets the static light, so selecting it later shows in the params record.
    ASSERT_EQ(Run({"light", "set", "--mode", "static"}).code, 0);
    Result r = Run({"profile", "add"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A new profile is named "profile" plus its number in the list.
    EXPECT_EQ(r.out, "added profile \"profile2\"\n");
    // Selecting a profile with a keyboard attached also sends its settings.
    r = Run({"profile", "select", "profile2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("selected profile \"profile2\"\nsettings sent"), std::string::npos);
    EXPECT_EQ(Area("params")[1], 1);  // the default profile's wave
    // rename, copy and export act on the selected profile, "profile2", which becomes "Games".
    r = Run({"profile", "rename", "Games"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(Run({"profile", "copy"}).code, 0);
    ASSERT_EQ(Run({"profile", "export", files.Path() + "games.json"}).code, 0);
    // Importing the export adds a fourth profile rather than replacing "Games"; the list below
    // shows it as "games(1)".
    r = Run({"profile", "import", files.Path() + "games.json"});
    ASSERT_EQ(r.code, 0) << r.err;

    r = Run({"--json", "profile", "list"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value list = ParseJson(r.out);
    std::vector<std::string> names;
    for (const Json::Value& p : list["profiles"])
        names.push_back(p["name"].asString());
    EXPECT_EQ(names, (std::vector<std::string>{"Profile1", "Games", "Games copy", "games(1)"}));
    // The selection stays on "Games", index 1, through the copy and the import.
    EXPECT_EQ(list["selected"].asInt(), 1);

    // A profile can be selected by index as well as by name.
    r = Run({"profile", "select", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Area("params")[1], 6);  // Profile1's static light
    ASSERT_EQ(Run({"profile", "delete", "Games copy"}).code, 0);
    ASSERT_EQ(Run({"profile", "delete", "games(1)"}).code, 0);
    ASSERT_EQ(Run({"profile", "delete", "Games"}).code, 0);
    // Without a name, delete takes the selected profile; with one profile left it is refused with
    // exit code 1.
    r = Run({"profile", "delete"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the last profile cannot be deleted"), std::string::npos);

    // Without a keyboard a selection only changes the files.
    r = RunTavroctl({"profile", "reset"}, nullptr, home.Path().c_str());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("no keyboard connected: nothing was sent"), std::string::npos);
}

TEST_F(User, RefusalsGiveAReasonAndAnExitCode) {
    struct Case {
        std::vector<std::string> args;
        const char* simulate;
        int code;
        const char* message;
    };
    // Exit codes in these cases: 3 when the needed device is not connected, 2 for a wrong command
    // line, a command the device does not take or a value out of range, 1 when the arguments are
    // well formed but the data or the device's state forbids the change.
    const Case cases[] = {
        {{"download"}, nullptr, 3, "no keyboard is connected"},
        {{"info"}, "mouse", 3, "no keyboard is connected"},
        {{"--device", "headset", "info"}, "keyboard", 3, "no headset is connected"},
        {{"--device", "headset", "download"},
         "headset",
         2,
         "download works on the keyboard, the mouse and the pad only"},
        {{"--device", "pad", "key", "set", "0", "A"},
         "pad",
         2,
         "key works on the keyboard and the mouse only"},
        {{"--device", "mouse", "key", "set", "11", "A"},
         "mouse",
         2,
         "a key position is a number from 0 to 10"},
        {{"--device", "keyboard", "dpi", "list"}, "keyboard", 2, "dpi works on the mouse only"},
        {{"dpi", "set", "5", "800"}, "mouse", 2, "a DPI stage is a number from 0 to 4"},
        {{"dpi", "set", "1", "800"}, "keyboard", 3, "the DPI scale comes from the mouse"},
        {{"dpi", "enable", "1", "off"}, "mouse", 1, "it is the active stage"},
        {{"dpi", "enable", "1", "maybe"}, "mouse", 2, "dpi enable takes on or off"},
        {{"polling-rate", "5"}, "mouse", 2, "a polling rate is an option from 0 to 4"},
        {{"fire-keys", "set", "0", "30", "1", "1", "1"}, "mouse", 2, "a bullet is a number"},
        {{"fire-keys", "set", "0", "0", "300", "1", "1"}, "mouse", 2, "X and Y are moves"},
        {{"fire-keys", "import", "0", "/nonexistent.shoot"}, "mouse", 1, "not a fire-key file"},
        {{"fire-keys", "download"}, "keyboard", 3, "no mouse is connected"},
        {{"--device", "toaster", "info"}, "keyboard", 2, "--device needs a kind"},
        {{"key", "set", "22"}, "keyboard", 2, "usage: key set POSITION CODE"},
        {{"key", "set", "170", "A"}, "keyboard", 2, "a key position is a number from 0 to 169"},
        {{"key", "set", "22", "0x12"}, "keyboard", 2, "\"0x12\" is no assignment code"},
        {{"macro", "assign", "22", "nosuch"}, "keyboard", 1, "no macro \"nosuch\""},
        {{"macro", "assign", "22", "0", "--repeat", "4"}, "keyboard", 2, "--repeat is a repeat"},
        {{"macro", "import", "/nonexistent.mac"}, "keyboard", 1, "not a macro file"},
        {{"light", "set"}, "keyboard", 2, "light set needs at least one option"},
        {{"light", "set", "--speed", "5"}, "keyboard", 2, "--speed is a level from 0 to 4"},
        {{"light", "set", "--mode", "disco"}, "keyboard", 2, "no light mode \"disco\""},
        {{"light", "set", "--color", "red"}, "keyboard", 2, "--color is six hex digits"},
        {{"profile"}, "keyboard", 2, "profile needs an action"},
        {{"profile", "select", "nosuch"}, "keyboard", 1, "no profile \"nosuch\""},
        {{"profile", "rename", " "}, "keyboard", 2, "a profile name cannot be blank"},
        {{"profile", "import", "/nonexistent.json"}, "keyboard", 1, "cannot be read"},
        {{"watch", "--for", "soon"}, "keyboard", 2, "--for is a number of seconds"},
        {{"settings", "set", "polling", "4"}, "keyboard", 2, "polling is a number from 0 to 3"},
        {{"settings", "set", "sleep", "1", "turbo", "1"}, "keyboard", 2, "no setting \"turbo\""},
        {{"settings", "set", "six-key"}, "keyboard", 2, "usage: settings [show]"},
        {{"--device", "mouse", "settings"}, "mouse", 2, "settings works on the keyboard only"},
    };
    for (const Case& c : cases) {
        // A case without a simulation runs with no virtual device at all, for the messages about a
        // missing keyboard.
        const Result r = c.simulate ? Run(c.args, c.simulate)
                                    : RunTavroctl(c.args, nullptr, home.Path().c_str());
        EXPECT_EQ(r.code, c.code) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(User, FoldersFifosAndDeepDocumentsAreRefusedWithAReason) {
    const std::string folder = files.Path();
    const std::string fifo = files.Path() + "fifo.json";
    const std::string deep = files.Path() + "deep.json";
    // Opening a FIFO for reading waits for a writer, so these cases only finish if the command
    // checks the file's type before reading it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Brackets nested 1001 deep: balanced, yet the commands refuse it as a document.
    ASSERT_TRUE(tavro::WriteFileAtomic(deep, std::string(1001, '[') + std::string(1001, ']')));
    struct Case {
        std::vector<std::string> args;
        const char* simulate;
        const char* message;
    } cases[] = {
        {{"profile", "import", folder}, "keyboard", "cannot be read: is a folder"},
        {{"profile", "import", fifo}, "keyboard", "cannot be read: not a regular file"},
        {{"profile", "import", deep}, "keyboard", "cannot be read: is not a JSON document"},
        {{"macro", "import", folder}, "keyboard", "not a macro file"},
        {{"macro", "import", deep}, "keyboard", "not a macro file"},
        {{"fire-keys", "import", "0", folder}, "mouse", "not a fire-key file"},
        {{"send", "Game_Start", "0", "0", "--data", folder}, nullptr, "is a folder"},
        {{"send", "Game_Start", "0", "0", "--data", fifo}, nullptr, "not a regular file"},
    };
    for (const Case& c : cases) {
        const Result r = c.simulate ? Run(c.args, c.simulate)
                                    : RunTavroctl(c.args, nullptr, home.Path().c_str());
        // Every refusal here, of any file kind and any command, ends with exit code 1.
        EXPECT_EQ(r.code, 1) << c.args[0] << " " << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(User, ADamagedProfileListIsKeptAsideAndTold) {
    // Adding a profile writes ProfileList.ini, which is then overwritten with the deep document.
    ASSERT_EQ(Run({"profile", "add"}).code, 0);
    const std::string list = KeyboardFolder() + "ProfileList.ini";
    const std::string deep = std::string(1001, '[') + std::string(1001, ']');
    ASSERT_TRUE(tavro::WriteFileAtomic(list, deep));
    const Result r = Run({"profile", "list"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The damaged list is passed over and only the default Profile1 is shown, selected.
    EXPECT_EQ(r.out, "* 0  Profile1\n");
    // The warning goes to stderr and names both the file and the name it was moved to, while the
    // command still succeeds.
    EXPECT_EQ(r.err, "tavroctl: " + list + " is damaged; it is kept as " + list + ".bad\n");
    // The damaged bytes are kept unchanged under the .bad name.
    EXPECT_EQ(Slurp(list + ".bad"), deep);
    // The damaged file is no longer at the list's path, so a second run has nothing to report.
    EXPECT_EQ(Run({"profile", "list"}).err, "");  // told once
}

TEST_F(User, AFullDiskIsReportedAndChangesNothing) {
    // Without a memory folder: the virtual keyboard's memory is not saved, and cannot fail to be.
    for (int added = 0; added < 3; ++added)  // four profiles; the last recorded as selected
        ASSERT_EQ(RunTavroctl({"profile", "add"}, "keyboard", home.Path().c_str()).code, 0);
    // The list file in the simulated driver's folder under the home directory.
    const std::string list =
        home.Path() + "TAVRO QLX40 Driver (simulated)/keyboard/ProfileList.ini";
    const std::string before = Slurp(list);
    // Every file longer than a message stops growing, as on a disk that is full.
    const auto full = [] {
        // Files may grow to 256 bytes at most. With SIGXFSZ ignored, a write past the limit fails
        // with an error instead of ending the process, so the command can report it.
        const rlimit limit{256, 256};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    };
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"profile", "add"}, "cannot write "},
        {{"profile", "copy"}, "cannot write "},
        {{"profile", "rename", "Arena"}, "cannot write " + list},
        {{"profile", "delete"}, "cannot write " + list},
        {{"profile", "select", "0"}, "cannot write " + list},
        {{"light", "set", "--brightness", "1"}, "could not be written; nothing was sent"},
    };
    for (const Case& c : cases) {
        const Result r = RunTavroctl(c.args, "keyboard", home.Path().c_str(), full);
        EXPECT_EQ(r.code, 1) << c.args[1] << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The list is byte for byte as before each failed command: nothing is left half-written.
        EXPECT_EQ(Slurp(list), before) << c.args[1];
    }
}

TEST_F(User, KeyResetAndNamedCodes) {
    Result r = Run({"key", "set", "22", "media_play"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The named code media_play is stored as the three bytes 30 cd 00, kept in the profile only
    // until download.
    EXPECT_EQ(r.out, "key 22: 30 cd 00 saved in the profile; \"tavroctl download\" sends it\n");
    // A code can also be given as three hex bytes joined by colons.
    r = Run({"key", "set", "23", "20:02:04"});
    EXPECT_NE(r.out.find("20 02 04"), std::string::npos);
    r = Run({"key", "reset", "22"});
    // reset marks the key's restored code as the default.
    EXPECT_NE(r.out.find("(default)"), std::string::npos) << r.out;
    ASSERT_EQ(Run({"download"}).code, 0);
    EXPECT_EQ(Key(Area("keyTable"), 23), (std::vector<uint8_t>{0x20, 0x02, 0x04}));
    // After the download, key 22 must hold its entry in DefaultKeyCodes again.
    const tavro::AssignmentCode d = tavro::DefaultKeyCodes[22];
    EXPECT_EQ(Key(Area("keyTable"), 22), (std::vector<uint8_t>{d.type, d.high, d.low}));
}

TEST_F(User, KeyboardSettingsReachTheRecord) {
    // Sleep levels are not stored as themselves: at byte 13, 0 becomes the two bytes 1, 0, 3
    // becomes 30, 0 and 4 becomes 0xFF, 0xFF.
    const struct {
        std::vector<std::string> set;
        size_t at;  // record bytes
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{"polling", "1"}, 22, {1}},        {{"polling", "3"}, 22, {3}},
        {{"sleep", "0"}, 13, {1, 0}},       {{"sleep", "3"}, 13, {30, 0}},
        {{"sleep", "4"}, 13, {0xFF, 0xFF}}, {{"win-lock", "1"}, 21, {1}},
        {{"w-flag", "1"}, 19, {1}},         {{"six-key", "1"}, 20, {1}},
        {{"six-key", "0"}, 20, {0}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"settings", "set"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        const Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "settings sent\n");
        const std::vector<uint8_t> record = Area("params");
        // Only the slice the setting owns is compared, from at for as many bytes as the case
        // expects.
        EXPECT_EQ(std::vector<uint8_t>(record.begin() + long(c.at),
                                       record.begin() + long(c.at + c.bytes.size())),
                  c.bytes)
            << c.set[0] << " " << c.set[1];
    }
    // The repeat settings are the profile's; several keys go at once.
    const std::vector<uint8_t> before = Area("params");
    // Two settings with their values in one command.
    Result r = Run({"settings", "set", "repeat-rate", "12", "repeat-delay", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The repeat settings live in the profile only, so the device's record does not change.
    EXPECT_EQ(Area("params"), before);
    r = Run({"--json", "settings", "show"});
    const Json::Value shown = ParseJson(r.out);
    EXPECT_EQ(shown["repeatRate"].asInt(), 12);
    // repeat-delay 2 is shown as 750 ms.
    EXPECT_EQ(shown["repeatDelayMs"].asInt(), 750);
    // Polling 3 and the w-flag are the last values the cases above sent.
    EXPECT_EQ(shown["pollingRate"].asInt(), 3);
    EXPECT_TRUE(shown["wFlag"].asBool());
    // With only a mouse connected, settings shows the profile's values.
    r = Run({"settings"}, "mouse");  // no keyboard: the profile's
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("repeat-delay  2  (750 ms)"), std::string::npos) << r.out;
    r = Run({"settings", "set", "polling", "0"}, "mouse");
    EXPECT_EQ(r.out, "settings saved in the profile (no keyboard connected: nothing was sent)\n");
}

TEST_F(User, TheMouseKeepsALeftButton) {
    auto run = [&](std::vector<std::string> args) {
        // Every call runs the key command on the mouse, with only a mouse simulated.
        args.insert(args.begin(), {"--device", "mouse", "key"});
        return Run(args, "mouse");
    };
    Result r = run({"set", "0", "A"});
    EXPECT_EQ(r.code, 2);
    // Key 0 may not lose its code while no other key holds a left-button code.
    EXPECT_NE(r.err.find("key 0 is the mouse's only left button"), std::string::npos) << r.err;
    // Another key takes the left button first; then the first one is free.
    ASSERT_EQ(run({"set", "3", "100100"}).code, 0);
    ASSERT_EQ(run({"set", "0", "A"}).code, 0);
    r = run({"reset", "3"});  // back to forward: no left button would be left
    EXPECT_EQ(r.code, 2) << r.err;
    // --force lets the reset leave the mouse without a left button.
    r = run({"reset", "3", "--force"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Key 0 gets 100100 back, the left-button code key 3 was given above.
    ASSERT_EQ(run({"set", "0", "100100"}).code, 0);
}

TEST_F(User, WatchPrintsWhatItFindsAndEnds) {
    const Result r = Run({"watch", "--count", "3"}, "keyboard:receiver");
    ASSERT_EQ(r.code, 0) << r.err;
    // --count 3 ends the watch after three reports: the connection, the profile and light mode,
    // the battery.
    EXPECT_EQ(r.out,
              "watching (Ctrl-C to stop)\nkeyboard: connected (receiver)\nkeyboard: profile 0, "
              "light mode 1\nkeyboard: battery 85% (on battery)\n");
}

TEST_F(User, MacroListIsEditedAndDeletingRepairsTheKeysOfEveryProfile) {
    // "fire" becomes macro 0 and the imported "burst" macro 1.
    ASSERT_EQ(Run({"macro", "add", "fire"}).code, 0);
    ASSERT_EQ(Run({"macro", "import", MacroFile("burst", 2, 9)}).code, 0);
    Result r = Run({"macro", "show", "burst"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1  burst\n    F down, 15 ms\n    F up, 15 ms\n");
    ASSERT_EQ(Run({"macro", "rename", "0", "single"}).code, 0);
    EXPECT_NE(Run({"macro", "rename", "single", "BURST"}).code, 0);  // names are unique
    // Names are compared without regard to case, so "Burst" clashes with "burst" too.
    EXPECT_NE(Run({"macro", "add", "Burst"}).code, 0);
    const std::string exported = files.Path() + "out.mac";
    ASSERT_EQ(Run({"macro", "export", "burst", exported}).code, 0);
    std::string out, in;
    ASSERT_TRUE(tavro::ReadFileBytes(exported, out));
    ASSERT_TRUE(tavro::ReadFileBytes(files.Path() + "burst.mac", in));
    // The exported file matches the imported one byte for byte.
    EXPECT_EQ(out, in);

    // Key 30 runs "burst" (macro 1) in the first profile and key 31 runs "single" in a second.
    ASSERT_EQ(Run({"macro", "assign", "30", "burst"}).code, 0);
    ASSERT_EQ(Run({"profile", "add"}).code, 0);
    ASSERT_EQ(Run({"profile", "select", "1"}).code, 0);
    // In the second profile key 31 runs "single" (macro 0) and key 32 runs "burst".
    ASSERT_EQ(Run({"macro", "assign", "31", "single"}).code, 0);
    ASSERT_EQ(Run({"macro", "assign", "32", "burst"}).code, 0);
    ASSERT_EQ(Run({"profile", "select", "0"}).code, 0);

    r = Run({"macro", "delete", "single"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Deleting macro 0 touches both profiles: a key on the deleted macro loses it, and a key on a
    // later macro moves down one place with it.
    EXPECT_EQ(r.out, "macro 0 deleted; keys repaired in 2 profiles\n");
    // The first profile's key follows "burst" to its new place ...
    r = Run({"--json", "macro", "list"});
    Json::Value list = ParseJson(r.out);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"].asString(), "burst");
    // Key 30 of the first profile still runs "burst", now at index 0.
    EXPECT_EQ(list[0]["keys"], ParseJson("[30]"));
    // ... and in the other profile the key on the deleted macro is its own key again.
    ASSERT_EQ(Run({"profile", "select", "1"}).code, 0);
    list = ParseJson(Run({"--json", "macro", "list"}).out);
    // Key 31 no longer appears; only key 32 is still on "burst".
    EXPECT_EQ(list[0]["keys"], ParseJson("[32]"));

    // The deleted name is gone from the list.
    EXPECT_NE(Run({"macro", "show", "single"}).code, 0);
    r = Run({"macro", "record", "burst"});
    EXPECT_EQ(r.code, 2);
    // record needs a way to end: a duration or a stop key.
    EXPECT_NE(r.err.find("--seconds N or --until KEY"), std::string::npos) << r.err;
}
