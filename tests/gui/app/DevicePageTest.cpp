// SPDX-License-Identifier: GPL-2.0-or-later
// The parts of the program's device pages: what their pictures bind, how they show the
// device's lights, what their keys say, and how the function tabs switch the bodies.

#include "gui/app/AppTestSupport.h"
#include "gui/devices/FunctionPages.h"
#include "gui/devices/KeyPicture.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/ui/DialogBuilder.h"
#include "gui/ui/KeyButtons.h"
#include "gui/ui/List.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Builds a key list entry from a position, the code the key now has and its default code; the
// position is narrowed to 16 bits, so it has to stay within 0–65535.
KeyListEntry Entry(int position, uint32_t code, uint32_t defaultCode) {
    return KeyListEntry::Make(uint16_t(position), code, defaultCode);
}

}  // namespace

// Fixture that loads device page layouts into windows of their own and holds them in pages until
// TearDown, so the pictures bound to them within a test keep pointing at live controls.
class DevicePageParts : public Shell {
  protected:
    // A device page of the program's skin, shown as a window of its own.
    CControlUI* Page(const char* layout) {
        // The builder parses the layout against the shell window's paint manager, and any errors
        // it collects fail the test with one message per line.
        CDialogBuilder builder;
        pages.emplace_back(builder.Create(QLatin1String(layout), wnd.get(), &wnd->PaintManager()));
        EXPECT_TRUE(builder.Errors().isEmpty()) << builder.Errors().join('\n').toStdString();
        // Each page gets a fixed size and is waited on until it is exposed, because later checks
        // on painting and visibility depend on it being on screen.
        pages.back()->Widget()->resize(1040, 560);
        pages.back()->Widget()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pages.back()->Widget()));
        return pages.back().get();
    }
    void TearDown() override {
        // The pages are destroyed before the shell's own teardown runs; they were created against
        // wnd and its paint manager.
        pages.clear();
        Shell::TearDown();
    }
    std::vector<std::unique_ptr<CControlUI>> pages;
};

// Each row holds a layout, the device kind, and the key and light counts passed to Bind, then how
// many keys, lights and second lights the picture should find, and whether it has a logo. For
// example, the keyboard is bound with 170 keys and 170 lights but its layout yields 112 of each,
// and the headset is bound with 13 lights but yields none.
TEST_F(DevicePageParts, EachKindBindsItsKeysAndLights) {
    const struct {
        const char* layout;
        int kind, keyCount, lightCount;
        int keys, lights, secondLights;
        bool logo;
    } kinds[] = {
        {"XML/DeviceXml/keyboarddevice.xml", 1, 170, 170, 112, 112, 0, false},
        {"XML/DeviceXml/mousedevice.xml", 2, 11, 15, 11, 15, 7, true},
        {"XML/DeviceXml/mousepaddevice.xml", 3, 0, 15, 0, 15, 0, false},
        {"XML/DeviceXml/hs6533device.xml", 7, 0, 13, 0, 0, 0, false},
    };
    for (const auto& k : kinds) {
        CKeyPicture picture;
        picture.Bind(wnd->PaintManager(), Page(k.layout), k.kind, k.keyCount, k.lightCount);
        int keys = 0, lights = 0;
        // Positions 0–199 reach past every count passed to Bind, so a control bound beyond its
        // count would still be counted here; each key found must be named key_<position>.
        for (int i = 0; i < 200; ++i) {
            keys += picture.Key(i) != nullptr;
            lights += picture.Light(i) != nullptr;
            if (picture.Key(i)) {
                EXPECT_EQ(picture.Key(i)->GetName(), QStringLiteral("key_%1").arg(i)) << k.layout;
            }
        }
        EXPECT_EQ(keys, k.keys) << k.layout;
        EXPECT_EQ(lights, k.lights) << k.layout;
        EXPECT_EQ(picture.SecondLightCount(), k.secondLights) << k.layout;
        EXPECT_EQ(picture.Logo() != nullptr, k.logo) << k.layout;
        // A select panel is expected exactly when the layout has lights.
        EXPECT_EQ(picture.GetSelectPanel() != nullptr, k.lights > 0) << k.layout;
        // Every light starts white.
        for (int i = 0; i < k.lightCount; ++i)
            if (CDeviceKeyButtonUI* light = picture.Light(i)) {
                EXPECT_EQ(light->LightColor(), QColor(Qt::white)) << k.layout << " " << i;
            }
    }
}

