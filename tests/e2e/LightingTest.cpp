// SPDX-License-Identifier: GPL-2.0-or-later
// The lighting of a device page, used as a user uses it.

#include <fstream>
#include <functional>

#include "e2e/DesktopSession.h"

using namespace tavro::test;

namespace {

// The light modes of the keyboard (the first list of the default documents): the firmware
// value of each entry of the page's mode list.
std::vector<int> KeyboardModeValues() {
    Json::Value doc;
    std::ifstream in(TAVRO_SOURCE_DIR "/resources/DefaultData/default_light.json");
    in >> doc;
    std::vector<int> values;
    for (const Json::Value& mode : doc["DefaultLightName"][0])
        values.push_back(mode["value"].asInt());
    return values;
}

// Walks a control of the window's description and its children.
void Walk(const Json::Value& control, const std::function<void(const Json::Value&)>& visit) {
    visit(control);
    for (const Json::Value& child : control["children"])
        Walk(child, visit);
}

}  // namespace

class DeviceLighting : public DesktopSession {
  protected:
    // Opens the list `combo` and clicks its item `index`.
    // Whether the entry named `entry` shows its same-mode mark.
    bool Marked(const std::string& entry) {
        bool marked = false;
        for (const Json::Value& w : Tree())
            for (const Json::Value& root : w["controls"])
                Walk(root, [&](const Json::Value& c) {
                    if (c["class"] != "DeviceOption") return;
                    bool named = false, mark = false;
                    Walk(c, [&](const Json::Value& part) {
                        named = named || (part["name"] == "device_select_name" &&
                                          part["text"].asString() == entry);
                        mark = mark || (part["name"] == "synchro_device_select" &&
                                        part["visible"].asBool());
                    });
                    if (named) marked = mark;
                });
        return marked;
    }
};

TEST_F(DeviceLighting, ModeChosenOnThePageReachesTheKeyboard) {
    StartProgram();
    SelectDevice("QLX40 Keyboard", "keyboard_device_key_light");
    const UiControl modes = WaitForControl("light_combo_modeSelect");
    const int before = modes.json["current"].asInt();
    const std::vector<int> values = KeyboardModeValues();
    ASSERT_EQ(modes.json["items"].size(), values.size());
    ASSERT_EQ(DeviceArea("keyboard", "params").at(1), values[before]);

    // Open the list and click another mode the list offers.
    Click(modes);
    UiControl open;
    ASSERT_TRUE(WaitUntil([&] {
        open = *Find("light_combo_modeSelect");
        return open.json["open"].asBool();
    }));
    int chosen = -1;
    for (int i = 0; i < int(values.size()) && chosen < 0; ++i) {
        const Json::Value& r = open.json["itemRects"][i];
        if (i != before && r[2].asInt() > 0 && values[i] != values[before]) chosen = i;
    }
    ASSERT_GE(chosen, 0);
    const Json::Value& item = open.json["itemRects"][chosen];
    Click(item[0].asInt() + item[2].asInt() / 2, item[1].asInt() + item[3].asInt() / 2);

    // The keyboard's record holds the mode's value; the page shows the mode.
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<uint8_t> params = DeviceArea("keyboard", "params");
        return params.size() > 1 && params[1] == values[chosen];
    })) << "mode "
        << chosen << " (value " << values[chosen] << ") did not reach the keyboard";
    EXPECT_EQ(Find("light_combo_modeSelect")->json["current"].asInt(), chosen);
}

TEST_F(DeviceLighting, EditorWorksThroughRealInput) {
    StartProgram();
    SelectDevice("QLX40 Keyboard", "keyboard_device_key_light");
    const std::vector<int> values = KeyboardModeValues();
    auto params = [&](const char* kind) { return DeviceArea(kind, "params"); };

    // Off leaves only the mode list to choose.
    ChooseItem("light_combo_modeSelect", 20);
    ASSERT_TRUE(WaitUntil([&] { return params("keyboard").at(1) == values[20]; }));
    EXPECT_TRUE(Find("light_combo_modeSelect")->json["enabled"].asBool());
    for (const char* name :
         {"deng_light_slider", "deng_speed_slider", "deng_7color_check", "deng_edit_R",
          "color_option_0", "deng_Color_Pallet", "deng_FXL_check", "deng_FXR_check"})
        EXPECT_FALSE(WaitForControl(name).json["enabled"].asBool()) << name;

    // A typed 300 is taken as 255, in the edit and in the keyboard's record.
    ChooseItem("light_combo_modeSelect", 6);  // steady colour
    Click(WaitForControl("deng_edit_R"));
    PressKey("ctrl+a");
    for (const char* key : {"3", "0", "0", "Tab"})
        PressKey(key);
    EXPECT_TRUE(WaitUntil([&] { return params("keyboard").at(6) == 255; }));
    EXPECT_EQ(Find("deng_edit_R")->json["text"].asString(), "255");

    // Three keys painted with the first swatch in the per-key mode: the keyboard's table of the
    // group has them in that swatch and every other key as the group has it (white).
    ChooseItem("light_combo_modeSelect", 19);
    Click(WaitForControl("color_option_0"));
    for (const char* key : {"key_22", "key_64", "key_89"})
        Click(WaitForControl(key));
    const std::vector<uint8_t> lightMap = DeviceArea("keyboard", "lightMap");
    std::vector<int> painted, others;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<uint8_t> table = DeviceArea("keyboard", "lightTables");
        painted.clear();
        others.clear();
        for (uint8_t light : lightMap) {
            if (light == 0xFF) continue;
            const int swatch = light % 2 ? table.at(light / 2) >> 4 : table.at(light / 2) & 15;
            (swatch == 1 ? painted : others).push_back(swatch);
        }
        return painted.size() == 3;
    }));
    EXPECT_EQ(std::count(others.begin(), others.end(), 13), long(others.size()));

    // Same mode from the keyboard's blink: the mouse and the pad blink as well (their mode 4),
    // and every entry shows the mark.
    ChooseItem("light_combo_modeSelect", 23);
    Click(WaitForControl("deng_same_mode"));
    EXPECT_TRUE(WaitUntil([&] { return params("mouse").at(1) == 4 && params("pad").at(1) == 4; }));
    for (const char* entry : {"QLX40 Keyboard", "QLX40 Mouse", "QLX40 Mouse Pad"})
        EXPECT_TRUE(WaitUntil([&] { return Marked(entry); })) << entry;

    // A change on the mouse's own page takes only the mouse out.
    SelectDevice("QLX40 Mouse", "mouse_device_key_light");
    ChooseItem("light_combo_modeSelect", 3);  // steady colour
    EXPECT_TRUE(WaitUntil([&] { return !Marked("QLX40 Mouse"); }));
    EXPECT_TRUE(Marked("QLX40 Keyboard"));
    EXPECT_TRUE(Marked("QLX40 Mouse Pad"));
    EXPECT_EQ(params("pad").at(1), 4);
}
