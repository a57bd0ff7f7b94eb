// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/keys/KeyEditor.h"
#include "core/keys/KeyTables.h"

using namespace tavro;

namespace {

// An editor whose function choice lists the functions in an order of its own, as a skin may.
class KeyEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        s.functionEntries = {6, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
        FillMacroNames(s, {"m0", "m1", "m2"});
        ResetEditorValues(s);
        ShowKey(s, KeyListEntry::Make(21, 0x200035, 0x200035));  // the grave accent key
    }
    AssignmentCode Build() { return CurrentCode(BuildCode(s)); }
    // Selects the function as the user would.
    void Choose(int function) { SelectFunctionEntry(s, FunctionIndexOf(s, function)); }

    KeyEditorState s;
};

}  // namespace

TEST_F(KeyEditor, FunctionEntriesMapToPages) {
    EXPECT_EQ(FunctionIndexOf(s, 6), 0);
    EXPECT_EQ(FunctionIndexOf(s, 0), 1);
    EXPECT_EQ(FunctionIndexOf(s, 12), -1);
    EXPECT_EQ(FunctionOfEntry(s, 11), 11);
    EXPECT_EQ(FunctionOfEntry(s, 12), -1);
    EXPECT_EQ(FunctionOfEntry(s, -1), -1);
}

TEST_F(KeyEditor, ShownCodesBuildBackUnchanged) {
    struct Case {
        const char* name;
        uint32_t code;
        int page;
    } cases[] = {
        {"mouse button", 0x100400, kFunctionMouseButton},
        {"swing", 0x114385, kFunctionSwing},
        {"wheel", 0x1200FF, kFunctionWheel},
        {"DPI", 0x130200, kFunctionDpi},
        {"rapid fire", 0x147802, kFunctionRapidFire},
        {"picker key", 0x200004, kFunctionKey},
        {"picker modifier", 0x204000, kFunctionKey},
        {"key with modifiers", 0x200304, kFunctionKey},  // not in the picker
        {"M key from the picker", 0xD0A203, -1},         // no page for its type
        {"media", 0x302302, kFunctionMedia},
        {"system", 0x400400, kFunctionSystem},
        {"macro mode", 0x700201, kFunctionMacro},
        {"macro count", 0x71020A, kFunctionMacro},
        {"gun", 0x720300, kFunctionGunKey},
        {"combination", 0x201006, kFunctionCombination},
    };
    for (const Case& c : cases) {
        ShowCode(s, AssignmentCode::FromValue(c.code));
        if (c.page < 0) {
            EXPECT_FALSE(s.bodyVisible) << c.name;
            continue;
        }
        EXPECT_TRUE(s.bodyVisible) << c.name;
        EXPECT_EQ(s.page, c.page) << c.name;
        EXPECT_EQ(FunctionOfEntry(s, s.functionEntry), c.page) << c.name;
        EXPECT_EQ(Build().Value(), c.code) << c.name;
    }
    ShowCode(s, AssignmentCode::FromValue(0x201006));
    EXPECT_EQ(s.combination, 4);
}

TEST_F(KeyEditor, DefaultCodeShowsTheFactoryPage) {
    EXPECT_EQ(s.page, kFunctionDefault);  // current equals default, though it is a keyboard key
    EXPECT_TRUE(s.bodyVisible);
    ShowKey(s, KeyListEntry::Make(21, 0x100100, 0x200035));
    EXPECT_EQ(s.page, kFunctionMouseButton);
    ShowDefault(s);
    EXPECT_EQ(s.page, kFunctionDefault);
    EXPECT_EQ(CurrentCode(s.entry).Value(), 0x100100u);  // showing does not change it
    EXPECT_EQ(Build().Value(), 0x200035u);               // the factory page builds the default
    ShowCurrent(s);
    EXPECT_EQ(s.page, kFunctionDefault);
}