// The page is built by hand to probe the binding rules. key_5 names light_7 in its user data,
// key_200 lies beyond the key count, and KEY_6 differs only in case. A bare "key" and "light_x"
// carry no index, light_8 is a light by its name alone, and light_999 is beyond the light count.
TEST_F(DevicePageParts, NamesAndUserDataBindAsThePagesRead) {
    // A keyboard picture built by hand: a key that is also a light, one beyond the key count,
    // names that are no indexed names.
    auto* page = new CHorizontalLayoutUI;
    // The fixture takes ownership, so the hand-built page lives until TearDown like the loaded
    // ones.
    pages.emplace_back(page);
    page->SetManager(&wnd->PaintManager());
    auto* panel = new CSelectPanelUI;
    panel->SetName(QStringLiteral("keyboard_device_key_light"));
    page->Add(panel);
    for (const auto& [name, data] :
         std::vector<std::pair<const char*, const char*>>{{"key_5", "light_7"},
                                                          {"key_200", ""},
                                                          {"KEY_6", ""},
                                                          {"key", "light_x"},
                                                          {"light_8", ""},
                                                          {"key_9", "light_999"}}) {
        auto* key = new CDeviceKeyButtonUI;
        key->SetName(QLatin1String(name));
        key->SetUserData(QLatin1String(data));
        panel->Add(key);
    }
    CKeyPicture picture;
    picture.Bind(wnd->PaintManager(), page, 1, 170, 170);
    // The single control key_5 serves as both key 5 and light 7.
    EXPECT_EQ(picture.Key(5), picture.Light(7));
    EXPECT_EQ(picture.Key(6)->GetName(), QStringLiteral("KEY_6"));  // prefixes ignore case
    EXPECT_EQ(picture.Light(8)->GetName(), QStringLiteral("light_8"));
    // key_9 still binds as a key even though its light_999 is out of range.
    EXPECT_NE(picture.Key(9), nullptr);
    int bound = 0;
    for (int i = 0; i < 170; ++i)
        bound += (picture.Key(i) != nullptr) + (picture.Light(i) != nullptr);
    // Five bindings in all: key 5, light 7, key 6, light 8 and key 9; key_200, "key" and "light_x"
    // add none.
    EXPECT_EQ(bound, 5);
}

TEST_F(DevicePageParts, PaintsOnlyWhatChangedAndNothingWhileNotShown) {
    CControlUI* page = Page("XML/DeviceXml/keyboarddevice.xml");
    CKeyPicture picture;
    picture.Bind(wnd->PaintManager(), page, 1, 170, 170);
    // Position i gets (i, 255−i, 2i) at full alpha, and 2i wraps in uint8_t from 128 on. Position
    // 43, for example, gets (43, 212, 86).
    std::vector<LightColor> colours(170);
    for (int i = 0; i < 170; ++i)
        colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(2 * i), 255};

    // Paint returns how many lights it changed. All 112 change here, because each one starts
    // white.
    EXPECT_EQ(picture.Paint(colours, false), 112);  // every key leaves its first white
    EXPECT_EQ(picture.Light(43)->LightColor(), QColor(43, 212, 86));
    // Painting the same colours again changes nothing.
    EXPECT_EQ(picture.Paint(colours, false), 0);
    colours[43] = {1, 2, 3, 255};
    colours[104] = {9, 9, 9, 255};  // a position the picture has no key for
    // Of the two edits, only position 43 has a light, so one light changes.
    EXPECT_EQ(picture.Paint(colours, false), 1);
    // Passing true darkens all 112 lights, which leaves their alpha at 0.
    EXPECT_EQ(picture.Paint(colours, true), 112);  // the keyboard's other pages: dark
    EXPECT_EQ(picture.Light(43)->GetLightAlpha(), 0);

    // Minimised or hidden, the picture costs nothing and keeps what it showed.
    page->Widget()->showMinimized();
    // The short wait lets the minimised state take effect before painting.
    QTest::qWait(50);
    EXPECT_EQ(picture.Paint(colours, false), 0);
    page->Widget()->hide();
    EXPECT_EQ(picture.Paint(colours, false), 0);
    // While hidden, a light keeps the alpha of the last visible paint.
    EXPECT_EQ(picture.Light(43)->GetLightAlpha(), 0);
    page->Widget()->showNormal();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page->Widget()));
    // Once shown again, every light differs from its dark state, so all 112 paint.
    EXPECT_EQ(picture.Paint(colours, false), 112);
}

