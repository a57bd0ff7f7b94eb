// SPDX-License-Identifier: GPL-2.0-or-later
// The lighting of a device page, used as a user uses it.

#include <fstream>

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

}  // namespace

class DeviceLighting : public DesktopSession {};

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
