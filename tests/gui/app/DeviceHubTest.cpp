// SPDX-License-Identifier: GPL-2.0-or-later
// The main window with the program's device hub on virtual devices: entries, pages, hot-plug,
// the wireless link, the editors on the pages and the end.

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "core/devices/KeyboardModel.h"
#include "core/devices/MouseModel.h"
#include "core/hid/VirtualHidBackend.h"
#include "core/keys/AssignmentCode.h"
#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "core/protocol/CommandReport.h"
#include "gui/app/AppDeviceHub.h"
#include "gui/app/CommandHost.h"
#include "gui/app/DevicesFixture.h"
#include "gui/devices/DevicePage.h"
#include "gui/devices/DevicePower.h"
#include "gui/lighting/LightControl.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/ui/ColorPalette.h"
#include "gui/ui/Containers.h"
#include "gui/ui/KeyButtons.h"
#include "gui/ui/MsgWnd.h"
#include "sim/VirtualDevice.h"

using namespace tavro;
using namespace tavro::test;

TEST_F(Devices, EveryVirtualDeviceGetsItsEntryAndPage) {
    ASSERT_TRUE(Until([&] { return ShownEntries() == 3; }));
    EXPECT_FALSE(Find("No_device_Link")->IsVisible());
    const struct {
        int kind;
        const char* pageClass;
        const char* name;
    } expected[] = {{kKindMouse, "TalvenUSBDevice", "QLX40 Mouse"},
                    {kKindKeyboard, "TalvenKeyboardDevice", "QLX40 Keyboard"},
                    {kKindMousePad, "TalvenMousePadDevice", "QLX40 Mouse Pad"}};
    for (const auto& e : expected) {
        CDeviceOptionUI* entry = Entry(e.kind);
        ASSERT_NE(entry, nullptr) << e.kind;
        EXPECT_EQ(entry->GetDevice()->GetClass(), QLatin1String(e.pageClass));
        EXPECT_EQ(entry->GetDevice()->GetKind(), e.kind);
        EXPECT_EQ(wnd->PaintManager()
                      .FindSubControlByName(entry, QStringLiteral("device_select_name"))
                      ->GetText(),
                  QLatin1String(e.name));
        EXPECT_EQ(PageControl(e.kind, "device_connection")->GetText(), QStringLiteral("USB cable"));
    }
    // One entry is selected and its page and power indicator are the ones shown.
    CDeviceOptionUI* selected = wnd->SelectedEntry();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(wnd->FindControl<CTabLayoutUI>(QStringLiteral("device_switch"))->GetCurSel(),
              selected->GetBoundPage());
    EXPECT_EQ(wnd->FindControl<CTabLayoutUI>(QStringLiteral("device_power_switch"))->GetCurSel(),
              selected->GetPowerIndex());
    // Choosing another device shows its page.
    Click(wnd->PaintManager().FindSubControlByName(Entry(kKindMousePad),
                                                   QStringLiteral("device_select")));
    EXPECT_EQ(wnd->SelectedDevice(), Page(kKindMousePad));
    EXPECT_TRUE(Page(kKindMousePad)->Widget()->isVisible());
    wnd->SelectNextEntry(1);  // the list wraps round
    EXPECT_EQ(wnd->SelectedDevice(), Page(kKindMouse));

    // 500 ms after it opened, the keyboard is read and its page shows its lighting; chosen, its
    // picture is painted. (Not chosen, its paint timer runs only for a moment after it
    // connects, too short to be seen reliably.)
    Entry(kKindKeyboard)->Select(true);
    ASSERT_TRUE(Until([&] { return Keyboard()->RecordRead(); }));
    ASSERT_TRUE(Until([&] {
        return Page(kKindKeyboard)->LightItem()->GetSelectedMode() ==
               Keyboard()->GetLightInfo().SelectItem;
    }));
    auto* modes = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_modeSelect"));
    EXPECT_EQ(modes->GetCount(), int(Keyboard()->NameLists().defaultLightNames.size()));
    // The modes are shown by their names in the language.
    const std::string& mode = Keyboard()->NameLists().defaultLightNames[size_t(modes->GetCurSel())];
    ASSERT_TRUE(CResourceManager::Instance().HasText(QString::fromStdString(mode))) << mode;
    EXPECT_EQ(modes->GetItemText(modes->GetCurSel()),
              CResourceManager::Instance().GetText(QString::fromStdString(mode)));
    EXPECT_TRUE(
        Until([&] { return Entry(kKindKeyboard)->IsTimerRunning(CDeviceOptionUI::kTimerPaint); }));
}

// A device's page is built when it first shows, and the editors of its function pages other
// than lighting when one of those pages is first opened (all of a page's together); what the
// device holds shows in them at once. Until then the entry tells the connection.
TEST_F(Devices, PagesAndEditorsAreBuiltWhenFirstShown) {
    ASSERT_TRUE(Until([&] { return ShownEntries() == 3; }));
    CTalvenUSBDevice* pad = Entry(kKindMousePad)->GetDevice();
    ASSERT_NE(wnd->SelectedDevice(), pad);
    EXPECT_FALSE(pad->IsBuilt());
    EXPECT_EQ(pad->LightItem(), nullptr);
    EXPECT_EQ(pad->GetSelectPanel(), nullptr);
    EXPECT_EQ(wnd->PaintManager()
                  .FindSubControlByName(Entry(kKindMousePad), QStringLiteral("device_select_state"))
                  ->GetText(),
              QStringLiteral("USB cable"));
    // Built in the language chosen meanwhile.
    wnd->ApplyLanguage(0);
    Click(wnd->PaintManager().FindSubControlByName(Entry(kKindMousePad),
                                                   QStringLiteral("device_select")));
    EXPECT_TRUE(pad->IsBuilt());
    EXPECT_EQ(PageControl(kKindMousePad, "device_connection")->GetText(),
              QStringLiteral("USB 有线"));
    ASSERT_NE(pad->LightItem(), nullptr);
    EXPECT_TRUE(pad->LightItem()->Widget()->isVisible());
    // The entry paints the picture it now has; the editor knows what the hub told the others.
    EXPECT_NE(pad->GetSelectPanel(), nullptr);
    EXPECT_TRUE(
        Until([&] { return Entry(kKindMousePad)->IsTimerRunning(CDeviceOptionUI::kTimerPaint); }));
    EXPECT_TRUE(pad->LightItem()->IsSameModeAvailable());

    auto* mouse = FindCapability<DpiCapability>(*Page(kKindMouse)->Model());
    ASSERT_TRUE(Until([&] { return mouse->DpiOfStage(0) > 0; }));
    const struct {
        int kind;
        const char* tab;
        const char* other;  // a control of another lazy page, built as well
    } cases[] = {{kKindKeyboard, "macro_Op_tab", "KeySetControlItem"},
                 {kKindMouse, "key_Op_tab", "DPI_edit_0"}};
    for (const auto& c : cases) {
        Entry(c.kind)->Select(true);
        CTalvenUSBDevice* page = Page(c.kind);
        EXPECT_FALSE(page->EditorsBuilt()) << c.kind;
        EXPECT_EQ(PageControl(c.kind, c.other), nullptr) << c.kind;
        EXPECT_EQ(page->GetKeyController(), nullptr) << c.kind;
        Click(PageControl(c.kind, c.tab));
        EXPECT_TRUE(page->EditorsBuilt()) << c.kind;
        EXPECT_NE(PageControl(c.kind, c.other), nullptr) << c.kind;
        EXPECT_NE(page->GetKeyController(), nullptr) << c.kind;
    }
    EXPECT_EQ(PageControl(kKindMouse, "DPI_edit_0")->GetText(),
              QString::number(mouse->DpiOfStage(0)));
}