// The mouse has 15 front lights and 7 second lights; the second lights sit on page 1 of
// mouse_device_seting_layout.
TEST_F(DevicePageParts, MouseLightsShowOnBothPicturesWhenShown) {
    CControlUI* page = Page("XML/DeviceXml/mousedevice.xml");
    CKeyPicture picture;
    picture.Bind(wnd->PaintManager(), page, 2, 11, 15);
    std::vector<LightColor> colours(15, LightColor{10, 20, 30, 200});
    // The side view is the second page of the pictures: hidden until chosen.
    EXPECT_EQ(picture.Paint(colours, false), 15);
    EXPECT_EQ(picture.SecondLight(0)->LightColor(), QColor(Qt::white));
    wnd->PaintManager()
        .FindSubControlByName<CTabLayoutUI>(page, QStringLiteral("mouse_device_seting_layout"))
        ->SelectItem(1);
    // With the side view selected, only the 7 second lights change, because the front ones already
    // carry these colours.
    EXPECT_EQ(picture.Paint(colours, false), 7);
    EXPECT_EQ(picture.SecondLight(6)->LightColor(), QColor(10, 20, 30));
    // Alpha is kept apart from the colour: the light shows (10, 20, 30) with alpha 200.
    EXPECT_EQ(picture.SecondLight(6)->GetLightAlpha(), 200);
}

TEST_F(DevicePageParts, KeyboardKeysNameTheirKeyAndWhatTheyDo) {
    CResourceManager::Instance().LoadLanguage(QStringLiteral("lang/en_US.xml"));
    CControlUI* page = Page("XML/DeviceXml/keyboarddevice.xml");
    CKeyPicture picture;
    picture.Bind(wnd->PaintManager(), page, 1, 170, 170);
    // Each row gives an entry (position, current code, default code), the key text, the key-unset
    // flag and the tooltip. Q's text comes from its default code while the right side of its tip
    // comes from its current code; keyUnset is 1 only in the rows whose two codes match.
    const struct {
        KeyListEntry entry;
        const char* text;
        int keyUnset;
        const char* tip;
    } keys[] = {
        {Entry(0, 0x200029, 0x200029), "Esc", 1, "Esc → Esc"},
        {Entry(43, 0x200004, 0x200014), "Q", 0, "Q → A"},
        {Entry(44, 0x700100, 0x20001A), "W", 0, "W → second"},
        {Entry(45, 0x201006, 0x200008), "E", 0, "E → Copy"},
        {Entry(108, 0x200000, 0x20002C), "Space", 0, "Space → No key"},
        {Entry(17, 0x309201, 0x309201), "Calc", 1, "Calc → Calculator"},  // its own code
    };
    std::vector<KeyListEntry> list;
    for (const auto& k : keys)
        list.push_back(k.entry);
    // W's code takes its name from the second of the names passed here.
    picture.ShowKeyboardCaptions(list, {"first", "second"});
    for (const auto& k : keys) {
        const CDeviceKeyButtonUI* key = picture.Key(k.entry.Position);
        EXPECT_EQ(key->GetText(), QString::fromUtf8(k.text)) << k.text;
        EXPECT_EQ(key->GetKeyUnset(), k.keyUnset) << k.text;
        EXPECT_EQ(key->GetToolTip(), QString::fromUtf8(k.tip)) << k.text;
    }
    // A code without a name keeps what the key said; another language names the keys anew.
    picture.ShowKeyboardCaptions({Entry(43, 0x500000, 0x200014)}, {});
    EXPECT_EQ(picture.Key(43)->GetToolTip(), QStringLiteral("Q → A"));
    // After switching to zh_CN, showing the same list again renames the keys and their functions.
    CResourceManager::Instance().LoadLanguage(QStringLiteral("lang/zh_CN.xml"));
    picture.ShowKeyboardCaptions(list, {"first", "second"});
    EXPECT_EQ(picture.Key(108)->GetText(), QStringLiteral("空格"));
    EXPECT_EQ(picture.Key(108)->GetToolTip(), QStringLiteral("空格 → 无按键"));
}

