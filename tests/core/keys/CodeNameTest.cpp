// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/keys/CodeName.h"

using namespace tavro;

TEST(CodeName, NamesEveryKindOfCode) {
    const TranslateFn tr = [](const std::string& key) { return "<" + key + ">"; };
    const std::vector<std::string> macros = {"Reload", "Combo", "Spray"};
    const std::optional<std::string> none;
    struct Case {
        uint32_t code;
        bool keyboard;
        std::optional<std::string> name;
    } cases[] = {
        // Keyboard keys: a row of the key table, or its modifier and key joined.
        {0x200204, true, "<keyboard_key_LShift>+<keyboard_key_A>"},
        {0x200304, true, "<keyboard_key_A>"},  // two modifiers: no row has both
        {0x20101E, true, "<keyboard_key_1>"},  // Right Ctrl with a key names the key
        {0x201006, true, "<custem_copy>"},     // a key combination wins
        {0x200000, true, "<com_key_nothing>"},
        {0x202000, true, "<keyboard_key_RShift>"},
        {0x000004, false, "<keyboard_key_A>"},
        {0x2000F0, true, none},  // no key has this usage
        // Mouse, DPI, media, system and edit shortcuts.
        {0x100200, false, "<mouse_key_right>"},
        {0x100800, true, "<mouse_key_back>"},
        {0x130300, false, "<mouse_key_DPI_loop>"},
        {0x30CD00, true, "<media_play>"},
        {0x309201, true, "<media_calc>"},
        {0x400200, true, "<system_sleep>"},
        {0x220004, true, "<custem_copy>"},
        {0x220009, true, none},
        // Fixed names.
        {0x114385, false, "<mouse_key_right_Swing>"},
        {0x110005, false, "<mouse_key_left_Swing>"},
        {0x1200FF, false, "<mouse_key_down_Swing>"},
        {0x120003, false, "<mouse_key_up_Swing>"},
        {0x147802, false, "<mouse_key_fire_key>"},
        {0x169001, false, "<mouse_key_DPI_shift>"},
        {0x230000, true, "<show_window>"},
        {0x230100, true, none},
        {0xA00000, false, "<com_key_nothing>"},
        {0xA00207, false, "<mouse_key_smart_key>"},
        {0xA01B00, false, "<keyboard_key_GM>"},
        {0xA00100, true, "<keyboard_key_FN>"},
        // Macros by the device's names, not translated.
        {0x700201, true, "Spray"},
        {0x710005, false, "Reload"},
        {0x710305, true, none},
        // Keyboard and mouse differ.
        {0xD0A201, true, "<keyboard_key_M1>"},
        {0xD0A201, false, "关闭"},
        {0x720100, false, "<gun_2_txt>"},
        {0x720100, true, "关闭"},
        // Silent types and unknown ones.
        {0x150000, true, none},
        {0x210000, true, none},
        {0x500000, true, none},
        {0x600000, false, none},
        {0xB00000, true, none},
        {0xC00000, true, none},
        {0x990000, true, "关闭"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeName(AssignmentCode::FromValue(c.code), c.keyboard, macros, tr), c.name)
            << std::hex << c.code << (c.keyboard ? " keyboard" : " mouse");
    }
}