// The device list's light work follows what can be seen: the selected device's picture while
// the pointer is over the window, and a device streamed from the computer even while the
// window is hidden; nothing else wakes.
TEST_F(Devices, LightWorkFollowsThePictureOnScreenAndTheStream) {
    KeyboardReady();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(wnd.get(), &enter);
    CDeviceOptionUI* board = Entry(kKindKeyboard);
    CDeviceOptionUI* rodent = Entry(kKindMouse);
    ASSERT_TRUE(Until([&] { return board->IsTimerRunning(CDeviceOptionUI::kTimerPaint); }));
    EXPECT_TRUE(board->IsWatching());
    EXPECT_TRUE(Keyboard()->LightWanted());
    ASSERT_TRUE(Until([&] { return Page(kKindMouse)->Model()->IsOpen(); }));
    EXPECT_FALSE(rodent->IsWatching());
    EXPECT_FALSE(Page(kKindMouse)->Model()->LightWanted());

    // Another device's picture: the keyboard's light work stops, the mouse's starts.
    rodent->Select(true);
    EXPECT_TRUE(Until([&] { return !board->IsTimerRunning(CDeviceOptionUI::kTimerPaint); }));
    EXPECT_FALSE(Keyboard()->LightWanted());
    EXPECT_TRUE(rodent->IsWatching());
    board->Select(true);
    ASSERT_TRUE(Until([&] { return board->IsWatching(); }));

    // Hidden: no picture, no paint.
    wnd->hide();
    EXPECT_TRUE(Until([&] { return !board->IsTimerRunning(CDeviceOptionUI::kTimerPaint); }));
    EXPECT_FALSE(board->IsWatching());
    EXPECT_FALSE(Keyboard()->LightWanted());

    // The screen mode streams the keyboard's colours from the computer: the frames keep
    // flowing to the device although nobody sees the window.
    Keyboard()->Post(DeviceOp::kChangeLight, [](DeviceModel& model) {
        LightRecord info = model.GetLightInfo();
        info.SelectItem = 30;
        model.SetLightInfo(info);
        model.ApplyProfile();
        return OperationDone{};
    });
    ASSERT_TRUE(Until([&] { return board->IsTimerRunning(CDeviceOptionUI::kTimerPaint); }));
    EXPECT_TRUE(Keyboard()->LightWanted());
    keyboard->ClearRequests();
    EXPECT_TRUE(Until([&] {
        const std::vector<SimRequest> sent = keyboard->Requests();
        return std::count_if(sent.begin(), sent.end(),
                             [](const SimRequest& r) { return r.bytes[3] == kCmdLightFrame; }) >= 3;
    }));
}

TEST_F(Devices, UnpluggedDeviceLeavesTheListAndComesBackAsItWas) {
    ASSERT_TRUE(Until([&] { return ShownEntries() == 3; }));
    Entry(kKindKeyboard)->Select(true);
    DeviceModel* model = Page(kKindKeyboard)->Model();

    // The selected device goes: the first device still there is selected.
    keyboard->Unplug(SimRoute::Cable);
    ASSERT_TRUE(Until([&] { return !Entry(kKindKeyboard)->IsShown(); }));
    EXPECT_EQ(ShownEntries(), 2);
    EXPECT_EQ(wnd->SelectedDevice(), Page(kKindMouse));
    EXPECT_EQ(PageControl(kKindKeyboard, "device_connection")->GetText(),
              QStringLiteral("Not connected"));
    EXPECT_FALSE(Entry(kKindKeyboard)->IsTimerRunning(CDeviceOptionUI::kTimerConnect));

    // Back again, with the same model (and profile state).
    keyboard->Plug(SimRoute::Cable);
    ASSERT_TRUE(Until([&] { return Entry(kKindKeyboard)->IsShown(); }));
    EXPECT_EQ(Page(kKindKeyboard)->Model(), model);
    EXPECT_EQ(wnd->SelectedDevice(), Page(kKindMouse));  // the user's choice stays

    // With every device gone the no-device page covers the pages.
    for (VirtualDevice* d : {keyboard.get(), mouse.get(), pad.get()})
        d->Unplug(SimRoute::Cable);
    ASSERT_TRUE(Until([&] { return ShownEntries() == 0; }));
    EXPECT_TRUE(Find("No_device_Link")->IsVisible());
    EXPECT_EQ(wnd->SelectedEntry(), nullptr);
    EXPECT_EQ(wnd->FindControl<CTabLayoutUI>(QStringLiteral("device_switch"))->GetCurSel(), 0);
    pad->Plug(SimRoute::Cable);
    ASSERT_TRUE(Until([&] { return Entry(kKindMousePad)->IsShown(); }));
    EXPECT_FALSE(Find("No_device_Link")->IsVisible());
    EXPECT_EQ(wnd->SelectedDevice(), Page(kKindMousePad));
}

TEST_F(Devices, KeyboardOnItsReceiverIsListedOnlyWhileItAnswers) {
    // The keyboard reaches the program through its receiver only, switched off.
    keyboard->SetPoweredOn(false);
    keyboard->Plug(SimRoute::Receiver);
    keyboard->Unplug(SimRoute::Cable);
    ASSERT_TRUE(Until([&] { return ShownEntries() == 2; }));
    CDeviceOptionUI* entry = Entry(kKindKeyboard);
    ASSERT_TRUE(Until([&] { return Keyboard()->commandChannel.open.load(); }));
    EXPECT_TRUE(Keyboard()->commandChannel.receiverMode.load());
    EXPECT_FALSE(entry->IsShown());

    // The connection timer finds it not linked: the entry stays hidden and it tries again.
    const int retries = entry->GetLinkRetries();
    entry->OnTimer(CDeviceOptionUI::kTimerConnect);
    ASSERT_TRUE(Until([&] { return entry->GetLinkRetries() > retries; }));
    EXPECT_FALSE(entry->IsShown());
    EXPECT_TRUE(entry->IsTimerRunning(CDeviceOptionUI::kTimerConnect));
    EXPECT_EQ(PageControl(kKindKeyboard, "device_connection")->GetText(),
              QStringLiteral("2.4 GHz receiver"));

    // Switched on, it is shown, read and watched.
    keyboard->SetPoweredOn(true);
    entry->OnTimer(CDeviceOptionUI::kTimerConnect);
    ASSERT_TRUE(Until([&] { return entry->IsShown(); }));
    EXPECT_EQ(entry->GetLinkRetries(), 0);
    EXPECT_TRUE(Keyboard()->RecordRead());
    EXPECT_TRUE(entry->IsTimerRunning(CDeviceOptionUI::kTimerLink));

    // Switched off again, the link watch hides it, and shows it once it answers.
    keyboard->SetPoweredOn(false);
    entry->OnTimer(CDeviceOptionUI::kTimerLink);
    EXPECT_TRUE(Until([&] { return !entry->IsShown(); }));
    EXPECT_TRUE(Keyboard()->IsOpen());  // the receiver stays open
    keyboard->SetPoweredOn(true);
    entry->OnTimer(CDeviceOptionUI::kTimerLink);
    EXPECT_TRUE(Until([&] { return entry->IsShown(); }));
}

