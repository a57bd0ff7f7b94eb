// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl's lighting beyond "light set": zones, single keys' colours, the music colours and
// the same mode on every device, on virtual devices.

#include "core/devices/KeyboardData.h"
#include "core/keys/KeyTables.h"
#include "tools/TavroctlTestSupport.h"

using namespace tavro::test;

namespace {

class Lighting : public User {
  protected:
    // The swatch number the keyboard's table of `group` holds for key position `key` (found
    // as the keyboard finds it: the slot holding the key's own code, and that slot's light).
    int Swatch(int group, int key) {
        const std::vector<uint8_t> keys = Area("keyTable"), lights = Area("lightMap");
        const tavro::AssignmentCode code = tavro::DefaultKeyCodes[key];
        for (size_t slot = 0; slot < lights.size(); ++slot) {
            if (keys[3 * slot] != code.type || keys[3 * slot + 1] != code.high ||
                keys[3 * slot + 2] != code.low)
                continue;
            const uint8_t byte = Area("lightTables").at(size_t(group) * 512 + lights[slot] / 2);
            return lights[slot] % 2 ? byte >> 4 : byte & 0x0F;
        }
        return -1;
    }
};

constexpr int kEsc = 0, kA = 64, kB = 89;

}  // namespace

TEST_F(Lighting, KeysTakeTheirColoursInTheGroupOnTheKeyboard) {
    ASSERT_EQ(Run({"light", "set", "--mode", "custom_keys"}).code, 0);
    Result r = Run({"light", "keys", "22", "A", "Esc", "--color", "FF3B3B"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "key colours of group 0 sent\n");
    for (int key : {22, kA, kEsc})
        EXPECT_EQ(Swatch(0, key), 1) << key;  // the first swatch
    EXPECT_EQ(Swatch(0, kB), 13);             // the default group's white
    r = Run({"light", "keys", "A", "--off"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Swatch(0, kA), 0);
    EXPECT_EQ(Swatch(0, 22), 1);  // kept in the profile

    // Another group, whatever the keyboard shows now.
    ASSERT_EQ(Run({"light", "set", "--mode", "static"}).code, 0);
    r = Run({"light", "keys", "--group", "2", "B", "--color", "#ffffff"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Swatch(2, kB), 13);
    EXPECT_EQ(Swatch(2, kA), 0);  // the default group 2 is dark
    EXPECT_EQ(Swatch(0, 22), 1);
}

TEST_F(Lighting, ZoneChoiceReachesTheKeyboardsRecord) {
    const Result r = Run({"light", "set", "--mode", "zone", "--submode", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Area("params")[18], 2);
}

TEST_F(Lighting, MusicColoursAreKeptInTheProfile) {
    Result r = Run({"--json", "light", "music", "--style", "3", "--background", "102030",
                    "--foreground", "00ff00"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run({"--json", "light", "music", "--multicolor", "on"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value music = ParseJson(r.out);
    EXPECT_EQ(music["style"].asInt(), 3);
    EXPECT_EQ(music["background"].asString(), "102030");
    EXPECT_EQ(music["foreground"].asString(), "00ff00");
    EXPECT_TRUE(music["multicolor"].asBool());
    // A foreground of its own ends the colour cycle.
    r = Run({"--json", "light", "music", "--foreground", "0000ff"});
    EXPECT_FALSE(ParseJson(r.out)["multicolor"].asBool());
}

TEST_F(Lighting, SyncGivesEveryDeviceTheEffectOfTheDevicePressing) {
    const char* all = "keyboard,mouse,pad";
    ASSERT_EQ(Run({"light", "set", "--mode", "blink", "--speed", "3"}, all).code, 0);
    Result r = Run({"light", "sync"}, all);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "keyboard: mode 23 (blink) sent\n"
              "mouse: mode 4 (blink) sent\n"
              "pad: mode 4 (blink) sent\n");
    for (const char* kind : {"mouse", "pad"}) {
        const std::vector<uint8_t> record = Area("params", kind);
        EXPECT_EQ(record[1], 4) << kind;
        EXPECT_EQ(record[3], 4 - 3) << kind;  // the keyboard's speed, counted the mouse's way
    }

    // Pressed on the mouse: the keyboard and the pad follow its mode.
    ASSERT_EQ(Run({"--device", "mouse", "light", "set", "--mode", "off"}, all).code, 0);
    r = Run({"--device", "mouse", "light", "sync"}, all);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Area("params")[1], 20);
    EXPECT_EQ(Area("params", "pad")[1], 8);

    r = Run({"light", "set", "--mode", "wave"}, all);
    r = Run({"light", "sync"}, all);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the keyboard's light mode 1 has no counterpart"), std::string::npos);
    EXPECT_EQ(Area("params", "pad")[1], 8);
}

TEST_F(Lighting, RefusalsSayWhatIsWrong) {
    const struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"light", "keys", "22"}, 2, "usage: light keys"},
        {{"light", "keys", "22", "--color", "ff0000", "--off"}, 2, "usage: light keys"},
        {{"light", "keys", "22", "--color", "red"}, 2, "--color is six hex digits"},
        {{"light", "keys", "nosuch", "--off"}, 2, "\"nosuch\" is no key"},
        {{"light", "keys", "170", "--off"}, 2, "\"170\" is no key"},
        {{"light", "keys", "--group", "8", "22", "--off"}, 2, "--group is a custom group"},
        {{"--device", "mouse", "light", "keys", "1", "--off"}, 2, "keyboard only"},
        {{"light", "set", "--submode", "4"}, 2, "--submode is a zone choice from 0 to 3"},
        {{"--device", "mouse", "light", "set", "--submode", "1"}, 2, "no zone choices"},
        {{"light", "music"}, 2, "usage: light music"},
        {{"light", "music", "--style", "7"}, 2, "--style is a music picture from 0 to 6"},
        {{"--device", "pad", "light", "music", "--style", "1"}, 2, "the keyboard and the mouse"},
        {{"light", "sync", "now"}, 2, "light sync takes no arguments"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args, "keyboard,mouse,pad");
        EXPECT_EQ(r.code, c.code) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}
