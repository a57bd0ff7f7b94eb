// SPDX-License-Identifier: GPL-2.0-or-later
// The key assignment editor and the keyboard's settings page, used as a user uses them.

#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/DesktopSession.h"
#include "sim/SimTables.h"

using namespace tavro::test;

namespace {

// Entries of the keyboard's function choice: its page offers the factory function, mouse
// buttons, keyboard keys, media and system keys, macros and key combinations.
constexpr int kKeyboardKeyEntry = 2, kMediaEntry = 3, kMacroEntry = 5;

// Each test starts the program with only the virtual keyboard (so the list waits for one entry)
// and opens the keyboard's page before the test body runs.
class KeysAndSettings : public DesktopSession {
  protected:
    void SetUp() override {
        DesktopSession::SetUp();
        // A skipped base SetUp means no virtual display or input tool, so starting the program
        // here would only fail.
        if (IsSkipped()) return;
        StartProgram("keyboard", 1);
        SelectDevice("QLX40 Keyboard", "keyboard_device_key_light");
    }
    // Opens a choice and clicks its entry.
    void ClickControl(const std::string& name) { Click(WaitForControl(name)); }
    // The keyboard key position's three bytes in the virtual keyboard's key table.
    std::vector<uint8_t> KeyBytes(const std::vector<uint8_t>& table, int position) const {
        // Slot s of the table holds its three bytes at 3*s, so slot 2 gives bytes 6 to 8; an empty
        // result means the position has no slot or the table is too short.
        for (size_t s = 0; s < tavro::kSimKeyboardSlotKeys.size(); ++s)
            if (tavro::kSimKeyboardSlotKeys[s] == position && table.size() >= 3 * s + 3)
                return {table.begin() + long(3 * s), table.begin() + long(3 * s + 3)};
        return {};
    }
    // Waits until the key table is `expected`.
    bool KeyTableBecomes(const std::vector<uint8_t>& expected) const {
        // The whole table is compared, so a change to any key other than the one the test expects
        // keeps this false until the wait runs out.
        return WaitUntil([&] { return DeviceArea("keyboard", "keyTable") == expected; });
    }
    // Edits the test's expected copy of the table, writing the bytes into every slot whose key is
    // `position`.
    void SetKey(std::vector<uint8_t>& table, int position, std::vector<uint8_t> bytes) {
        for (size_t s = 0; s < tavro::kSimKeyboardSlotKeys.size(); ++s)
            if (tavro::kSimKeyboardSlotKeys[s] == position)
                std::copy(bytes.begin(), bytes.end(), table.begin() + long(3 * s));
    }
    // Clicks the button of the message box that shows now.
    void AnswerPrompt(const std::string& button) {
        std::optional<std::array<int, 2>> at;
        // Every MsgWnd window's controls are searched on each poll until a visible control of that
        // name turns up; if none does, the assertion leaves the helper before the click.
        ASSERT_TRUE(WaitUntil([&] {
            for (const Json::Value& w : Tree("MsgWnd"))
                for (const Json::Value& c : w["controls"])
                    FindIn(c, button, at);
            return at.has_value();
        })) << "no prompt";
        Click((*at)[0], (*at)[1]);
    }
    static void FindIn(const Json::Value& c, const std::string& name,
                       std::optional<std::array<int, 2>>& at) {
        // The search is depth first and a later visible match replaces an earlier one, so the last
        // match in the tree is clicked.
        if (c["name"].asString() == name && c["visible"].asBool()) at = UiControl{c}.Centre();
        for (const Json::Value& child : c["children"])
            FindIn(child, name, at);
    }
};

}  // namespace