TEST_F(Devices, LightingChangesAreStoredAndSentToTheDevice) {
    KeyboardReady();
    KeyboardModel& model = *Keyboard();
    CLightControlUI* editor = Page(kKindKeyboard)->LightItem();
    ASSERT_NE(editor, nullptr);
    auto* modes = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_modeSelect"));
    const std::vector<std::string>& names = model.NameLists().defaultLightNames;
    const int breath =
        int(std::find(names.begin(), names.end(), "light_mode_breath") - names.begin());
    ASSERT_LT(size_t(breath), names.size());

    modes->SelectItem(breath, true);  // as the user's choice does
    const int breathCode = model.NameLists().defaultLightValues[breath];
    ASSERT_TRUE(Until([&] { return keyboard->Area(SimArea::Params)[1] == breathCode; }));
    EXPECT_EQ(model.GetLightInfo().SelectItem, breath);
    EXPECT_EQ(model.Profile().GetLightInfo().SelectItem, breath);

    // Changes in quick succession each keep the ones before.
    auto* brightness = dynamic_cast<CSliderUI*>(PageControl(kKindKeyboard, "deng_light_slider"));
    brightness->SetValue(1);
    brightness->SendNotify(QStringLiteral("valuechanged"));
    auto* speed = dynamic_cast<CSliderUI*>(PageControl(kKindKeyboard, "deng_speed_slider"));
    const int newSpeed = model.GetLightInfo().Speed == 2 ? 3 : 2;
    speed->SetValue(newSpeed);
    speed->SendNotify(QStringLiteral("valuechanged"));
    ASSERT_TRUE(Until([&] { return model.GetLightInfo().Speed == newSpeed; }));
    EXPECT_EQ(keyboard->Area(SimArea::Params)[2], 1);
    EXPECT_EQ(model.GetLightInfo().Light, 1);

    // A swatch gives its colour and ends the colour cycle.
    Click(PageControl(kKindKeyboard, "color_option_0"));
    const QColor red = editor->GetSwatchColour(0);
    ASSERT_TRUE(Until([&] {
        const std::vector<uint8_t> p = keyboard->Area(SimArea::Params);
        return QColor(p[6], p[7], p[8]) == red;
    }));
    const std::vector<uint8_t> params = keyboard->Area(SimArea::Params);
    EXPECT_EQ(params[5], 0);  // multicolour off
    EXPECT_EQ(QColor(params[6], params[7], params[8]), red);
    EXPECT_FALSE(editor->GetMulticolour());
    EXPECT_TRUE(
        dynamic_cast<COptionUI*>(PageControl(kKindKeyboard, "color_option_0"))->IsSelected());
    EXPECT_EQ(KeyboardModel::LastSwatchNumber(), 1);
    // The other pages keep their own marks.
    Page(kKindMouse)->LightItem()->SetColourDisplay(editor->GetSwatchColour(3));
    EXPECT_TRUE(
        dynamic_cast<COptionUI*>(PageControl(kKindKeyboard, "color_option_0"))->IsSelected());

    // Saved in the profile document: a new start shows the same.
    model.UseSelectedProfile();
    EXPECT_EQ(model.GetLightInfo().SelectItem, breath);
    EXPECT_EQ(model.GetLightInfo().Light, 1);
}

