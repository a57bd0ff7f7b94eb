// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl as a user runs it: the built program, its output and its exit code.

#include "tools/TavroctlTestSupport.h"

using namespace tavro::test;

// Only "--simulate" is given, with no device list, and six interfaces are expected.
TEST(Tavroctl, InterfacesListsTheVirtualDevicesInterfaces) {
    const Result r = RunTavroctl({"--simulate", "interfaces"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_NE(
        r.out.find("KIND       ROUTE     ROLE     VID:PID    MI  COL  USAGE      ACCESS  PATH"),
        std::string::npos);
    for (const char* line : {
             "keyboard   cable     command  320f:5055  01  04   ff1c:0092  rw      vhid/",
             "keyboard   cable     events   320f:5055  01  03   000c:0001  rw      vhid/",
             "mouse      cable     command  320f:50ef  01  04   ff1c:0092  rw      vhid/",
             "mouse pad  cable     events   320f:1004  01  03   000c:0001  rw      vhid/",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Seven newlines: the header line and one line for each of the six interfaces.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7);  // header and six interfaces
}

TEST(Tavroctl, JsonOutputAndTheEnvironmentList) {
    // The second argument is the device list from the environment, and "--json" is still taken
    // after the command name.
    const Result r = RunTavroctl({"interfaces", "--json"}, "mouse:receiver,headset");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value list = ParseJson(r.out);
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["kind"].asString(), "mouse");
    EXPECT_EQ(list[0]["route"].asString(), "receiver");
    EXPECT_EQ(list[0]["kindCode"].asInt(), 6);
    EXPECT_EQ(list[0]["productId"].asString(), "221d");
    EXPECT_TRUE(list[0]["virtual"].asBool());
    EXPECT_EQ(list[2]["kind"].asString(), "headset");
    EXPECT_EQ(list[2]["collection"].asInt(), 0);
    // Entry 2, the headset, has collection 0, and its path has no "&col" part.
    EXPECT_EQ(list[2]["path"].asString().find("&col"), std::string::npos);

    // Without devices the list is empty, not an error.
    const Result none = RunTavroctl({"--json", "interfaces"});
    // An empty simulation still exits 0 and prints an empty JSON array.
    ASSERT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(ParseJson(none.out).size(), 0u);
}

TEST(Tavroctl, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{}, 2, "Usage: tavroctl"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"--frob", "devices"}, 2, "unknown option \"--frob\""},
        {{"devices", "extra"}, 2, "devices takes no arguments"},
        {{"interfaces", "extra"}, 2, "interfaces takes no arguments"},
        {{"--simulate=toaster", "devices"}, 2, "unknown virtual device \"toaster\""},
        {{"--simulate=pad:receiver", "devices"}, 2, "unknown route \"receiver\" for pad"},
        {{"--sim-state", "/tmp/x", "devices"}, 2, "--sim-state needs --simulate"},
        {{"--simulate", "--sim-state"}, 2, "--sim-state needs a folder"},
        {{"udev-rules", "all"}, 2, "udev-rules takes no arguments"},
        {{"ui"}, 2, "ui takes: tree [--window NAME]"},
        {{"ui", "tree", "--windows", "x"}, 2, "unknown option"},
    };
    // Each refusal exits with 2, gives its reason on stderr and prints nothing on stdout.
    for (const Case& c : cases) {
        const Result r = RunTavroctl(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // "--help" is not an error: it exits 0 and prints to stdout.
    const Result help = RunTavroctl({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("devices"), std::string::npos);
}

TEST(Tavroctl, SimStateFolderKeepsTheMemoryAndRefusesADamagedFile) {
    tavro::test::TempDir dir;
    const Result first =
        RunTavroctl({"--simulate=keyboard,mouse", "--sim-state", dir.Path(), "devices"});
    // The first run writes one state file per simulated device into the folder.
    ASSERT_EQ(first.code, 0) << first.err;
    std::string keyboard;
    ASSERT_TRUE(tavro::ReadFileBytes(dir.Path() + "keyboard.json", keyboard));
    EXPECT_EQ(ParseJson(keyboard)["kind"].asString(), "keyboard");
    EXPECT_TRUE(tavro::FileExists(dir.Path() + "mouse.json"));

    // mouse.json is replaced with a keyboard's state, so the next run finds a file for the wrong
    // kind of device.
    ASSERT_TRUE(tavro::WriteFileAtomic(dir.Path() + "mouse.json", "{\"kind\":\"keyboard\"}"));
    const Result damaged =
        RunTavroctl({"--simulate=keyboard,mouse", "--sim-state=" + dir.Path(), "devices"});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.err.find("mouse.json: not the state of a mouse"), std::string::npos)
        << damaged.err;
    std::string mouse;
    ASSERT_TRUE(tavro::ReadFileBytes(dir.Path() + "mouse.json", mouse));
    EXPECT_EQ(mouse, "{\"kind\":\"keyboard\"}");
}

TEST(Tavroctl, UdevRulesPrintsTheShippedRuleFile) {
    const Result r = RunTavroctl({"udev-rules"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Byte-for-byte comparison, so any change to the rules the command prints also requires
    // updating the shipped file.
    EXPECT_EQ(r.out, Slurp(TAVRO_SOURCE_DIR "/packaging/70-tavro-qlx40.rules"))
        << "packaging/70-tavro-qlx40.rules is out of date: write it with tavroctl udev-rules";
}

// Profiles made on virtual devices never land among the real ones: with a state folder they
// are kept inside it, otherwise in a folder of their own beside the real one.
TEST(Tavroctl, SimulatedRunsKeepTheirDataApartFromTheRealData) {
    tavro::test::TempDir home, state;
    // The folder where the real data would go; neither simulated case may create it.
    const std::string real = home.Path() + "TAVRO QLX40 Driver/";
    const struct {
        std::vector<std::string> options;
        std::string folder;
    } cases[] = {
        {{"--sim-state", state.Path()}, state.Path() + "data/keyboard/"},
        {{}, home.Path() + "TAVRO QLX40 Driver (simulated)/keyboard/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Each case appends "profile add" to its own options. All runs share the same home, so a
        // stray write would show up in `real`.
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"profile", "add"});
        const Result r = RunTavroctl(args, "keyboard", home.Path().c_str());
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(tavro::ListFiles(c.folder).empty());
        EXPECT_FALSE(tavro::DirExists(real));
    }
    // A run on the real devices starts from its own, untouched data.
    const Result r = RunTavroctl({"--json", "profile", "list"}, nullptr, home.Path().c_str());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ParseJson(r.out)["profiles"].size(), 1u);
}

TEST(Tavroctl, VersionHelpPerCommandAndVerboseDiagnostics) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* out;  // a part of the output
    } cases[] = {
        {{"-V"}, 0, "tavroctl " TAVRO_VERSION "\n"},
        {{"--version"}, 0, "tavroctl " TAVRO_VERSION "\n"},
        {{"help", "light"}, 0, "Usage: tavroctl [OPTIONS] light modes|set"},
        {{"light", "--help"}, 0, "Usage: tavroctl [OPTIONS] light modes|set"},
        {{"dpi", "-h"}, 0, "Usage: tavroctl [OPTIONS] dpi "},
        {{"help", "nonsense"}, 2, ""},
    };
    for (const auto& c : cases) {
        const Result r = RunTavroctl(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    // Diagnostics stay silent unless asked for; -v asks.
    EXPECT_EQ(RunTavroctl({"devices"}, "keyboard").err, "");
    // The "-v" run has to print a fixed marker on stderr, which the run without it never prints.
    EXPECT_NE(RunTavroctl({"-v", "devices"}, "keyboard").err.find("命令"), std::string::npos);
}

TEST_F(User, ListsOfTheWordsCommandsTakeAndStableNamesInJson) {
    // The light modes by the names "light set --mode" takes.
    Result r = Run({"--json", "light", "modes"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value modes = ParseJson(r.out);
    ASSERT_TRUE(modes.isArray());
    bool wave = false;
    for (const Json::Value& m : modes) {
        EXPECT_EQ(m["name"].asString().find("light_mode_"), std::string::npos);
        wave |= m["name"].asString() == "wave";
    }
    EXPECT_TRUE(wave);
    EXPECT_EQ(Run({"light", "set", "--mode", "wave"}).code, 0);

    // The key names with their codes as "key set" takes them.
    r = Run({"--json", "key", "names"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string codeOfB;
    for (const Json::Value& k : ParseJson(r.out))
        if (k["name"].asString() == "B") codeOfB = k["code"].asString();
    // The code string that "key names" gives for B is passed straight to "key set".
    ASSERT_EQ(codeOfB, "200005");
    ASSERT_EQ(Run({"key", "set", "7", codeOfB}).code, 0);

    // What JSON reports reads back as input.
    r = Run({"--json", "info"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value info = ParseJson(r.out);
    EXPECT_EQ(info["profileLight"]["modeName"].asString(), "wave");
    // Changing one key gives exactly one changed-key entry, and its code is the same string that
    // was given as input.
    ASSERT_EQ(info["changedKeys"].size(), 1u);
    EXPECT_EQ(info["changedKeys"][0]["code"].asString(), "200005");
}

TEST(Tavroctl, ADeviceThatCannotBeOpenedIsSaidSoAndFails) {
    for (const char* command : {"devices", "info"}) {
        const Result r = RunTavroctl({command}, "keyboard:denied");
        // Access denied gives exit 3 for both commands; stderr says the device was found, that
        // access was denied and how to reapply the rules.
        EXPECT_EQ(r.code, 3) << command;
        EXPECT_NE(r.err.find("was found"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("permission denied"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("udevadm trigger"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("No supported device connected"), std::string::npos) << r.out;
    }
    const Result json = RunTavroctl({"--json", "devices"}, "keyboard:denied,mouse");
    EXPECT_EQ(json.code, 3);
    const Json::Value list = ParseJson(json.out);
    ASSERT_EQ(list.size(), 2u);
    // The list is keyboard first, yet the mouse that opened comes first and the denied keyboard
    // last.
    EXPECT_EQ(list[0]["kind"].asString(), "mouse");
    EXPECT_EQ(list[1]["kind"].asString(), "keyboard");
    EXPECT_EQ(list[1]["access"].asString(), "denied");
    // The interfaces listing shows it too, and works.
    const Result interfaces = RunTavroctl({"interfaces"}, "keyboard:denied");
    // The interfaces listing still exits 0 and shows the denied access.
    EXPECT_EQ(interfaces.code, 0);
    EXPECT_NE(interfaces.out.find("denied"), std::string::npos);
}
