// SPDX-License-Identifier: GPL-2.0-or-later
// The macro editor used as a user uses it: a macro added, recorded from real key presses and
// sent to the keyboard.

#include <dirent.h>

#include <fstream>
#include <sstream>

#include "e2e/DesktopSession.h"
#include "sim/SimTables.h"

using namespace tavro::test;

namespace {

// The only macro file of a data folder.
Json::Value MacroFile(const std::string& folder) {
    Json::Value doc;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".mac") {
                std::ifstream in(folder + name);
                in >> doc;
            }
        }
        ::closedir(dir);
    }
    return doc;
}

std::vector<uint8_t> KeyOf(const std::vector<uint8_t>& table, int position) {
    for (size_t s = 0; s < tavro::kSimKeyboardSlotKeys.size(); ++s)
        if (tavro::kSimKeyboardSlotKeys[s] == position && table.size() >= 3 * s + 3)
            return {table[3 * s], table[3 * s + 1], table[3 * s + 2]};
    return {};
}

}  // namespace

class MacroEditor : public DesktopSession {
  protected:
    void Confirm() {
        std::optional<UiControl> ok;
        ASSERT_TRUE(WaitUntil([&] { return (ok = Find("confirm_btn", 0, "MsgWnd")).has_value(); }));
        Click(*ok);
        ASSERT_TRUE(WaitUntil([&] { return !Find("confirm_btn", 0, "MsgWnd"); }));
    }
};

TEST_F(MacroEditor, RecordedKeysBecomeAMacroTheKeyboardHolds) {
    StartProgram();
    SelectDevice("QLX40 Keyboard", "keyboard_device_key_light");
    Click(WaitForControl("macro_Op_tab"));
    Click(WaitForControl("macro_btn_name_add"));
    Confirm();
    ASSERT_TRUE(WaitUntil([&] { return Find("macro_edit_macroname")->json["text"] == "macro_1"; }));

    // Fixed delays of 50 ms, then "a b" typed while the recording runs.
    Click(WaitForControl("macro_check_time"));
    Click(WaitForControl("macro_btn_starredio"));
    const UiControl stop = WaitForControl("macro_btn_stopredio");
    // Nothing may change the device under the recording.
    EXPECT_FALSE(Find("device_select_layout")->json["enabled"].asBool());
    EXPECT_FALSE(Find("device_profile_combo")->json["enabled"].asBool());
    PressKey("a");
    PressKey("b");
    ASSERT_TRUE(WaitUntil([&] { return Find("macro_delay", 3).has_value(); }));
    Click(stop);
    ASSERT_TRUE(WaitUntil([&] { return Find("macro_btn_starredio").has_value(); }));
    Screenshot(DataDir() + "recorded.png");

    const Json::Value macro = MacroFile(DataDir() + "keyboard/");
    ASSERT_EQ(macro["Events"].size(), 4u) << macro.toStyledString();
    const char* actions[] = {"down", "up", "down", "up"};
    const int buttons[] = {0x04, 0x04, 0x05, 0x05};  // A, A, B, B
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        EXPECT_EQ(macro["Events"][i]["Action"].asString(), actions[i]);
        EXPECT_EQ(macro["Events"][i]["Type"].asInt(), 10);
        EXPECT_EQ(macro["Events"][i]["Button"].asInt(), buttons[i]);
        EXPECT_EQ(macro["Events"][i]["Delay"].asString(), "50");
    }

    // The hook went with the recording: typing reaches the program's own edit again.
    Click(WaitForControl("macro_edit_macroname"));
    PressKey("End");
    PressKey("x");
    EXPECT_TRUE(WaitUntil([&] { return Find("macro_edit_macroname")->json["text"] == "macro_1x"; }))
        << "the keyboard is still taken after the recording ended";

    // Key 30 runs the macro; the keyboard gets the macro block and the key table.
    CommandResult r = Tavroctl({"macro", "assign", "30", "macro_1"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Tavroctl({"download"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(KeyOf(DeviceArea("keyboard", "keyTable"), 30), (std::vector<uint8_t>{0x70, 0, 0}));
    const std::vector<uint8_t> block = DeviceArea("keyboard", "macros");
    ASSERT_GE(block.size(), 16u + 2 + 4 + 16);
    EXPECT_EQ(block[0], 0xAA);
    EXPECT_EQ(block[1], 0x55);
    EXPECT_EQ(block[4], 1);   // one macro
    EXPECT_EQ(block[18], 4);  // of four events
    const std::vector<uint8_t> first(block.begin() + 22, block.begin() + 26);
    EXPECT_EQ(first, (std::vector<uint8_t>{50, 0, 0x8A, 0x04}));  // 50 ms, A pressed
    const std::vector<uint8_t> last(block.begin() + 34, block.begin() + 38);
    EXPECT_EQ(last, (std::vector<uint8_t>{50, 0, 0x0A, 0x05}));  // B released
}