TEST_F(Devices, EditorOffersWhatTheModeHas) {
    KeyboardReady();
    // What each control is for the user: E enabled, D disabled, H hidden; "-" not checked.
    const char* const controls[] = {"deng_7color_check", "deng_edit_R",       "color_option_0",
                                    "deng_Color_Pallet", "deng_light_slider", "deng_speed_slider",
                                    "deng_FXL_check",    "deng_same_mode"};
    const struct Case {
        int kind, mode;
        bool sameAvailable;
        const char* states;  // one letter for each of `controls`
        const char* first;   // the first direction option's label, if the mode has its own
        const char* shown;   // a group the mode shows, if any
    } cases[] = {
        {kKindKeyboard, 20, false, "DDDDDDDH", nullptr, nullptr},  // off
        {kKindKeyboard, 0, true, "DDDDDDDH", nullptr, nullptr},
        {kKindKeyboard, 28, true, "DDDDDDDH", nullptr, nullptr},
        {kKindKeyboard, 31, true, "DDDDDDDH", nullptr, nullptr},
        {kKindKeyboard, 20, true, "DDDDDDDE", nullptr, nullptr},  // off lights in step
        {kKindKeyboard, 1, true, "EEEEEEEH", "light_set_right_to_left_text", nullptr},
        {kKindKeyboard, 23, true, "EEEEEEDE", nullptr, nullptr},
        {kKindKeyboard, 7, true, "EEEEEEDH", nullptr, nullptr},
        {kKindKeyboard, 12, false, "DDDDEEEH", "light_set_down_to_up_text", nullptr},
        {kKindKeyboard, 18, false, "DDDDEDEH", "light_set_outside_to_inside_text", nullptr},
        {kKindKeyboard, 17, false, "DDDDEH-H", nullptr, "light_combo_ZZCCmodeSelectLayout"},
        {kKindKeyboard, 19, false, "DEEDEHDH", nullptr, "lightcustom_layout"},
        {kKindKeyboard, 29, false, "----EH-H", nullptr, "light_combo_AudiomodeSelectLayout"},
        {kKindMouse, 0, true, "EEEEEEEH", "light_set_down_to_up_text", nullptr},
        {kKindMouse, 4, true, "EEEEEEDH", nullptr, nullptr},  // the mouse offers no press
        {kKindMouse, 3, true, "DEEEEDDH", nullptr, nullptr},
        {kKindMouse, 11, true, "----EH-H", nullptr, "light_combo_AudiomodeSelectLayout"},
        {kKindMousePad, 3, true, "DEEEEDDE", nullptr, nullptr},
        {kKindMousePad, 8, true, "DDDDDDDE", nullptr, nullptr},
        {kKindMousePad, 6, true, "DDDDDDDH", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Shown and checked in one go: no refresh of the device's own comes between.
        CLightControlUI* editor = Page(c.kind)->LightItem();
        ASSERT_NE(editor, nullptr);
        LightRecord record = Page(c.kind)->Model()->GetLightInfo();
        record.SelectItem = uint8_t(c.mode);
        editor->SetSameModeAvailable(c.sameAvailable);
        editor->ApplyLightRecord(record);
        const std::string where =
            "kind " + std::to_string(c.kind) + " mode " + std::to_string(c.mode);
        EXPECT_TRUE(PageControl(c.kind, "light_combo_modeSelect")->IsEnabled()) << where;
        for (size_t i = 0; i < std::size(controls); ++i) {
            CControlUI* control = PageControl(c.kind, controls[i]);
            ASSERT_NE(control, nullptr) << controls[i];
            bool visible = control->IsVisible();
            for (CControlUI* p = control->GetParent(); p && p != editor && visible;
                 p = p->GetParent())
                visible = p->IsVisible();
            const char state = !visible ? 'H' : control->IsEnabled() ? 'E' : 'D';
            if (c.states[i] != '-') {
                EXPECT_EQ(state, c.states[i]) << where << " " << controls[i];
            }
        }
        if (c.first) {
            EXPECT_EQ(PageControl(c.kind, "deng_FXL_check")->GetRawText(), QLatin1String(c.first))
                << where;
        }
        for (const char* group : {"light_combo_ZZCCmodeSelectLayout", "lightcustom_layout",
                                  "light_combo_AudiomodeSelectLayout"}) {
            CControlUI* g = PageControl(c.kind, group);
            ASSERT_NE(g, nullptr) << group;
            EXPECT_EQ(g->IsVisible(), c.shown && !strcmp(group, c.shown)) << where << " " << group;
        }
        auto* tabs = dynamic_cast<CTabLayoutUI*>(PageControl(c.kind, "light_color_tablayout"));
        EXPECT_EQ(tabs->GetCurSel(), c.mode == (c.kind == kKindKeyboard ? 29 : 11) ? 1 : 0)
            << where;
    }
}

TEST_F(Devices, TypedColourNumbersAreTakenWithinRange) {
    KeyboardReady();
    KeyboardModel& model = *Keyboard();
    auto* modes = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_modeSelect"));
    modes->SelectItem(6, true);  // steady colour
    ASSERT_TRUE(Until([&] { return model.GetLightInfo().SelectItem == 6; }));
    CLightControlUI* editor = Page(kKindKeyboard)->LightItem();
    auto* multi = dynamic_cast<CCheckBoxUI*>(PageControl(kKindKeyboard, "deng_7color_check"));
    auto* green = dynamic_cast<CEditUI*>(PageControl(kKindKeyboard, "deng_edit_G"));
    const struct {
        const char* typed;
        int value;
        const char* shown;
    } cases[] = {{"300", 255, "255"}, {"", 0, "0"}, {"42", 42, "42"}};
    for (const auto& c : cases) {
        multi->SetCheck(true, true);
        ASSERT_TRUE(Until([&] { return keyboard->Area(SimArea::Params)[5] == 1; }));
        green->setFocus();
        green->selectAll();
        QTest::keyClick(green, Qt::Key_Backspace);
        QTest::keyClicks(green, QLatin1String(c.typed));
        QTest::keyClick(green, Qt::Key_Return);
        ASSERT_TRUE(Until([&] {
            const std::vector<uint8_t> p = keyboard->Area(SimArea::Params);
            return p[7] == c.value && p[5] == 0;
        })) << c.typed;
        EXPECT_EQ(green->GetText(), QLatin1String(c.shown));
        EXPECT_EQ(model.GetLightInfo().Green, c.value);
        EXPECT_FALSE(editor->GetMulticolour());
    }

    // The palette takes the device out of a same-mode synchronisation; a swatch does not.
    model.Light().LightSynced = 1;
    Click(PageControl(kKindKeyboard, "color_option_3"));
    ASSERT_TRUE(Until([&] {
        return QColor(model.GetLightInfo().Red, model.GetLightInfo().Green,
                      model.GetLightInfo().Blue) == editor->GetSwatchColour(3);
    }));
    EXPECT_EQ(model.Light().LightSynced.load(), 1);
    EXPECT_EQ(editor->GetColourText(0), QString::number(editor->GetSwatchColour(3).red()));
    auto* palette = dynamic_cast<CColorPaletteUI*>(PageControl(kKindKeyboard, "deng_Color_Pallet"));
    palette->SetSelectColor(QColor(10, 20, 30));
    palette->SendNotify(QStringLiteral("colorchanged"));
    ASSERT_TRUE(Until([&] { return model.GetLightInfo().Blue == 30; }));
    EXPECT_EQ(model.Light().LightSynced.load(), 0);
    EXPECT_EQ(editor->GetColourText(0), QStringLiteral("10"));
}

TEST_F(Devices, KeysClickedOrDraggedOverTakeTheColourInThePerKeyMode) {
    KeyboardReady();
    auto table = [&] {
        const std::vector<uint8_t> t = keyboard->Area(SimArea::LightTables);
        return std::vector<uint8_t>(t.begin(), t.begin() + 512);  // group 0's
    };
    // Paints the keys while the keyboard shows `mode`: the table's nibbles that changed, and
    // what they became.
    auto paint = [&](int mode, const std::function<void()>& input) {
        auto* modes = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_modeSelect"));
        modes->SelectItem(mode, true);
        // The keyboard shows the mode and, in the per-key mode, the first group's colours.
        if (mode == 19)
            dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_custommodeSelect"))
                ->SelectItem(0, true);
        EXPECT_TRUE(Until([&] {
            const std::vector<uint8_t> t = table();
            return keyboard->Area(SimArea::Params)[1] == mode &&
                   (mode != 19 || std::any_of(t.begin(), t.end(), [](uint8_t b) { return b; }));
        }));
        const std::vector<uint8_t> before = table();
        input();
        std::map<int, int> changed;
        auto compare = [&] {
            const std::vector<uint8_t> after = table();
            changed.clear();
            for (size_t i = 0; i < 512; ++i)
                for (int half : {0, 4})
                    if (((before[i] >> half) & 15) != ((after[i] >> half) & 15))
                        changed[int(i * 2 + half / 4)] = (after[i] >> half) & 15;
            return !changed.empty();
        };
        if (mode == 19) Until(compare);
        QTest::qWait(300);  // and nothing more comes
        compare();
        return changed;
    };
    const auto clickKeys = [&] {
        Click(PageControl(kKindKeyboard, "color_option_0"));
        for (const char* key : {"key_22", "key_64", "key_89"})
            Click(PageControl(kKindKeyboard, key));
    };
    EXPECT_TRUE(paint(6, clickKeys).empty());  // another mode: the keys are not painted

    std::map<int, int> changed = paint(19, clickKeys);
    EXPECT_EQ(changed.size(), 3u);
    for (const auto& [light, swatch] : changed)
        EXPECT_EQ(swatch, 1) << light;  // the first swatch

    // A drag over keys paints those it met.
    auto* panel =
        dynamic_cast<CSelectPanelUI*>(PageControl(kKindKeyboard, "keyboard_device_key_light"));
    ASSERT_NE(panel, nullptr);
    changed = paint(19, [&] {
        Click(PageControl(kKindKeyboard, "color_option_5"));
        for (int i = 0; i < panel->GetCount(); ++i)
            if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(panel->GetItemAt(i)))
                key->SetDragSelected(key->GetName() == QLatin1String("key_22") ||
                                     key->GetName() == QLatin1String("key_23"));
        panel->SendNotify(QStringLiteral("click_select_end"));
    });
    EXPECT_EQ(changed.size(), 2u);
    for (const auto& [light, swatch] : changed)
        EXPECT_EQ(swatch, 6) << light;

    // Every key dark, and the group keeps it.
    changed = paint(19, [&] { Click(PageControl(kKindKeyboard, "custom_off_color_btn")); });
    EXPECT_FALSE(changed.empty());
    for (const auto& [light, swatch] : changed)
        EXPECT_EQ(swatch, 0) << light;
}

