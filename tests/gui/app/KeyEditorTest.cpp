// SPDX-License-Identifier: GPL-2.0-or-later
// The key assignment editor on the keyboard's and the mouse's pages: what each function page
// stores, what goes to the device, and the mouse's last left button.

#include "core/devices/MouseModel.h"
#include "core/keys/KeyTables.h"
#include "core/macros/MacroStore.h"
#include "gui/app/DevicesFixture.h"
#include "gui/keys/KeyController.h"
#include "gui/keys/KeySetControl.h"
#include "gui/ui/Controls.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class KeyEditor : public Devices {
  protected:
    // The device of `kind` selected, read, and its keys page shown.
    void Ready(int kind) {
        // Waits for all three virtual devices (keyboard, mouse and pad) to show their entries;
        // selecting earlier could find no entry and dereference null.
        ASSERT_TRUE(Until([&] { return ShownEntries() == 3; }));
        Entry(kind)->Select(true);
        // Polls until the key table capability exists and maps slot 0 to a position, the model is
        // open and the entry reports its connection, so clicks on the keys page act on a table
        // that has been read.
        ASSERT_TRUE(Until([&] {
            auto* keys = FindCapability<KeyTableCapability>(*Page(kind)->Model());
            return keys && keys->PositionOfSlot(0) >= 0 && Page(kind)->Model()->IsOpen() &&
                   Entry(kind)->HasConnected();
        }));
        // Must be set before the Click below, because Control finds page controls through kind_;
        // Ready must therefore run first in every test of this fixture.
        kind_ = kind;
        Click(Control("key_Op_tab"));
        // The editor exists only once the keys tab has been clicked, so it is looked up after that
        // click.
        editor = dynamic_cast<CKeySetControlUI*>(Control("KeySetControlItem"));
        ASSERT_NE(editor, nullptr);
    }
    CControlUI* Control(const char* name) { return PageControl(kind_, name); }
    CControlUI* Control(const QString& name) { return Control(qPrintable(name)); }
    DeviceModel& Model() { return *Page(kind_)->Model(); }
    // Reads a copy of the model's key list, so it tells what is stored, not what the editor's
    // controls show; the position is not range checked.
    uint32_t Code(int position) {
        return FindCapability<KeyTableCapability>(Model())
            ->GetKeyListCopy()[size_t(position)]
            .Code();
    }
    void Choose(const char* combo, int entry) {
        auto* c = dynamic_cast<CComboUI*>(Control(combo));
        ASSERT_NE(c, nullptr) << combo;
        c->SelectItem(entry, true);  // as the user's choice does
    }
    void ChooseFunction(int function) {
        // Goes through the editor to turn a function constant into its combo entry, so the tests
        // do not depend on the order of the combo's entries.
        Choose("keyset_function_combo", editor->FunctionIndexOf(function));
    }
    // Sets the text directly, with no key events; the editor takes it when the save button is
    // clicked.
    void Type(const char* edit, const char* text) { Control(edit)->SetText(QLatin1String(text)); }
    // Key buttons are named key_<position>, and clicking one selects that key in the editor.
    void SelectKey(int position) { Click(Control(QStringLiteral("key_%1").arg(position))); }
    // The slot of a keyboard key position in the keyboard's own key table.
    size_t SlotOf(int position) { return Keyboard()->Maps().slot[size_t(position)]; }
    // Writes macros through a separate MacroStore on the device's data folder, then tells the
    // macro capability and refreshes the page so its macro combos list them. For example,
    // MakeMacros(2, 2) adds two macros, each a down and an up of type 10, on button 4 and then
    // button 5, with delay 20.
    void MakeMacros(int count, int events) {
        MacroStore store;
        store.SetDataFolder(Model().GetUserDataDir());
        store.LoadMacroList();
        for (int i = 0; i < count; ++i) {
            store.AddMacro();
            std::vector<MacroEvent> list(static_cast<size_t>(events));
            for (int e = 0; e < events; ++e) {
                // Even indexes press and odd ones release, so an even event count ends with the
                // button released.
                list[size_t(e)].Action = e % 2 ? "up" : "down";
                list[size_t(e)].Type = 10;
                list[size_t(e)].Button = 4 + i;
                list[size_t(e)].SetDelay(20);
            }
            store.SaveMacro(list);
        }
        // Only a device with a macro capability is told; the page is refreshed in either case.
        if (auto* macros = FindCapability<MacroCapability>(Model())) macros->OnMacroListChanged();
        Page(kind_)->Refresh();
    }

    CKeySetControlUI* editor = nullptr;
    int kind_ = 0;
};

}  // namespace

