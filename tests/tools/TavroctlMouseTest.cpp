// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl with the virtual mouse and mouse pad: what reaches their memory (read back from the
// --sim-state files) and the user's files.

#include "core/macros/MacroBlocks.h"
#include "tools/TavroctlTestSupport.h"

using namespace tavro::test;

namespace {

// Copies the `count` bytes that start at `from`; the caller has to keep from + count within
// bytes.size().
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return {bytes.begin() + long(from), bytes.begin() + long(from + count)};
}

// The slot of the virtual mouse's key table that holds key position `position`.
size_t MouseSlotOf(int position) {
    for (size_t s = 0; s < tavro::kSimMouseSlotKeys.size(); ++s)
        if (tavro::kSimMouseSlotKeys[s] == position) return s;
    // A position that no slot holds gives 0, which cannot be told apart from slot 0.
    return 0;
}

}  // namespace

// Each command writes the profile and the mouse, and the mouse's params record is then read back
// from its sim-state file.
TEST_F(User, MouseSettingsReachTheMouse) {
    Result r = Run({"--device", "mouse", "light", "set", "--mode", "static", "--brightness", "2",
                    "--speed", "1", "--color", "102030"},
                   "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "lighting sent\n");
    r = Run({"dpi", "set", "2", "6000"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "DPI stage 2 (6000 DPI, position 53) sent\n");
    ASSERT_EQ(Run({"dpi", "enable", "4", "off"}, "mouse").code, 0);
    ASSERT_EQ(Run({"dpi", "select", "0"}, "mouse").code, 0);
    ASSERT_EQ(Run({"polling-rate", "1"}, "mouse").code, 0);

    const std::vector<uint8_t> record = Area("params", "mouse");
    // Mode static is stored as 3 and brightness as 2. Speed 1 is stored as 4 - 1 = 3, the same
    // reversed count the pad uses. Colour 102030 fills bytes 6 to 8.
    EXPECT_EQ(Slice(record, 0, 9), (std::vector<uint8_t>{0, 3, 2, 3, 1, 0, 0x10, 0x20, 0x30}));
    EXPECT_EQ(record[11], 1);  // polling rate option
    EXPECT_EQ(record[12], 0);  // active stage
    // Stage records are 9 bytes each and start at offset 14, so stage 2 starts at 14 + 2 * 9 = 32.
    // Its third byte holds slider position 53 for 6000 DPI.
    EXPECT_EQ(Slice(record, 14 + 18, 9), (std::vector<uint8_t>{1, 0, 53, 0, 15, 0, 0, 0, 255}));
    // The first byte of stage 4's record, at 14 + 4 * 9, is its enabled flag.
    EXPECT_EQ(record[14 + 36], 0);  // stage 4 off
    EXPECT_EQ(record[59], 1);

    // A stage can be set by its slider position without the mouse; the DPI needs the mouse.
    r = Run({"dpi", "set", "1", "9", "--position"}, "keyboard");
    ASSERT_EQ(r.code, 0) << r.err;
    // With only a keyboard simulated, a stage given by "--position" is kept in the profile alone.
    EXPECT_EQ(r.out,
              "DPI stage 1 (position 9) saved in the profile (no mouse connected: nothing was "
              "sent)\n");
    r = Run({"--json", "dpi", "list"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value dpi = ParseJson(r.out);
    // The slider ends at 153, which is 26000 DPI. Stage 1 is the position 9 saved by the
    // keyboard-only run, shown as 1100 DPI in the mouse run.
    EXPECT_EQ(dpi["sliderMax"].asInt(), 153);
    EXPECT_EQ(dpi["stages"][1]["dpi"].asInt(), 1100);
    EXPECT_EQ(dpi["stages"][2]["dpi"].asInt(), 6000);
    EXPECT_FALSE(dpi["stages"][4]["enabled"].asBool());
    EXPECT_TRUE(dpi["stages"][0]["active"].asBool());

    r = Run({"--json", "--device", "mouse", "info"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value info = ParseJson(r.out);
    EXPECT_EQ(info["pollingRate"].asInt(), 1);
    EXPECT_EQ(info["deviceLight"]["mode"].asInt(), 3);
    EXPECT_EQ(info["dpi"]["activeStage"].asInt(), 0);
    r = Run({"polling-rate"}, "mouse");
    // Without a value, polling-rate reports the profile's option next to the one the mouse runs.
    EXPECT_EQ(r.out, "polling rate option 1 (the mouse runs option 1)\n");
}

TEST_F(User, MouseStageColoursAndPointerSettings) {
    Result r = Run({"dpi", "color", "1", "#FF8000"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "DPI stage 1 colour ff8000 sent\n");
    // A stage's colour sits at bytes 6 to 8 of its record, so stage 1's colour is at 14 + 9 + 6 =
    // 29.
    EXPECT_EQ(Slice(Area("params", "mouse"), 14 + 9 + 6, 3),
              (std::vector<uint8_t>{0xFF, 0x80, 0x00}));

    // What the mouse cannot hold is refused, not cut: its scale ends at 26000 DPI.
    constexpr int kUsage = 2;  // a bad command line
    const struct {
        std::vector<std::string> args;
        int code;
    } refused[] = {
        {{"dpi", "color", "1", "FF80"}, kUsage},
        {{"dpi", "color", "5", "FF8000"}, kUsage},
        {{"dpi", "set", "0", "26100"}, kUsage},
        {{"dpi", "set", "0", "100"}, kUsage},
        {{"dpi", "set", "0", "154", "--position"}, kUsage},
        {{"pointer", "set", "speed", "21"}, kUsage},
        {{"pointer", "set", "wheel-lines", "0"}, kUsage},
        {{"pointer", "set", "accel", "1"}, kUsage},
        {{"pointer", "set", "speed"}, kUsage},
    };
    // The snapshot taken before the refused commands must equal the record after them, which shows
    // that a refused command writes nothing to the mouse.
    const std::vector<uint8_t> before = Area("params", "mouse");
    for (const auto& c : refused)
        EXPECT_EQ(Run(c.args, "mouse").code, c.code) << c.args[0] << " " << c.args[2];
    EXPECT_EQ(Area("params", "mouse"), before);
    // 26000 is the highest DPI accepted and maps to the last slider position, 153.
    r = Run({"dpi", "set", "0", "26000"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "DPI stage 0 (26000 DPI, position 153) sent\n");

    r = Run({"pointer", "set", "double-click", "650"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(Run({"pointer", "set", "scroll-page", "1"}, "mouse").code, 0);
    r = Run({"--json", "pointer"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value pointer = ParseJson(r.out);
    EXPECT_EQ(pointer["double-click"].asInt(), 650);
    EXPECT_EQ(pointer["scroll-page"].asInt(), 1);
    // Speed and wheel-lines were never set here, so they keep their values from the default
    // profile.
    EXPECT_EQ(pointer["speed"].asInt(), 10);  // the default profile's
    EXPECT_EQ(pointer["wheel-lines"].asInt(), 3);
    // With no mouse present, "pointer show" prints the profile's values, including the
    // double-click and scroll-page set above.
    r = Run({"pointer", "show"}, "keyboard");  // without the mouse: its profile
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "speed 10\nprecision 1\nscroll-page 1\nwheel-lines 3\ndouble-click 650\n");
}

TEST_F(User, MouseKeysMacrosAndFireKeys) {
    ASSERT_EQ(Run({"--device", "mouse", "key", "set", "3", "A"}, "mouse").code, 0);
    ASSERT_EQ(Run({"--device", "mouse", "macro", "import", MacroFile("burst", 4, 6)}, "mouse").code,
              0);
    ASSERT_EQ(Run({"--device", "mouse", "macro", "assign", "4", "burst"}, "mouse").code, 0);
    Result r = Run({"--device", "mouse", "download"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    // One download sends settings, macros and then the key table, in that order.
    EXPECT_EQ(r.out, "settings sent\nmacros 0 sent\nkey table sent\n");
    const std::vector<uint8_t> keys = Area("keyTable", "mouse");
    // Each key-table slot takes three bytes, so the slot for position s starts at 3 *
    // MouseSlotOf(s).
    EXPECT_EQ(Slice(keys, 3 * MouseSlotOf(3), 3), (std::vector<uint8_t>{0x20, 0x00, 0x04}));
    EXPECT_EQ(Slice(keys, 3 * MouseSlotOf(4), 3), (std::vector<uint8_t>{0x70, 0x00, 0x00}));
    EXPECT_EQ(Slice(keys, 3 * MouseSlotOf(0), 3), (std::vector<uint8_t>{0x10, 0x01, 0x00}));
    EXPECT_EQ(Slice(Area("macros", "mouse"), 0, 6),
              (std::vector<uint8_t>{0xAA, 0x55, 38, 0, 1, 0}));

    // Fire keys: a bullet of gun 1 changed, then all four guns sent.
    r = Run({"fire-keys", "set", "1", "0", "-9", "4", "120"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run({"--json", "fire-keys", "show", "1"}, "mouse");
    const Json::Value shown = ParseJson(r.out);
    // Gun 1 is shown with 30 bullets, and bullet 0 carries the x offset and delay set just above.
    ASSERT_EQ(shown[0]["bullets"].size(), 30u);
    EXPECT_EQ(shown[0]["bullets"][0]["x"].asInt(), -9);
    EXPECT_EQ(shown[0]["bullets"][0]["delay"].asInt(), 120);
    r = Run({"fire-keys", "download"}, "mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "fire keys sent\n");
    const std::vector<uint8_t> block = Area("fireKeys", "mouse");
    EXPECT_EQ(Slice(block, 0, 6), (std::vector<uint8_t>{0xAA, 0x55, 0x68, 0x0B, 4, 0}));
    EXPECT_EQ(Slice(block, 752 + 8, 8), (std::vector<uint8_t>{5, 0, 0x84, 9, 120, 0, 0x05, 4}));

    // Export, reset and import by copying whole files.
    const std::string gun = files.Path() + "gun1.shoot";
    // Export writes gun 1 to a file, and reset then drops its -9 offset. Importing that file into
    // gun 2 brings the -9 back, which shows the whole gun was copied.
    ASSERT_EQ(Run({"fire-keys", "export", "1", gun}, "mouse").code, 0);
    ASSERT_EQ(Run({"fire-keys", "reset", "1"}, "mouse").code, 0);
    r = Run({"--json", "fire-keys", "show", "1"}, "mouse");
    EXPECT_NE(ParseJson(r.out)[0]["bullets"][0]["x"].asInt(), -9);
    ASSERT_EQ(Run({"fire-keys", "import", "2", gun}, "mouse").code, 0);
    r = Run({"--json", "fire-keys", "show", "2"}, "mouse");
    EXPECT_EQ(ParseJson(r.out)[0]["bullets"][0]["x"].asInt(), -9);
}

TEST_F(User, PadLightingIsWrittenAtItsStride) {
    Result r = Run({"--device", "pad", "light", "set", "--mode", "pairs", "--speed", "1"}, "pad");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<uint8_t> params = Area("params", "pad");
    // Mode "pairs" is stored as 7 in the pad's record.
    EXPECT_EQ(params[1], 7);
    EXPECT_EQ(params[3], 3);  // 4 - speed

    r = Run({"--device", "pad", "profile", "add"}, "pad");
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run({"--device", "pad", "profile", "select", "1"}, "pad");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "selected profile \"profile2\"\nsettings sent\n");
    // Selecting the new profile sends its settings at once, which carry the default profile's mode
    // 0.
    EXPECT_EQ(Area("params", "pad")[1], 0);  // the default profile's wave

    r = Run({"--json", "--device", "pad", "info"}, "pad");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ParseJson(r.out)["deviceLight"]["mode"].asInt(), 0);
    EXPECT_EQ(ParseJson(r.out)["activeProfile"].asInt(), 0);
    r = Run({"--device", "pad", "download"}, "pad");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "settings sent\n");

    // With "--count 2", watch stops after two event lines: connected and the first profile line.
    r = Run({"watch", "--count", "2"}, "pad");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "watching (Ctrl-C to stop)\npad: connected (cable)\npad: profile 0, light mode 0\n");
}