TEST_F(KeyEditor, CodesWithoutAPageHideTheBody) {
    for (uint32_t code : {0x150000u, 0x990000u, 0xA01B00u}) {
        s.bodyVisible = true;
        ShowCode(s, AssignmentCode::FromValue(code));
        EXPECT_FALSE(s.bodyVisible) << std::hex << code;
    }
    s.functionEntries = {0, 6};  // a page that does not offer mouse functions
    ShowCode(s, AssignmentCode::FromValue(0x100100));
    EXPECT_FALSE(s.bodyVisible);
    ShowCode(s, AssignmentCode::FromValue(0xB00000));  // special functions show page 11
    EXPECT_FALSE(s.bodyVisible);
}

TEST_F(KeyEditor, BuildingFromTheControls) {
    Choose(kFunctionSwing);
    s.swingDelay = "20";
    s.swingSpeed = "3";
    s.swingCount = "5";
    s.swingDirection = 1;
    EXPECT_EQ(Build().Value(), 0x114385u);

    Choose(kFunctionWheel);
    s.wheelDelay = "x";  // not a number: 0
    s.wheelSpeed = "";
    s.wheelCount = "1";
    s.wheelDirection = 1;
    EXPECT_EQ(Build().Value(), 0x1200FFu);

    Choose(kFunctionRapidFire);
    EXPECT_EQ(Build().Value(), 0x143202u);  // the defaults: 50 ms, 2 clicks
    s.fireInterval = "300";                 // kept in a byte
    EXPECT_EQ(Build().high, 300 & 0xFF);

    Choose(kFunctionMacro);
    s.macro = 2;
    s.macroRepeat = kMacroRepeatCountEntry;
    s.macroCycle = "10";
    EXPECT_EQ(Build().Value(), 0x71020Au);
    s.macroRepeat = 1;
    EXPECT_EQ(Build().Value(), 0x700201u);

    Choose(kFunctionKey);
    SelectPickerKey(s, 58);
    EXPECT_EQ(Build().Value(), 0x200004u);
    SelectPickerKey(s, 126);  // outside: none selected, the picker's first row
    EXPECT_EQ(GetPickerKey(s), 0);
    EXPECT_EQ(Build().Value(), 0x200029u);

    Choose(kFunctionGunKey);
    s.gunKey = 2;
    EXPECT_EQ(Build().Value(), 0x720200u);
    Choose(kFunctionMedia);
    s.media = 17;
    EXPECT_EQ(Build().Value(), 0x308A01u);
    s.media = -1;  // nothing chosen: the code stays
    EXPECT_EQ(Build().Value(), 0x308A01u);
    EXPECT_EQ(BuildCode(s).Position, 21);
}

TEST_F(KeyEditor, MacroCodesFollowTheMacroList) {
    ShowCode(s, AssignmentCode::FromValue(0x700302));  // macro 3 of 3 does not exist
    EXPECT_EQ(s.page, kFunctionMacro);
    EXPECT_EQ(s.macro, -1);
    EXPECT_EQ(s.macroRepeat, -1);
    EXPECT_FALSE(s.macroCycleVisible);
    SetCurrentCode(s, AssignmentCode::FromValue(0x100100));
    EXPECT_EQ(Build().Value(), 0x100100u);  // without a macro the current code stays

    ShowCode(s, AssignmentCode::FromValue(0x710107));
    EXPECT_EQ(s.macro, 1);
    EXPECT_EQ(s.macroRepeat, kMacroRepeatCountEntry);
    EXPECT_TRUE(s.macroCycleVisible);
    EXPECT_EQ(s.macroCycle, "7");

    s.macro = 2;
    RemoveMacroName(s, 1);
    EXPECT_EQ(s.macro, 1);  // the same macro, one place up
    RemoveMacroName(s, 1);
    EXPECT_EQ(s.macro, -1);
    SetMacroName(s, 0, "");
    SetMacroName(s, 0, "renamed");
    AddMacroName(s, "new");
    EXPECT_EQ(s.macroNames, (std::vector<std::string>{"renamed", "new"}));
    s.macro = 2;  // as many as there are names: none
    Choose(kFunctionMacro);
    EXPECT_EQ(Build().Value(), 0x100100u);
}