TEST_F(Devices, MusicColoursAreKeptAsTheMusicPanelChoosesThem) {
    KeyboardReady();
    KeyboardModel& model = *Keyboard();
    auto* modes = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_modeSelect"));
    modes->SelectItem(29, true);
    ASSERT_TRUE(Until([&] { return model.GetLightInfo().SelectItem == 29; }));
    CLightControlUI* editor = Page(kKindKeyboard)->LightItem();
    auto music = [&] { return model.GetAudioLightInfo(); };

    // The foreground: a swatch gives it its colour and ends its colour cycle.
    Click(PageControl(kKindKeyboard, "audio_FgColor_check"));
    // The seven-colour check is offered once the page shows the foreground chosen.
    CControlUI* sevenColours = PageControl(kKindKeyboard, "deng_7audiocolor_check");
    auto* sevenCheck = dynamic_cast<CCheckBoxUI*>(sevenColours);
    ASSERT_NE(sevenCheck, nullptr);
    ASSERT_TRUE(Until([&] {
        return music().ColorTypeFlags == 1 && sevenColours->IsEnabled() &&
               sevenCheck->GetCheck() == (music().SevenColorFlags != 0);
    }));
    // The check follows each click, whichever way it starts (its default is on); it ends on.
    const int clicks = sevenCheck->GetCheck() ? 2 : 1;
    for (int click = 0; click < clicks; ++click) {
        const int expected = sevenCheck->GetCheck() ? 0 : 1;
        Click(sevenColours);
        ASSERT_TRUE(Until([&] { return music().SevenColorFlags == expected; })) << click;
        ASSERT_TRUE(Until([&] { return sevenCheck->GetCheck() == (expected == 1); })) << click;
    }
    Click(PageControl(kKindKeyboard, "audiocolor_option_2"));
    const QColor swatch = editor->GetAudioSwatchColour(2);
    ASSERT_TRUE(Until([&] {
        const AudioLightRecord r = music();
        return QColor(r.FgColorR, r.FgColorG, r.FgColorB) == swatch && r.SevenColorFlags == 0;
    }));
    EXPECT_EQ(editor->GetAudioColourText(0), QString::number(swatch.red()));

    // The background: a typed number, then none.
    Click(PageControl(kKindKeyboard, "audio_BkColor_check"));
    ASSERT_TRUE(Until([&] { return music().ColorTypeFlags == 0; }));
    auto* red = dynamic_cast<CEditUI*>(PageControl(kKindKeyboard, "deng_audioedit_R"));
    red->setFocus();
    red->selectAll();
    QTest::keyClicks(red, QStringLiteral("999"));
    QTest::keyClick(red, Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return music().BkColorR == 255; }));
    EXPECT_EQ(red->GetText(), QStringLiteral("255"));
    Click(PageControl(kKindKeyboard, "Close_bkColor_btn"));
    ASSERT_TRUE(Until([&] { return music().BkColorR == 0; }));
    EXPECT_EQ(QColor(music().FgColorR, music().FgColorG, music().FgColorB), swatch);

    // The rings picture has no colours to choose.
    auto* pictures =
        dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_audiomodeSelect"));
    pictures->SelectItem(3, true);
    ASSERT_TRUE(Until([&] { return music().AudioMode == 3; }));
    EXPECT_FALSE(PageControl(kKindKeyboard, "light_audiocolor_layout")->IsEnabled());
    EXPECT_FALSE(PageControl(kKindKeyboard, "audiocolorpallet_layout")->IsEnabled());
    pictures->SelectItem(0, true);
    EXPECT_TRUE(PageControl(kKindKeyboard, "light_audiocolor_layout")->IsEnabled());

    // Kept in the profile; none of it is the light record's.
    EXPECT_EQ(model.GetLightInfo().SelectItem, 29);
    model.UseSelectedProfile();
    EXPECT_EQ(QColor(music().FgColorR, music().FgColorG, music().FgColorB), swatch);
}

TEST_F(Devices, MusicModeSaysWhenItHearsNothing) {
    KeyboardReady();
    auto* modes = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_modeSelect"));
    CControlUI* status = PageControl(kKindKeyboard, "light_music_status");
    ASSERT_NE(status, nullptr);
    modes->SelectItem(29, true);
    EXPECT_TRUE(status->IsVisible());  // no helper sends anything here
    // Spectrum blocks come: it hears; they stop: it says so again.
    hub.FeedAudio(1, std::string(4 * 64, '\0'));
    EXPECT_TRUE(hub.SoundSourceLive());
    EXPECT_FALSE(status->IsVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->IsVisible(); },
                                AppDeviceHub::kSoundSourceQuietMs + 3000));
    // Other modes have nothing to hear.
    modes->SelectItem(6, true);
    EXPECT_FALSE(status->IsVisible());
}