// Each case picks a function page for key 3, saves it and checks the stored code. It then leaves
// the key and comes back, so the editor rebuilds its controls from the stored code, and saves
// again unchanged; the code must survive that round trip.
TEST_F(KeyEditor, EachFunctionPageStoresItsCodeAndShowsItBack) {
    Ready(kKindMouse);
    // Two macros, so that macro combo entry 1 exists for the macro case.
    MakeMacros(2, 2);
    struct Case {
        const char* name;
        std::function<void()> choose;
        uint32_t code;
        int page;
    };
    const Case cases[] = {
        {"mouse button",
         [&] {
             ChooseFunction(kFunctionMouseButton);
             Choose("keyset_mousekey_combo", 2);
         },
         0x100200, kFunctionMouseButton},
        {"swing",
         [&] {
             ChooseFunction(kFunctionSwing);
             Choose("keyset_mouseswing_combo", 1);
             Type("keyset_mouseswing_delay_edit", "2");
             Type("keyset_mouseswing_speed_edit", "3");
             Type("keyset_mouseswing_num_edit", "5");
         },
         0x112385, kFunctionSwing},
        {"wheel",
         [&] {
             ChooseFunction(kFunctionWheel);
             Choose("keyset_mousewheel_combo", 1);
             Type("keyset_mousewheel_delay_edit", "0");
             Type("keyset_mousewheel_speed_edit", "1");
             Type("keyset_mousewheel_num_edit", "1");
         },
         0x1201FF, kFunctionWheel},
        {"DPI",
         [&] {
             ChooseFunction(kFunctionDpi);
             Choose("keyset_mousedpi_combo", 2);
         },
         0x130300, kFunctionDpi},
        {"rapid fire",
         [&] {
             ChooseFunction(kFunctionRapidFire);
             Type("keyset_mousefire_interval_edit", "100");
             Type("keyset_mousefire_num_edit", "3");
         },
         0x146403, kFunctionRapidFire},
        {"media",
         [&] {
             ChooseFunction(kFunctionMedia);
             Choose("keyset_media_combo", 1);
         },
         0x30CD00, kFunctionMedia},
        {"system",
         [&] {
             ChooseFunction(kFunctionSystem);
             Choose("keyset_system_combo", 1);
         },
         0x400200, kFunctionSystem},
        {"macro, a number of times",
         [&] {
             ChooseFunction(kFunctionMacro);
             Choose("keyset_macro_combo", 1);
             Choose("keyset_macro_over_combo", kMacroRepeatCountEntry);
             Type("keyset_macro_cycle_edit", "3");
         },
         0x710103, kFunctionMacro},
        {"macro, a repeat mode",
         [&] {
             ChooseFunction(kFunctionMacro);
             Choose("keyset_macro_combo", 0);
             Choose("keyset_macro_over_combo", 2);
         },
         0x700002, kFunctionMacro},
        {"gun key",
         [&] {
             ChooseFunction(kFunctionGunKey);
             Choose("keyset_gunkey_combo", 2);
         },
         0x720200, kFunctionGunKey},
        {"combination",
         [&] {
             ChooseFunction(kFunctionCombination);
             Choose("keyset_combokey_combo", 4);
         },
         0x201006, kFunctionCombination},
        {"factory function", [&] { ChooseFunction(kFunctionDefault); }, 0x101000, kFunctionDefault},
    };
    // Its current tab is compared with each case's function constant, so tab indexes follow
    // function numbers.
    auto* pages = dynamic_cast<CTabLayoutUI*>(Control("function_switch_tablayout"));
    for (const Case& c : cases) {
        // Each case starts from a fresh selection of key 3, and the editor must open for it.
        SelectKey(3);
        ASSERT_TRUE(editor->IsEditorShown()) << c.name;
        c.choose();
        Click(Control("key_butt_keysave"));
        EXPECT_EQ(Code(3), c.code) << c.name;
        // Another key and back: the page and its controls show the code, and build it again.
        SelectKey(4);
        SelectKey(3);
        EXPECT_EQ(pages->GetCurSel(), c.page) << c.name;
        EXPECT_EQ(editor->FunctionOfEntry(
                      dynamic_cast<CComboUI*>(Control("keyset_function_combo"))->GetCurSel()),
                  c.page)
            << c.name;
        // A save with no change must give the same code, which proves the controls were filled
        // from it.
        Click(Control("key_butt_keysave"));
        EXPECT_EQ(Code(3), c.code) << c.name << " shown back";
    }
}