TEST_F(KeyEditor, SingleKeyCapture) {
    Choose(kFunctionKey);
    EXPECT_FALSE(CaptureKey(s, 0x00, false));  // not a key of the table

    ASSERT_TRUE(CaptureKey(s, 0x1D, true));  // Right Ctrl
    EXPECT_EQ(GetModifierOption(s), 1);
    EXPECT_TRUE(s.keyTextId.empty());
    EXPECT_EQ(Build().Value(), 0x201000u);  // a modifier alone

    ASSERT_TRUE(CaptureKey(s, 0x1E, false));  // A
    EXPECT_EQ(s.keyTextId, "keyboard_key_A");
    EXPECT_EQ(CurrentCode(s.entry).Value(), 0x200104u);
    EXPECT_EQ(Build().Value(), 0x200104u);  // saving keeps the captured key

    SelectModifierOption(s, 2);  // the user picks Shift instead
    EXPECT_EQ(Build().Value(), 0x200204u);
    ShowCode(s, AssignmentCode::FromValue(0x200304));  // shown with two modifiers
    EXPECT_EQ(GetModifierOption(s), 1);
    EXPECT_EQ(s.keyTextId, "keyboard_key_A");
    EXPECT_EQ(Build().Value(), 0x200304u);
    SelectModifierOption(s, 7);
    EXPECT_EQ(GetModifierOption(s), -1);

    // Each modifier selects its option, left and right alike.
    const int options[8] = {1, 2, 3, 4, 1, 2, 3, 4};
    for (int row = 0; row < 8; ++row) {
        ASSERT_TRUE(CaptureKey(s, kKeyTable[row].scan, kKeyTable[row].extended != 0));
        EXPECT_EQ(GetModifierOption(s), options[row]) << row;
    }

    // The picker's keys take the chosen modifier; its modifiers, Fn and M keys stand alone.
    Choose(kFunctionKey);
    const struct {
        int row, option;
        uint32_t code;
    } picks[] = {
        {58, 1, 0x200104}, {58, 4, 0x200804},  {58, 0, 0x200004},  {74, 1, 0x200200},
        {96, 2, 0xA00100}, {106, 3, 0xD0A201}, {104, 2, 0x200000},
    };
    for (const auto& p : picks) {
        SelectPickerKey(s, p.row);
        SelectModifierOption(s, p.option);
        EXPECT_EQ(Build().Value(), p.code) << p.row << " " << p.option;
    }
    ShowCode(s, AssignmentCode::FromValue(0x200005));  // a picker key shows without modifier
    EXPECT_EQ(GetModifierOption(s), 0);
    EXPECT_EQ(Build().Value(), 0x200005u);

    // A fresh page starts without a modifier: a key alone.
    Choose(kFunctionKey);
    ASSERT_TRUE(CaptureKey(s, 0x3B, false));  // F1
    EXPECT_EQ(GetModifierOption(s), 0);
    EXPECT_EQ(Build().Value(), 0x20003Au);
    SelectPickerKey(s, 94);  // a picker click replaces the capture
    EXPECT_EQ(Build().Value(), 0x20002Cu);
}

TEST_F(KeyEditor, ResetPutsTheDefaultsBack) {
    s.mouseButton = s.media = s.gunKey = 3;
    s.fireInterval = "9";
    s.macroCycle = "4";
    s.macroRepeat = 4;
    ResetEditorValues(s);
    EXPECT_EQ(s.mouseButton, 0);
    EXPECT_EQ(s.media, 0);
    EXPECT_EQ(s.gunKey, 0);
    EXPECT_EQ(s.macro, 0);
    EXPECT_EQ(s.macroRepeat, 0);
    EXPECT_EQ(s.fireInterval, "50");
    EXPECT_EQ(s.fireCount, "2");
    EXPECT_EQ(s.macroCycle, "1");
}
