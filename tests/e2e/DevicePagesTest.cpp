// SPDX-License-Identifier: GPL-2.0-or-later
// The device pages as a user meets them: the function tabs and the live picture.

#include <set>
#include <thread>

#include "e2e/DesktopSession.h"

using namespace tavro::test;

class DevicePages : public DesktopSession {
  protected:
    bool Shown(const std::string& name) const { return Find(name).has_value(); }
    // Waits until `name` is shown (or, with `shown` false, gone).
    bool WaitShown(const std::string& name, bool shown = true) const {
        return WaitUntil([&] { return Shown(name) == shown; }, 5000);
    }
};

TEST_F(DevicePages, FunctionTabsSwitchTheBodyAndWhatGoesWithIt) {
    StartProgram();
    SelectDevice("QLX40 Keyboard", "keyboard_device_key_light");
    ASSERT_TRUE(WaitShown("LightControlItem"));
    EXPECT_TRUE(Find("deng_Op_tab")->json["selected"].asBool());
    EXPECT_FALSE(Shown("cursor_Op_tab"));  // a keyboard has no pointer settings

    // Keys: their body; the Fn key cannot be assigned; the picture goes dark.
    Click(*Find("key_Op_tab"));
    EXPECT_TRUE(WaitShown("device_key_page"));
    EXPECT_FALSE(Shown("LightControlItem"));
    EXPECT_TRUE(Find("key_Op_tab")->json["selected"].asBool());
    EXPECT_FALSE(Find("deng_Op_tab")->json["selected"].asBool());
    EXPECT_FALSE(Find("key_110")->json["enabled"].asBool());
    EXPECT_TRUE(WaitUntil([&] { return Find("key_43")->json["lightAlpha"].asInt() == 0; }));

    Click(*Find("macro_Op_tab"));
    EXPECT_TRUE(WaitShown("device_macro_page"));
    // Clicking the chosen tab again keeps it chosen.
    Click(*Find("macro_Op_tab"));
    EXPECT_TRUE(Find("macro_Op_tab")->json["selected"].asBool());

    Click(*Find("deng_Op_tab"));
    EXPECT_TRUE(WaitShown("LightControlItem"));
    EXPECT_TRUE(Find("key_110")->json["enabled"].asBool());
    EXPECT_TRUE(WaitUntil([&] { return Find("key_43")->json["lightAlpha"].asInt() > 0; }));

    // The mouse: its pointer page, its tip gone; its side view shows its light strip.
    SelectDevice("QLX40 Mouse", "mouse_device_key_light");
    EXPECT_TRUE(Shown("device_tishi_info"));
    Click(*Find("cursor_Op_tab"));
    EXPECT_TRUE(WaitShown("device_cursor_page"));
    EXPECT_FALSE(Shown("device_tishi_info"));
    Click(*Find("mouse_device_seting_option_1"));
    EXPECT_TRUE(WaitShown("mouse_device_side_light"));
    EXPECT_FALSE(Shown("mouse_device_key_light"));
}

TEST_F(DevicePages, KeyboardPictureFollowsTheWave) {
    StartProgram("keyboard", 1);  // the keyboard's factory lighting is the wave
    SelectDevice("QLX40 Keyboard", "keyboard_device_key_light");
    const UiControl key = WaitForControl("key_43");
    const Json::Value& r = key.json["shownRect"];
    // The key's lit edge, beside its name.
    const int x = r[0].asInt() + 2, y = r[1].asInt() + r[3].asInt() / 2;
    std::set<std::array<int, 3>> seen;
    std::set<std::string> described;
    for (int i = 0; i < 8; ++i) {
        seen.insert(Pixel(x, y));
        described.insert(Find("key_43")->json["light"].asString());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_GE(seen.size(), 3u) << "the key's colour on the screen does not move";
    EXPECT_GE(described.size(), 3u) << "the key's light does not move";
    for (const auto& c : seen)
        EXPECT_GT(c[0] + c[1] + c[2], 150)
            << "a dark frame: " << c[0] << "," << c[1] << "," << c[2];
}
