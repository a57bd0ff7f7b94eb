// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/macros/MacroEvent.h"
#include "core/profiles/JsonFile.h"

using namespace tavro;

// Delay may be a JSON string or an integer; DelayMs is expected to cap large values at 65535 even
// when the digits pass 64 bits, and to give 0 for text without digits, negatives or a missing key.
TEST(MacroEvent, DelaysReadInEitherForm) {
    struct Case {
        const char* json;
        uint16_t ms;
    } cases[] = {
        {R"({"Delay":"120"})", 120},
        {R"({"Delay":"007"})", 7},
        {R"({"Delay":0})", 0},
        {R"({"Delay":70000})", 65535},
        {R"({"Delay":"70000"})", 65535},
        {R"({"Delay":"99999999999999999999"})", 65535},
        {R"({"Delay":"abc"})", 0},
        {R"({"Delay":-5})", 0},
        {R"({})", 0},
    };
    for (const Case& c : cases) {
        Json::Value v;
        ASSERT_TRUE(JsonFile::Parse(c.json, v));
        EXPECT_EQ(MacroEvent::FromJson(v).DelayMs(), c.ms) << c.json;
    }
    MacroEvent e;
    // SetDelay caps the same way and stores the delay as a string.
    e.SetDelay(80000);
    EXPECT_EQ(e.Delay, "65535");
}

TEST(MacroEvent, DocumentsRoundTripKeepingTheDelayForm) {
    Json::Value doc;
    ASSERT_TRUE(JsonFile::Parse(R"({"Events":[
        {"Action":"down","Type":10,"Button":4,"Delay":0},
        {"Button":4,"Delay":"35","Type":10,"Action":"up"}]})",
                                doc));
    // EventsOf reads the Events array; the integer 0 stays integral and "35" stays a string, so
    // saving writes back the form that was read.
    const auto events = EventsOf(doc);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].IsDown());
    EXPECT_TRUE(events[0].Delay.isIntegral());
    EXPECT_EQ(events[1].Delay, "35");
    // The second object lists its keys in another order; JsonCpp objects compare by key, so the
    // round trip still matches.
    EXPECT_EQ(EventsToJson(events), doc["Events"]);
    // Input that is not an object gives no events.
    EXPECT_TRUE(EventsOf(Json::Value(5)).empty());
}

TEST(MacroEvent, NamesOfActions) {
    struct Case {
        const char* action;
        int type;
        int button;
        const char* name;
        bool keyboard;
        const char* style;
        const char* text;
    } cases[] = {
        {"down", 10, 0x04, "keyboard_key_A", true, "macro_label_down_style", ""},
        {"up", 10, 0x32, "keyboard_key_K42", true, "macro_label_up_style", ""},
        {"down", 10, 0xF0, "", true, "macro_label_down_style", ""},
        {"down", 9, 0x20, "keyboard_key_RShift", true, "macro_label_down_style", ""},
        {"up", 1, 0x08, "mouse_key_back", false, "macro_label_up_style", ""},
        {"down", 1, 0x10, "mouse_key_forward", false, "macro_label_down_style", ""},
        {"down", 4, 12, "mouse_move_to_left_text", false, "macro_label_text_style", "12"},
        {"up", 4, 3, "mouse_move_to_right_text", false, "macro_label_text_style", "3"},
        {"down", 5, 7, "mouse_move_to_up_text", false, "macro_label_text_style", "7"},
        {"up", 5, 0, "mouse_move_to_down_text", false, "macro_label_text_style", "0"},
        {"down", 2, 1, "", false, "macro_label_text_style", ""},
    };
    for (const Case& c : cases) {
        MacroEvent e;
        e.Action = c.action;
        e.Type = c.type;
        e.Button = c.button;
        // Types 10 and 9 count as keyboard and get a key name; an unknown key button gives an
        // empty name but stays keyboard; types 4 and 5 are moves whose direction follows type and
        // action and whose text is the Button as a number; type 2 has no name.
        const MacroEventView v = DescribeEvent(e);
        EXPECT_EQ(v.nameId, c.name) << c.type << "/" << c.button;
        EXPECT_EQ(v.keyboard, c.keyboard) << c.type;
        EXPECT_EQ(v.actionStyle, c.style) << c.type;
        EXPECT_EQ(v.actionText, c.text) << c.type;
    }
}