TEST_F(KeyEditor, KeyboardKeysComeFromThePickerAndReachTheKeyboard) {
    Ready(kKindKeyboard);
    const int keyA = 64, keyS = 65;
    // A snapshot of the simulated keyboard's key table; the expected table is built from it, so
    // any byte the save changes by mistake makes the comparison fail.
    const std::vector<uint8_t> tableBefore = keyboard->Area(SimArea::KeyTable);
    SelectKey(keyA);
    // The selected key carries mark 1; once key S is selected, key A's mark drops to 0.
    EXPECT_EQ(dynamic_cast<CDeviceKeyButtonUI*>(Control("key_64"))->GetMark(), 1);
    ChooseFunction(kFunctionKey);
    Click(Control("keyboard_key_79"));  // B: stored at once
    EXPECT_EQ(Code(keyA), 0x200005u);
    EXPECT_EQ(dynamic_cast<CDeviceKeyButtonUI*>(Control("key_64"))->GetKeyUnset(), 0);  // changed
    // The profile save button is enabled by the change and disabled again once the write has
    // reached the keyboard.
    EXPECT_TRUE(Control("key_butt_prosave")->IsEnabled());
    // A modifier joins the picked key.
    SelectKey(keyS);
    EXPECT_EQ(dynamic_cast<CDeviceKeyButtonUI*>(Control("key_64"))->GetMark(), 0);
    ChooseFunction(kFunctionKey);
    Click(Control("keyboard_key_77"));     // C
    Click(Control("key_ComBox_check_1"));  // Ctrl
    EXPECT_EQ(Code(keyS), 0x200106u);

    // Saved to the device: the two keys change and nothing else.
    Click(Control("key_butt_prosave"));
    // Each slot takes 3 bytes. Code 0x200005 changes only byte +2 of key A's slot to 0x05, and
    // 0x200106 sets bytes +1 and +2 of key S's slot to 0x01 and 0x06, its code's last two bytes.
    std::vector<uint8_t> expected = tableBefore;
    expected[3 * SlotOf(keyA) + 2] = 0x05;
    expected[3 * SlotOf(keyS) + 1] = 0x01;
    expected[3 * SlotOf(keyS) + 2] = 0x06;
    // The write is polled because it reaches the virtual device after the click returns.
    ASSERT_TRUE(Until([&] { return keyboard->Area(SimArea::KeyTable) == expected; }));
    EXPECT_TRUE(Until([&] { return !Control("key_butt_prosave")->IsEnabled(); }));

    // Cancel shows what is stored; default gives the keyboard its factory key at once.
    ChooseFunction(kFunctionMedia);
    // Cancel throws away the media choice: the editor goes back to the stored keyboard-key
    // function and the code is unchanged.
    Click(Control("key_butt_keycancel"));
    EXPECT_EQ(editor->FunctionOfEntry(editor->State().functionEntry), kFunctionKey);
    EXPECT_EQ(Code(keyS), 0x200106u);
    // The default button stores the key's DefaultKeyCodes value and writes it to the keyboard with
    // no profile save; key S's slot then holds 0x00 and 0x16.
    Click(Control("key_butt_keydefalut"));
    EXPECT_EQ(Code(keyS), DefaultKeyCodes[keyS].Value());
    expected[3 * SlotOf(keyS) + 1] = 0x00;
    expected[3 * SlotOf(keyS) + 2] = 0x16;
    EXPECT_TRUE(Until([&] { return keyboard->Area(SimArea::KeyTable) == expected; }));
}

TEST_F(KeyEditor, TheMouseKeepsItsLastLeftButton) {
    Ready(kKindMouse);
    {
        // Scoped, so the answerer and its timer go when the block ends and later message boxes are
        // not answered by it.
        PromptAnswer ok(1);
        SelectKey(0);  // the only left button cannot even be chosen
        EXPECT_EQ(ok.text, QStringLiteral("message_text_6"));
    }
    // After the refusal the editor stays closed for key 0.
    EXPECT_FALSE(editor->IsEditorShown());

    // Key 3 takes the left button; then key 0 may become the right one.
    SelectKey(3);
    ChooseFunction(kFunctionMouseButton);
    Choose("keyset_mousekey_combo", 0);
    Click(Control("key_butt_keysave"));
    // Key 3 now holds the code of combo entry 0 as well, so key 0 is no longer the only such key
    // and its editor opens.
    ASSERT_EQ(Code(3), 0x100100u);
    SelectKey(0);
    ASSERT_TRUE(editor->IsEditorShown());
    // Meanwhile key 3 loses its left button elsewhere (a tool, another window).
    ASSERT_EQ(FindCapability<KeyTableCapability>(Model())->SetKeyCode(3, 0x101000), 1);
    // The refresh makes the page see the change, so the save below finds key 0 the only left
    // button again and must refuse.
    Page(kKindMouse)->Refresh();
    ChooseFunction(kFunctionMouseButton);
    Choose("keyset_mousekey_combo", 2);
    {
        PromptAnswer ok(1);
        Click(Control("key_butt_keysave"));
        EXPECT_EQ(ok.text, QStringLiteral("message_text_6"));
    }
    // The refused save leaves key 0 with its earlier code.
    EXPECT_EQ(Code(0), 0x100100u);
    // The editor shows what the key does again: its factory left button.
    EXPECT_EQ(editor->FunctionOfEntry(editor->State().functionEntry), kFunctionDefault);
}