TEST_F(Devices, SameModeLightsEveryDeviceInStepUntilOneIsChanged) {
    KeyboardReady();
    // Every device read (a read-back ends a synchronisation).
    ASSERT_TRUE(Until([&] {
        for (int kind : {kKindMouse, kKindMousePad})
            if (!Entry(kind)->HasConnected()) return false;
        return true;
    }));
    KeyboardModel& model = *Keyboard();
    DeviceModel& mouseModel = *Page(kKindMouse)->Model();
    DeviceModel& padModel = *Page(kKindMousePad)->Model();
    auto* modes = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_modeSelect"));
    CControlUI* same = PageControl(kKindKeyboard, "deng_same_mode");

    // A mode the others have no counterpart of offers no press.
    modes->SelectItem(7, true);
    ASSERT_TRUE(Until([&] { return model.GetLightInfo().SelectItem == 7; }));
    EXPECT_FALSE(same->IsVisible());

    modes->SelectItem(23, true);  // blink
    ASSERT_TRUE(Until([&] { return model.GetLightInfo().SelectItem == 23; }));
    ASSERT_TRUE(same->IsVisible());
    Click(same);
    ASSERT_TRUE(Until([&] {
        return mouse->Area(SimArea::Params)[1] == 4 && pad->Area(SimArea::Params)[1] == 4;
    }));
    for (int kind : {kKindKeyboard, kKindMouse, kKindMousePad}) {
        EXPECT_EQ(Page(kind)->Model()->Light().LightSynced.load(), 1) << kind;
        EXPECT_TRUE(Until([&] { return Entry(kind)->IsSynchronised(); })) << kind;
    }
    EXPECT_EQ(mouseModel.GetLightInfo().SelectItem, 4);
    EXPECT_TRUE(Until([&] { return Page(kKindMouse)->LightItem()->GetSelectedMode() == 4; }));
    padModel.UseSelectedProfile();  // kept in its profile
    EXPECT_EQ(padModel.GetLightInfo().SelectItem, 4);

    // The mouse's own change takes only the mouse out.
    Entry(kKindMouse)->Select(true);
    auto* brightness = dynamic_cast<CSliderUI*>(PageControl(kKindMouse, "deng_light_slider"));
    brightness->SetValue(1);
    brightness->SendNotify(QStringLiteral("valuechanged"));
    ASSERT_TRUE(Until([&] { return !Entry(kKindMouse)->IsSynchronised(); }));
    EXPECT_EQ(mouseModel.Light().LightSynced.load(), 0);
    EXPECT_EQ(model.Light().LightSynced.load(), 1);
    EXPECT_EQ(padModel.Light().LightSynced.load(), 1);
    EXPECT_TRUE(Entry(kKindKeyboard)->IsSynchronised());

    // The zone choice leaves the keyboard in step.
    Entry(kKindKeyboard)->Select(true);
    auto* zones = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_ZZCCmodeSelect"));
    ASSERT_GT(zones->GetCount(), 2);
    zones->SelectItem(2, true);
    ASSERT_TRUE(Until([&] { return keyboard->Area(SimArea::Params)[18] == 2; }));
    EXPECT_EQ(model.Light().LightSynced.load(), 1);

    // One device left listed: nothing lights in step, and no press is offered.
    mouse->Unplug(SimRoute::Cable);
    pad->Unplug(SimRoute::Cable);
    ASSERT_TRUE(Until([&] { return ShownEntries() == 1; }));
    EXPECT_EQ(model.Light().LightSynced.load(), 0);
    EXPECT_FALSE(same->IsVisible());
    EXPECT_TRUE(Until([&] { return !Entry(kKindKeyboard)->IsSynchronised(); }));
}

// The headset as well.
class WithHeadset : public Devices {
  protected:
    std::unique_ptr<VirtualDevice> headset = VirtualDevice::Create(SimKind::Headset, backend);
};

TEST_F(WithHeadset, HeadsetPageOffersNoLighting) {
    ASSERT_TRUE(Until([&] { return ShownEntries() == 4; }));
    Entry(kKindHeadset)->Select(true);
    // It has no lights: no lighting tab or editor, its page opens on its sound.
    ASSERT_TRUE(Until(
        [&] { return PageControl(kKindHeadset, "device_voice_page")->Widget()->isVisible(); }));
    EXPECT_FALSE(PageControl(kKindHeadset, "deng_Op_tab")->IsVisible());
    EXPECT_FALSE(Page(kKindHeadset)->LightItem()->Widget()->isVisible());
    EXPECT_TRUE(PageControl(kKindHeadset, "6533_voice_Op_tab")->IsVisible());
    // The other pages keep theirs.
    Entry(kKindMousePad)->Select(true);
    EXPECT_TRUE(Until([&] { return Page(kKindMousePad)->LightItem()->Widget()->isVisible(); }));
}

TEST_F(Devices, ProfileManagerActsOnTheSelectedDevice) {
    KeyboardReady();
    CDeviceProfileUI* profiles = Page(kKindKeyboard)->ProfileItem();
    ASSERT_NE(profiles, nullptr);
    auto* combo = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "device_profile_combo"));
    ASSERT_EQ(combo->GetCount(), 1);

    {
        PromptAnswer no(0);
        Click(PageControl(kKindKeyboard, "device_add_btn"));
        EXPECT_EQ(no.text, QStringLiteral("message_text_27"));
    }
    EXPECT_EQ(combo->GetCount(), 1);  // declined
    {
        PromptAnswer yes(1);
        Click(PageControl(kKindKeyboard, "device_add_btn"));
    }
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetItemText(1), QStringLiteral("profile2"));
    EXPECT_EQ(combo->GetCurSel(), 0);  // the device stays on its profile
    {
        PromptAnswer yes(1);
        Click(PageControl(kKindKeyboard, "device_copy_btn"));
    }
    EXPECT_EQ(combo->GetItemText(2), QStringLiteral("Profile1 copy"));

    // Renaming to another profile's name is refused with a notice.
    profiles->SetNameEditText(QStringLiteral("PROFILE2"));
    {
        PromptAnswer ok(1);
        Click(PageControl(kKindKeyboard, "device_profile_edit_save_btn"));
        EXPECT_EQ(ok.text, QStringLiteral("message_text_5"));
    }
    profiles->SetNameEditText(QStringLiteral("Arena"));
    Click(PageControl(kKindKeyboard, "device_profile_edit_save_btn"));
    EXPECT_EQ(combo->GetItemText(0), QStringLiteral("Arena"));

    // Choosing a profile switches the device to it a moment later, and downloads its record.
    std::string third;
    {
        auto lock = Keyboard()->LockState();
        ProfileList& list = Keyboard()->Profiles();
        ASSERT_EQ(list.GetProfileCount(), 3);
        third = list.GetProfilePath(2);
    }
    Json::Value doc = JsonFile::ReadJsonFile(third);
    Json::Value& light = doc["Device"][0]["LightInfo"];
    light["Light"] = 2;
    light["MultiColor"] = 0;
    light["Red"] = 10;
    light["Green"] = 20;
    light["Blue"] = 30;
    ASSERT_TRUE(JsonFile::Write(third, doc));
    ASSERT_NE(keyboard->Area(SimArea::Params)[6], 10);
    keyboard->ClearRequests();
    combo->SelectItem(2, true);
    ASSERT_TRUE(Until([&] {
        auto lock = Keyboard()->LockState();
        return Keyboard()->Profiles().GetSelectedIndex() == 2;
    }));
    ASSERT_TRUE(Until([&] { return keyboard->Area(SimArea::Params)[6] == 10; }));
    const std::vector<uint8_t> sent = keyboard->Area(SimArea::Params);
    EXPECT_EQ(sent[2], 2);  // brightness
    EXPECT_EQ(sent[5], 0);  // one colour
    EXPECT_EQ((std::vector<uint8_t>{sent[6], sent[7], sent[8]}),
              (std::vector<uint8_t>{10, 20, 30}));

    // Deleting moves to the neighbour, which the device then takes.
    {
        PromptAnswer yes(1);
        Click(PageControl(kKindKeyboard, "device_sub_btn"));
    }
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetCurSel(), 1);
    {
        auto lock = Keyboard()->LockState();
        EXPECT_EQ(Keyboard()->Profiles().GetSelectedIndex(), 1);
    }
    EXPECT_TRUE(Until([&] {
        auto lock = Keyboard()->LockState();
        return Keyboard()->GetProfileName() == Keyboard()->Profiles().GetCurrentUuid();
    }));
}