TEST_F(DevicePageParts, MouseButtonsTellTheirFunctionsInTipsAndTheList) {
    CResourceManager::Instance().LoadLanguage(QStringLiteral("lang/en_US.xml"));
    CControlUI* page = Page("XML/DeviceXml/mousedevice.xml");
    CKeyPicture picture;
    picture.Bind(wnd->PaintManager(), page, 2, 11, 15);
    auto* list = wnd->PaintManager().FindSubControlByName<CListUI>(
        page, QStringLiteral("device_setkeyinfo_list"));
    ASSERT_NE(list, nullptr);
    // Only buttons 0 and 2 are given, and button 2's current code differs from its default.
    picture.ShowMouseCaptions({Entry(0, 0x100100, 0x100100), Entry(2, 0x130100, 0x100400)}, {},
                              list);
    // The list grows far enough to reach button 2, so button 1's row exists but stays hidden.
    ASSERT_EQ(list->GetCount(), 3);  // rows up to the last button named
    // Returns the text of child label of row k; label 0 is the button's name and label 1 its
    // function.
    auto row = [&](int k, int label) {
        return static_cast<CContainerUI*>(list->GetItemAt(k))->GetItemAt(label)->GetText();
    };
    EXPECT_EQ(row(0, 0), QStringLiteral("Left button"));
    EXPECT_EQ(row(2, 0), QStringLiteral("Middle button"));
    EXPECT_EQ(row(2, 1), QStringLiteral("DPI up"));
    EXPECT_TRUE(list->GetItemAt(2)->IsVisible());
    EXPECT_FALSE(list->GetItemAt(1)->IsVisible());  // not named yet
    // A button's tip joins its name and its function with a newline.
    EXPECT_EQ(picture.Key(2)->GetToolTip(), QStringLiteral("Middle button\nDPI up"));
    picture.ShowLogoTip("Wave");
    // The logo tip has three lines, and the last one joins "Whole mouse:" with the effect name
    // passed in.
    EXPECT_EQ(picture.Logo()->GetToolTip(), QStringLiteral("Logo\nLighting\nWhole mouse: Wave"));
}

TEST_F(DevicePageParts, FunctionPagesShowTheirBodies) {
    struct Layout {
        const char* file;
        int kind;
    };
    const Layout keyboard{"XML/DeviceXml/keyboarddevice.xml", 1},
        mouse{"XML/DeviceXml/mousedevice.xml", 2}, pad{"XML/DeviceXml/mousepaddevice.xml", 3},
        headset{"XML/DeviceXml/hs6533device.xml", 7};
    // Page number, then the pages of "device_function_switch" and "device_key_function_switch"
    // shown afterwards, starting from (0, 0); and the body control then shown.
    const struct {
        Layout layout;
        int number, function, key;
        const char* body;
    } cases[] = {
        {keyboard, 1, 0, 0, "LightControlItem"},  {keyboard, 2, 0, 1, "device_key_page"},
        {keyboard, 3, 1, 0, "device_macro_page"}, {keyboard, 4, 3, 0, "device_system_page"},
        {mouse, 5, 2, 0, "device_cursor_page"},   {mouse, 4, 3, 0, "device_system_page"},
        {pad, 4, 0, 2, "device_extra_page"},      {headset, 6, 0, 1, "device_voice_page"},
        {headset, 7, 0, 2, "device_magic_page"},  {headset, 8, 1, 0, "device_virtual_page"},
        {keyboard, 9, 0, 0, "LightControlItem"},
    };
    CPaintManagerUI& pm = wnd->PaintManager();
    for (const auto& c : cases) {
        CControlUI* page = Page(c.layout.file);
        CKeyPicture picture;
        // Every kind is bound with 170 keys and 170 lights; positions its layout lacks stay empty,
        // as the first test shows.
        picture.Bind(pm, page, c.layout.kind, 170, 170);
        // ShowFunctionPage returns whether it could switch the page to the requested number.
        ASSERT_TRUE(ShowFunctionPage(pm, page, c.layout.kind, c.number, picture)) << c.body;
        auto current = [&](const char* name) {
            return pm.FindSubControlByName<CTabLayoutUI>(page, QLatin1String(name))->GetCurSel();
        };
        EXPECT_EQ(current("device_function_switch"), c.function) << c.body;
        EXPECT_EQ(current("device_key_function_switch"), c.key) << c.body;
        EXPECT_TRUE(pm.FindSubControlByName(page, QLatin1String(c.body))->Widget()->isVisible())
            << c.body;
    }
    // The window's root is not one of the loaded device pages, so showing a function page there
    // fails.
    EXPECT_FALSE(ShowFunctionPage(pm, wnd->PaintManager().GetRoot(), 1, 2, CKeyPicture()));
}