TEST_F(KeyEditor, MacrosTooLargeForTheDeviceKeepTheKeysToSend) {
    Ready(kKindKeyboard);
    std::vector<uint8_t> info = keyboard->Area(SimArea::Info);
    info[6] = 1;  // 128 bytes of macro memory
    ASSERT_TRUE(keyboard->SetArea(SimArea::Info, info));
    MakeMacros(1, 40);
    // Kept to prove that the refused profile save writes nothing to the key table.
    const std::vector<uint8_t> tableBefore = keyboard->Area(SimArea::KeyTable);
    SelectKey(64);
    ChooseFunction(kFunctionMacro);
    Choose("keyset_macro_combo", 0);
    Choose("keyset_macro_over_combo", 1);
    Click(Control("key_butt_keysave"));
    ASSERT_EQ(Code(64), 0x700001u);
    {
        PromptAnswer ok(1);
        Click(Control("key_butt_prosave"));
        // The size check answers with a message after the click, so the test waits for its text.
        ASSERT_TRUE(Until([&] { return !ok.text.isEmpty(); }));
        // 16 + 6 + 160 bytes are 54 too many, told in whole units of 4.
        EXPECT_TRUE(ok.text.contains(QStringLiteral("(52 "))) << ok.text.toStdString();
    }
    // The save button stays enabled, since the change has still not reached the keyboard.
    EXPECT_TRUE(Control("key_butt_prosave")->IsEnabled());
    EXPECT_EQ(keyboard->Area(SimArea::KeyTable), tableBefore);
}

TEST_F(KeyEditor, AProfileResetPutsTheEditorDefaultsBack) {
    Ready(kKindMouse);
    SelectKey(3);
    ChooseFunction(kFunctionRapidFire);
    Type("keyset_mousefire_interval_edit", "9");
    Type("keyset_mousefire_num_edit", "7");
    Click(Control("key_butt_keysave"));
    // The typed 9 and 7 show up as the code's last two bytes, just as 100 and 3 do in 0x146403.
    ASSERT_EQ(Code(3), 0x140907u);
    {
        // Accepts the reset prompt; the block ends once the click has returned.
        PromptAnswer yes(1);
        Click(Control("device_reset_btn"));
    }
    // Key 3 returns to 0x101000, the factory-function code of the first test.
    ASSERT_TRUE(Until([&] { return Code(3) == 0x101000u; }));
    // The reset also puts the rapid-fire inputs back to their defaults, interval "50" and count
    // "2", in the editor's state and in its edit control.
    ASSERT_TRUE(Until([&] { return editor->State().fireInterval == "50"; }));
    EXPECT_EQ(Control("keyset_mousefire_num_edit")->GetText(), QStringLiteral("2"));
    EXPECT_EQ(editor->FunctionOfEntry(editor->State().functionEntry), kFunctionDefault);
}

TEST_F(KeyEditor, CapturedKeysBecomeTheSelectedKeysCode) {
    Ready(kKindKeyboard);
    // The page's key controller takes keys captured from outside its controls and hands them to
    // the editor.
    KeyController* keys = Page(kKindKeyboard)->GetKeyController();
    ASSERT_NE(keys, nullptr);
    SelectKey(64);
    // CaptureKey returns false while the function page is not the keyboard-key page, and true when
    // it takes the key.
    EXPECT_FALSE(keys->CaptureKey(0x30, false));  // not on the keyboard-key page
    ChooseFunction(kFunctionKey);
    EXPECT_TRUE(keys->CaptureKey(0x1D, false));  // Left Ctrl: the modifier
    EXPECT_TRUE(keys->CaptureKey(0x30, false));  // B
    // Against 0x200005 for B alone in the previous test, the held Ctrl adds 0x100 to the code.
    EXPECT_EQ(Code(64), 0x200105u);
    EXPECT_EQ(Control("keyset_keyboard_text_edit")->GetText(), QStringLiteral("B"));
    EXPECT_FALSE(keys->CaptureKey(0x00, false));  // no key of the table
}