TEST_F(Devices, AProfileThatCannotBeStoredIsRefusedWithANotice) {
    KeyboardReady();
    auto* combo = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "device_profile_combo"));
    ASSERT_EQ(combo->GetCount(), 1);
    SetAtomicWriteHookForTesting(
        [](const std::string& temp) { return temp.find("ProfileList.ini") == std::string::npos; });
    PromptAnswer answers(1, 2);  // yes to the new profile, then the notice
    Click(PageControl(kKindKeyboard, "device_add_btn"));
    EXPECT_TRUE(Until([&] { return answers.texts.size() == 2; }));
    SetAtomicWriteHookForTesting({});
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts[1].contains(QStringLiteral("ProfileList.ini could not be saved")))
        << answers.texts[1].toStdString();
    EXPECT_EQ(combo->GetCount(), 1);
}

// A keyboard whose profile list was damaged before the program started; the notice may come
// while the window starts.
class DamagedList : public Devices {
  protected:
    DamagedList() {
        const std::string folder = env.Path() + "data/TAVRO QLX40 Driver/keyboard/";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "ProfileList.ini") << std::string(1001, '[');
    }
    PromptAnswer ok{1};
};

TEST_F(DamagedList, TheUserIsToldAndTheKeyboardStartsOnANewProfile) {
    KeyboardReady();
    ASSERT_TRUE(Until([&] { return !ok.text.isEmpty(); }));
    EXPECT_TRUE(ok.text.contains(QStringLiteral("ProfileList.ini was damaged. It is kept as ")))
        << ok.text.toStdString();
    EXPECT_TRUE(ok.text.contains(QStringLiteral("ProfileList.ini.bad"))) << ok.text.toStdString();
    auto lock = Keyboard()->LockState();
    EXPECT_EQ(Keyboard()->Profiles().GetNames(), std::vector<std::string>{"Profile1"});
}

TEST_F(Devices, GameLightingEndsWithTheLightingFromBefore) {
    KeyboardReady();
    KeyboardModel& model = *Keyboard();
    const LightRecord before = model.GetLightInfo();
    // Action 0 takes mode, brightness, speed and direction from the four bytes.
    wnd->OnRegisteredMessage(Message("Game_Start", 0, 0x01020306));
    ASSERT_TRUE(Until([&] { return keyboard->Area(SimArea::Params)[2] == 3; }));
    LightRecord r = model.GetLightInfo();
    EXPECT_EQ(r.SelectItem, 6);
    EXPECT_EQ(r.Light, 3);
    EXPECT_EQ(r.Speed, 2);
    EXPECT_EQ(r.Fx, 1);
    EXPECT_EQ(Page(kKindKeyboard)->LightItem()->GetSelectedMode(), 6);
    EXPECT_TRUE(wnd->IsTimerRunning(kTimerGameLight));
    // A second event changes only the mode; the end goes back to before the first.
    wnd->OnRegisteredMessage(Message("Game_Kill", 1, 7));
    ASSERT_TRUE(Until([&] { return model.GetLightInfo().SelectItem == 7; }));
    EXPECT_EQ(model.GetLightInfo().Light, 3);
    wnd->EndGameLighting();
    ASSERT_TRUE(Until([&] { return keyboard->Area(SimArea::Params)[2] == before.Light; }));
    r = model.GetLightInfo();
    EXPECT_EQ(r.SelectItem, before.SelectItem);
    EXPECT_EQ(r.Light, before.Light);
    EXPECT_EQ(Page(kKindKeyboard)->LightItem()->GetSelectedMode(), before.SelectItem);
}

TEST_F(Devices, ModelsReportingAfterTheirPagesAreGoneHarmNothing) {
    KeyboardReady();
    KeyboardModel* model = Keyboard();
    ASSERT_TRUE(model->LightThreadRunning());
    wnd->Shutdown();
    for (int slot = 0; slot < CMainWnd::kWorkerSlots; ++slot)
        EXPECT_FALSE(wnd->IsWorkerRunning(slot)) << slot;
    // The pages go with the window; the models and their threads stay until the hub goes,
    // and what they report then finds no page.
    wnd.reset();
    ASSERT_TRUE(keyboard->SwitchProfile(1));
    ASSERT_TRUE(Until([&] { return model->ActiveProfile() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(hub.PageOf(*model), nullptr);
    EXPECT_TRUE(model->LightThreadRunning());
}

namespace {

// The program with a keyboard that hangs: it takes every command and answers none.
class HungKeyboard : public Devices {
  protected:
    HungKeyboard() {
        keyboard->SetAnswering(false);
        hub.Core().SetChannelTimeouts({300, 300, 300, 300});
    }
};

// What a model's worker finished, as its listener hears it.
class OperationLog : public DeviceListener {
  public:
    void OnOperationDone(DeviceModel&, const OperationDone& done) override {
        std::lock_guard lock(mutex);
        ops.push_back(done.op);
    }
    int Count(DeviceOp op) {
        std::lock_guard lock(mutex);
        return int(std::count(ops.begin(), ops.end(), op));
    }
    std::mutex mutex;
    std::vector<DeviceOp> ops;
};

// How long events posted to the UI thread wait there beyond what the machine's own load
// imposes: another thread posts one every 10 ms, with its time, to the UI thread and to an idle
// event loop of its own; the longest extra wait of the UI thread is kept. A loaded machine
// delays both alike; work on the UI thread delays only the first.
class UiLatencyProbe {
  public:
    explicit UiLatencyProbe(QObject* target) : target_(target) {
        control_.start();
        controlTarget_.moveToThread(&control_);
        poster_ = std::thread([this] {
            for (int n = 0; !stop_.Wait(10); ++n) {
                const auto posted = std::chrono::steady_clock::now();
                auto* slot = &waits_[size_t(n) % waits_.size()];
                slot->ui = slot->control = -1;
                auto record = [posted](std::atomic<long>& into) {
                    into = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - posted)
                                    .count());
                };
                QMetaObject::invokeMethod(
                    target_, [this, slot, record] { record(slot->ui), Judge(*slot); },
                    Qt::QueuedConnection);
                QMetaObject::invokeMethod(
                    &controlTarget_, [this, slot, record] { record(slot->control), Judge(*slot); },
                    Qt::QueuedConnection);
            }
        });
    }
    ~UiLatencyProbe() {
        stop_.Set();
        poster_.join();
        control_.quit();
        control_.wait();
    }
    long LongestMs() const { return longest_; }

  private:
    struct Waits {
        std::atomic<long> ui{-1}, control{-1};
    };
    void Judge(const Waits& w) {
        const long ui = w.ui, control = w.control;
        if (ui < 0 || control < 0) return;
        std::lock_guard lock(mutex_);
        longest_ = std::max<long>(longest_, ui - control);
    }

    QObject* target_;
    QThread control_;
    QObject controlTarget_;
    Event stop_{true, false};
    std::thread poster_;
    std::array<Waits, 64> waits_;
    std::mutex mutex_;
    std::atomic<long> longest_{0};
};

}  // namespace

TEST_F(HungKeyboard, TheWindowStaysLiveAndTheEntrySaysTheDeviceDoesNotAnswer) {
    ASSERT_TRUE(Until([&] { return ShownEntries() == 3; }));
    Entry(kKindKeyboard)->Select(true);
    KeyboardModel& model = *Keyboard();
    OperationLog log;
    model.AddListener(&log);
    UiLatencyProbe probe(wnd.get());

    // Connecting: every read of the keyboard waits for its time-out on the worker.
    ASSERT_TRUE(Until([&] { return log.Count(DeviceOp::kConnect) == 1; }));
    // The streamed light mode: a frame every 50 ms, each running into its time-out.
    auto* modes = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "light_combo_modeSelect"));
    ASSERT_GT(modes->GetCount(), kPcDrivenModeScreen);
    modes->SelectItem(kPcDrivenModeScreen, true);
    // A profile switch: the profile is loaded and downloaded, into nothing; the user is told.
    PromptAnswer told(1);
    auto* profiles = dynamic_cast<CComboUI*>(PageControl(kKindKeyboard, "device_profile_combo"));
    profiles->SelectItem(0, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log.Count(DeviceOp::kSwitchProfile) == 1 &&
                   log.Count(DeviceOp::kPaintLights) >= 3;
        },
        15000));
    EXPECT_GE(log.Count(DeviceOp::kChangeLight), 1);
    EXPECT_TRUE(Until([&] { return told.text == QStringLiteral("message_text_7"); }));
    // A frame still on its way is not joined by another.
    EXPECT_LE(model.PendingOperations(DeviceOp::kPaintLights), 1);

    // A read of the keyboard on the UI thread would hold it for a whole time-out (300 ms); the
    // bound leaves room for a loaded machine's own stalls (146 ms was seen once in a full run).
    EXPECT_LT(probe.LongestMs(), 250);
    EXPECT_FALSE(model.Answering());
    EXPECT_TRUE(Until([&] {
        return PageControl(kKindKeyboard, "device_connection")->GetText() ==
               QStringLiteral("Not answering");
    }));
    model.RemoveListener(&log);

    // It answers again: the next operation says so.
    keyboard->SetAnswering(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.Answering(); }, 5000));
    EXPECT_TRUE(Until([&] {
        return PageControl(kKindKeyboard, "device_connection")->GetText() ==
               QStringLiteral("USB cable");
    }));
}