TEST_F(DevicePageParts, FunctionPagesCarryWhatGoesWithThem) {
    CPaintManagerUI& pm = wnd->PaintManager();
    CControlUI* keyboardPage = Page("XML/DeviceXml/keyboarddevice.xml");
    CKeyPicture keyboard;
    keyboard.Bind(pm, keyboardPage, 1, 170, 170);
    // The Fn key is for the lighting, not for assigning.
    for (const auto& [number, enabled] : {std::pair{2, false}, {3, false}, {1, true}}) {
        ShowFunctionPage(pm, keyboardPage, 1, number, keyboard);
        EXPECT_EQ(keyboard.Key(110)->IsEnabled(), enabled) << number;
    }
    CControlUI* mousePage = Page("XML/DeviceXml/mousedevice.xml");
    CKeyPicture mouse;
    mouse.Bind(pm, mousePage, 2, 11, 15);
    // The tip control starts out visible and is hidden once mouse page 1 is shown.
    CControlUI* tip = pm.FindSubControlByName(mousePage, QStringLiteral("device_tishi_info"));
    EXPECT_TRUE(tip->IsVisible());
    ShowFunctionPage(pm, mousePage, 2, 1, mouse);
    EXPECT_FALSE(tip->IsVisible());
    // Tab names map to page numbers regardless of case, and an unknown name such as key_Op_tab2
    // gives 0.
    EXPECT_EQ(FunctionPageOfTab(QStringLiteral("Virtual7.1_Op_tab")), 8);
    EXPECT_EQ(FunctionPageOfTab(QStringLiteral("KEY_OP_TAB")), 2);
    EXPECT_EQ(FunctionPageOfTab(QStringLiteral("key_Op_tab2")), 0);
}

TEST_F(DevicePageParts, FoldedProfileMenuLetsThePageCloseUp) {
    CControlUI* page = Page("XML/DeviceXml/keyboarddevice.xml");
    auto* profiles = wnd->PaintManager().FindSubControlByName<CDeviceProfileUI>(
        page, QStringLiteral("DeviceProfileItem"));
    ASSERT_NE(profiles, nullptr);
    // This is the height with the profile menu spread out.
    const int spread = profiles->GetFixedHeight();
    ASSERT_TRUE(profiles->IsProfileMenuShown());
    profiles->ShowProfileMenu(false);
    // The second fold changes nothing more: the height drops only once, by 42.
    profiles->ShowProfileMenu(false);  // once is enough
    EXPECT_FALSE(profiles->IsProfileMenuShown());
    EXPECT_EQ(profiles->GetFixedHeight(), spread - 42);  // the row of 34 and the gap of 8
    profiles->ShowProfileMenu(true);
    // Unfolding the menu restores the original height exactly.
    EXPECT_EQ(profiles->GetFixedHeight(), spread);
}