TEST_F(KeysAndSettings, KeysGetLettersMediaAndMacrosAndGoToTheKeyboard) {
    const int keyA = 64, keyS = 65, keyD = 66;
    // The expected table starts as the keyboard's own and takes only the test's changes, so each
    // check also proves that no other key moved.
    std::vector<uint8_t> expected = DeviceArea("keyboard", "keyTable");
    ASSERT_EQ(KeyBytes(expected, keyA), (std::vector<uint8_t>{0x20, 0x00, 0x04}));
    ClickControl("key_Op_tab");
    WaitForControl("keyset_hint");

    // A gives B: picked, then saved to the keyboard; nothing else changes.
    ClickControl("key_" + std::to_string(keyA));
    ChooseItem("keyset_function_combo", kKeyboardKeyEntry);
    ClickControl("keyboard_key_79");
    // The picture must stop marking A as unset before the save, so the pick has been taken when
    // prosave runs.
    EXPECT_TRUE(WaitUntil([&] { return Find("key_64")->json["keyUnset"].asInt() == 0; }));
    ClickControl("key_butt_prosave");
    SetKey(expected, keyA, {0x20, 0x00, 0x05});
    EXPECT_TRUE(KeyTableBecomes(expected)) << "A does not give B on the keyboard";

    // S plays and pauses.
    ClickControl("key_" + std::to_string(keyS));
    ChooseItem("keyset_function_combo", kMediaEntry);
    ChooseItem("keyset_media_combo", 1);
    ClickControl("key_butt_keysave");
    ClickControl("key_butt_prosave");
    SetKey(expected, keyS, {0x30, 0xCD, 0x00});
    EXPECT_TRUE(KeyTableBecomes(expected)) << "S is not the media key";

    // D plays a macro imported meanwhile, in the second repeat mode.
    TempDir files;
    const std::string macro = files.Path() + "burst.mac";
    std::ofstream(macro) << R"({"Events": [{"Action": "down", "Type": 10, "Button": 7,
        "Delay": "20"}, {"Action": "up", "Type": 10, "Button": 7, "Delay": "20"}]})";
    // The macro goes in through tavroctl while the program runs; the macro list must then offer it
    // as entry 0.
    const CommandResult imported = Tavroctl({"macro", "import", macro});
    ASSERT_EQ(imported.code, 0) << imported.err;
    ClickControl("key_" + std::to_string(keyD));
    ChooseItem("keyset_function_combo", kMacroEntry);
    ChooseItem("keyset_macro_combo", 0);
    ChooseItem("keyset_macro_over_combo", 1);
    ClickControl("key_butt_keysave");
    ClickControl("key_butt_prosave");
    SetKey(expected, keyD, {0x70, 0x00, 0x01});
    EXPECT_TRUE(KeyTableBecomes(expected)) << "D does not play the macro";
    const std::vector<uint8_t> block = DeviceArea("keyboard", "macros");
    // Header bytes 0xAA 0x55 and 16 + 6 + 8 = 30, which is 22 bytes of headers plus two events of
    // four bytes each, as in the macro test; byte 4 counts one macro.
    ASSERT_GE(block.size(), 6u);
    EXPECT_EQ((std::vector<uint8_t>(block.begin(), block.begin() + 6)),
              (std::vector<uint8_t>{0xAA, 0x55, 16 + 6 + 8, 0, 1, 0}));

    // Cancel shows the stored function again; default gives A back its own key at once.
    ClickControl("key_" + std::to_string(keyA));
    ChooseItem("keyset_function_combo", kMediaEntry);
    // Cancel drops the media choice that was never saved, so the box must return to the
    // keyboard-key entry with B still selected.
    ClickControl("key_butt_keycancel");
    EXPECT_TRUE(WaitUntil([&] {
        return Find("keyset_function_combo")->json["current"].asInt() == kKeyboardKeyEntry;
    }));
    EXPECT_TRUE(Find("keyboard_key_79")->json["selected"].asBool());
    // Unlike the assignments above, default needs no prosave click: the key table changes at once.
    ClickControl("key_butt_keydefalut");
    SetKey(expected, keyA, {0x20, 0x00, 0x04});
    EXPECT_TRUE(KeyTableBecomes(expected)) << "A did not get its own key back";
    EXPECT_TRUE(WaitUntil([&] { return Find("key_64")->json["keyUnset"].asInt() == 1; }));
}

TEST_F(KeysAndSettings, SettingsPageChangesReachTheKeyboardsRecord) {
    ClickControl("system_Op_tab");
    // Each case gives a control, the offset of its bytes in the keyboard's params record, and the
    // bytes it must write; dormancy option 4 writes two bytes, 13 and 14.
    const struct {
        const char* control;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"polling_rate_option_1", 22, {1}},
        {"dormancy_set_option_4", 13, {0xFF, 0xFF}},
        {"winlockflag_option", 21, {1}},
        {"6flag_option", 20, {1}},
    };
    auto record = [&](size_t at, size_t count) {
        // An empty result when the record is shorter never equals the expected bytes, so the wait
        // keeps polling rather than reading past its end.
        const std::vector<uint8_t> params = DeviceArea("keyboard", "params");
        return params.size() >= at + count ? std::vector<uint8_t>(params.begin() + long(at),
                                                                  params.begin() + long(at + count))
                                           : std::vector<uint8_t>();
    };
    for (const auto& c : cases) {
        ClickControl(c.control);
        EXPECT_TRUE(WaitUntil([&] { return record(c.at, c.bytes.size()) == c.bytes; }))
            << c.control;
    }
    ClickControl("repeat_delay_check_3");
    EXPECT_TRUE(WaitUntil([&] {
        const std::string text = Find("repeat_delay_time_label1")->json["text"].asString();
        // The size check keeps substr in range; the label only has to end in 1000ms.
        return text.size() > 6 && text.substr(text.size() - 6) == "1000ms";
    }));

    // The factory settings, once the user agrees.
    ClickControl("default_btn");
    // Factory settings apply only once the prompt's confirm button is clicked; afterwards byte 22
    // is back to 3, byte 21 is back to 0, and option 3 shows as selected.
    AnswerPrompt("confirm_btn");
    EXPECT_TRUE(WaitUntil([&] { return record(22, 1) == std::vector<uint8_t>{3}; }));
    EXPECT_EQ(record(21, 1), std::vector<uint8_t>{0});
    EXPECT_TRUE(
        WaitUntil([&] { return Find("polling_rate_option_3")->json["selected"].asBool(); }));
}