TEST_F(Devices, ChoosingAMouseProfileOnItsPageSendsItsKeysAsWell) {
    ASSERT_TRUE(Until([&] { return ShownEntries() == 3; }));
    Entry(kKindMouse)->Select(true);
    auto* model = dynamic_cast<MouseModel*>(Page(kKindMouse)->Model());
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(Until([&] { return model->TablesRead() && Entry(kKindMouse)->HasConnected(); }));
    // A second profile whose key 2 gives the letter B; the mouse stays on the first.
    const uint32_t letterB = PackAssignment(0x20, 0x00, 0x05);
    {
        auto lock = model->LockState();
        ASSERT_EQ(model->Profiles().AddProfile(), 1);
        ASSERT_EQ(model->Profiles().SelectProfile(1), 1);
        ASSERT_EQ(model->UseSelectedProfile(), 1);
        ASSERT_EQ(model->SetKeyCode(2, letterB), 1);
        ASSERT_EQ(model->Profiles().SelectProfile(0), 1);
        ASSERT_EQ(model->UseSelectedProfile(), 1);
    }
    Page(kKindMouse)->Refresh();
    const size_t slot = model->KeySlots()[2];
    auto keyTwo = [&] {
        const std::vector<uint8_t> table = mouse->Area(SimArea::KeyTable);
        return table.size() >= 3 * slot + 3
                   ? std::vector<uint8_t>(table.begin() + 3 * slot, table.begin() + 3 * slot + 3)
                   : std::vector<uint8_t>();
    };
    const std::vector<uint8_t> letterBBytes{0x20, 0x00, 0x05};
    ASSERT_NE(keyTwo(), letterBBytes);

    // Chosen on the page: settings, macros and the key table go to the mouse.
    auto* combo = dynamic_cast<CComboUI*>(PageControl(kKindMouse, "device_profile_combo"));
    ASSERT_EQ(combo->GetCount(), 2);
    combo->SelectItem(1, true);
    EXPECT_TRUE(Until([&] { return keyTwo() == letterBBytes; }));
}

namespace {

// tavroctl, the real program, as a client of the window under test.
struct Tavroctl {
    explicit Tavroctl(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TAVRO_SIMULATE"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TAVRO_RUNTIME_DIR "/tavroctl"), args);
    }
    bool Ended(int ms = 10000) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms);
    }
    QString Out() { return QString::fromUtf8(process.readAllStandardOutput()); }
    QProcess process;
};

}  // namespace

TEST_F(Devices, TavroctlCommandsRunInTheProgramAndItsPagesShowThem) {
    KeyboardReady();
    CommandHost host(port, hub.SharedCore());
    const std::vector<std::string>& modes = Keyboard()->NameLists().defaultLightNames;
    ASSERT_GT(modes.size(), 3u);
    const int code = Keyboard()->NameLists().defaultLightValues[3];

    // Carried out by the program against its keyboard: the page shows the new mode at once.
    Tavroctl light({QStringLiteral("light"), QStringLiteral("set"), QStringLiteral("--mode"),
                    QStringLiteral("3")});
    ASSERT_TRUE(light.Ended());
    EXPECT_EQ(light.process.exitCode(), 0) << light.process.readAllStandardError().toStdString();
    EXPECT_TRUE(light.Out().contains(QStringLiteral("lighting sent")));
    EXPECT_EQ(keyboard->Area(SimArea::Params)[1], code);
    EXPECT_TRUE(Until([&] { return Page(kKindKeyboard)->LightItem()->GetSelectedMode() == 3; }));

    // A watch listens to the program's devices until it is told to stop.
    Tavroctl watch({QStringLiteral("watch")});
    ASSERT_TRUE(watch.process.waitForStarted());
    QString seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            seen += watch.Out();
            return seen.contains(QStringLiteral("watching"));
        },
        5000));
    ASSERT_TRUE(keyboard->SwitchProfile(1));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            seen += watch.Out();
            return seen.contains(QStringLiteral("keyboard: profile 1 selected on the device"));
        },
        5000))
        << seen.toStdString();
    watch.process.terminate();  // as Ctrl-C does
    ASSERT_TRUE(watch.Ended());
    EXPECT_EQ(watch.process.exitCode(), 0);

    // Bad command lines are refused by tavroctl itself, as without the program.
    Tavroctl bad({QStringLiteral("light"), QStringLiteral("set"), QStringLiteral("--mode"),
                  QStringLiteral("nine hundred")});
    ASSERT_TRUE(bad.Ended());
    EXPECT_EQ(bad.process.exitCode(), 2);
}
