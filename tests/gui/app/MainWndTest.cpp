// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include "core/ipc/DeviceReport.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Files.h"
#include "core/platform/IniFile.h"
#include "core/profiles/DefaultData.h"
#include "gui/app/AppTestSupport.h"
#include "gui/app/Language.h"
#include "gui/ui/Containers.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Reads four bytes from at to at+3 as a little-endian unsigned 32-bit value, lowest byte first:
// bytes EF 50 00 00 give 0x50EF. Each char goes through uint8_t first so a byte above 0x7F is not
// sign-extended into the upper bits. The caller must keep at+4 within block.
uint32_t U32(const std::string& block, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(block[at + i])) << (8 * i);
    return v;
}

// A popup window that records what the main window tells it.
class RecordingPopup : public CPopupWnd {
  public:
    // The skin and class names are constants; what the tests check is only what the two vectors
    // below record.
    QString GetSkinFile() const override { return QStringLiteral("XML_MSG"); }
    QString GetWindowClassName() const override { return QStringLiteral("TestPopup"); }
    // Every call is appended in arrival order, so a test compares the whole sequence, such as a
    // single {kMsgApplyLanguage, 0, 0}.
    void OnMainMessage(int msg, qint64 w, qint64 l) override { told.push_back({msg, w, l}); }
    // Only the name of a forwarded message is kept; its parameters and data are dropped.
    void OnForwardedMessage(const PortMessage& m) override { forwarded.push_back(m.name); }
    std::vector<std::tuple<int, qint64, qint64>> told;
    std::vector<std::string> forwarded;
};

// The ASSERT_NE here returns from this helper only, so after a null control the calling test goes
// on and fails on its own later checks. The click lands on the centre of the control's widget.
void Click(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control->Widget(), Qt::LeftButton, {}, control->Widget()->rect().center());
}

// An item of the tray icon's own menu.
QAction* TrayItem(CMainWnd& wnd, const char* name) {
    // Gives null when the window has no tray icon child or the icon has no context menu. The
    // action is then matched by its object name, so callers must check for null before use.
    auto* tray = wnd.findChild<QSystemTrayIcon*>();
    QMenu* menu = tray ? tray->contextMenu() : nullptr;
    return menu ? menu->findChild<QAction*>(QLatin1String(name)) : nullptr;
}

// The result of ReadFileBytes is not checked, so callers judge the file only by the text returned.
std::string ReadText(const std::string& path) {
    std::string text;
    ReadFileBytes(path, text);
    return text;
}

}  // namespace

TEST_F(Shell, ShowsItselfAtOnceAndTheNoDevicePageAfterTheFirstScanPass) {
    // The window was shown before the devices (and their pages) were made, without claiming
    // there is no device before the scan looked.
    EXPECT_TRUE(hub.shownAtStartup);
    // The no-device hint must not have been shown before the first scan pass had looked.
    EXPECT_FALSE(hub.noDeviceHintAtStartup);
    EXPECT_TRUE(Find("No_device_Link")->Widget()->isVisible());
    EXPECT_EQ(wnd->size(), QSize(1080, 700));         // the layout's size on a small screen
    EXPECT_EQ(hub.pauses, std::vector<bool>{false});  // polling runs while the window shows
    EXPECT_EQ(hub.startups, 1);                       // the devices of the start were made
    // The mouse's settings carry the desktop's size, told before any device is made.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The screen size must already be recorded before the first element is read, so the list may
    // not be empty.
    ASSERT_FALSE(hub.screens.empty());
    EXPECT_EQ(hub.screens.front(), std::make_pair(screen.width(), screen.height()));
    for (int slot = 0; slot < CMainWnd::kWorkerSlots; ++slot) {
        // Exactly three slots run after startup: scan, audio guard and light sync. Every other
        // slot of the kWorkerSlots is expected idle.
        const bool expected = slot == CMainWnd::kScanSlot || slot == CMainWnd::kAudioGuardSlot ||
                              slot == CMainWnd::kLightSyncSlot;
        EXPECT_EQ(wnd->IsWorkerRunning(slot), expected) << "slot " << slot;
    }
    // A shown device entry hides the page; hiding it again brings the page back.
    auto* list = wnd->FindControl<CContainerUI>(QStringLiteral("device_select_layout"));
    ASSERT_NE(list, nullptr);
    // The entry is built through the factory by its skin name, so the DeviceOption class must be
    // registered for the shell.
    CControlUI* entry =
        CControlFactory::GetInstance().CreateControl(QStringLiteral("DeviceOption"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetClass(), QStringLiteral("DeviceOption"));
    list->Add(entry);
    wnd->BringToFront();
    // With the entry in device_select_layout and the window brought to front, the no-device page
    // is hidden.
    EXPECT_FALSE(Find("No_device_Link")->IsVisible());
    // The visibility message is posted, not handled at once, so the check has to wait with Until
    // instead of reading the page straight away.
    wnd->PostPrivateMessage(kMsgEntryVisibility, 0, 0);
    EXPECT_TRUE(Until([&] { return Find("No_device_Link")->IsVisible(); }));
}

TEST_F(Shell, ArrivalsFromTheScanThreadAreHandledOnTheUiThread) {
    Event stop;
    std::thread scan([&] {
        // Each send runs off the UI thread and must come back true; arrival and removal of
        // interface 3 go in that order.
        EXPECT_TRUE(wnd->SendPrivateMessage(kMsgInterfaceArrived, 3, 0, stop));
        EXPECT_TRUE(wnd->SendPrivateMessage(kMsgInterfaceRemoved, 3, 0, stop));
    });
    EXPECT_TRUE(Until([&] { return hub.removals.size() == 1; }));
    // The join comes only after the removal was seen, because the scan thread's sends wait for the
    // UI thread to handle them.
    scan.join();
    EXPECT_EQ(hub.arrivals, std::vector<int>{3});
    EXPECT_EQ(hub.removals, std::vector<int>{3});
    // A worker waiting for a window that does not answer is released by its stop event.
    Event stopped(true, true);
    std::thread late(
        [&] { EXPECT_FALSE(wnd->SendPrivateMessage(kMsgInterfaceArrived, 4, 0, stopped)); });
    late.join();
}

TEST_F(Shell, GameEventsWithoutADeviceOnlyStartTheWayBack) {
    std::string error;
    // On failure error holds the reason and is printed. wParam 1 goes with the game event.
    ASSERT_TRUE(SendToProgram(Message("Game_Start", 1, 0x0A030205), &error)) << error;
    ASSERT_TRUE(Until([&] { return received.size() == 1; }));
    // With no device present the only visible effect is the game-light timer running.
    EXPECT_TRUE(wnd->IsTimerRunning(kTimerGameLight));
}

TEST_F(Shell, DeviceReportGoesToTheClientTitledVuroZoze) {
    MessagePortClient vuro, other;
    ASSERT_TRUE(vuro.Connect());
    ASSERT_TRUE(other.Connect());
    ASSERT_TRUE(vuro.Register(kDeviceReportTitle));
    // The request goes out only after the port knows the title, so the report has a registered
    // client to go to.
    ASSERT_TRUE(Until([&] { return port.HasClient(kDeviceReportTitle); }));
    ASSERT_TRUE(other.Send(Message(kDeviceReportRequestMessage, 0, 0)));
    ASSERT_TRUE(Until([&] { return !received.empty(); }));
    PortMessage report;
    // Receive returns 1 for one message within 2000 ms.
    ASSERT_EQ(vuro.Receive(&report, 2000), 1);
    EXPECT_EQ(report.name, kCopyDataMessage);
    ASSERT_TRUE(report.hasData);
    EXPECT_EQ(report.dwData, 5u);
    // The report is a fixed 1024-byte block and must match BuildDeviceReport for the hub's
    // supported devices byte for byte.
    ASSERT_EQ(report.data.size(), 1024u);
    EXPECT_EQ(report.data, BuildDeviceReport(hub.SupportedDevices()));
    // Words are read with U32 at byte offsets 16 and 24.
    EXPECT_EQ(U32(report.data, 16), 4u);
    EXPECT_EQ(U32(report.data, 24), 0x50EFu);  // the first row: the mouse
    PortMessage none;
    // The requester itself gets nothing within 50 ms: the report goes only to the client with
    // kDeviceReportTitle, not back to the sender or to every client.
    EXPECT_EQ(other.Receive(&none, 50), 0);  // nobody else gets it
}

TEST_F(Shell, LightControlSwitchIsAppliedAndAnnounced) {
    MessagePortClient listener;
    ASSERT_TRUE(listener.Connect());
    ASSERT_TRUE(listener.Register("listener"));
    ASSERT_TRUE(Until([&] { return port.HasClient("listener"); }));
    std::string error;
    ASSERT_TRUE(SendToProgram(Message(kLightControlSwitchMessage, 1, 0), &error)) << error;
    // wParam 1 flips the state from the default 1 to 0. The check polls because the message is
    // handled asynchronously.
    ASSERT_TRUE(Until([&] { return wnd->GetLightControl() == 0; }));
    PortMessage m;
    ASSERT_EQ(listener.Receive(&m, 2000), 1);
    EXPECT_EQ(m.name, kLightControlAnnounceMessage);
    EXPECT_EQ(m.wParam, 1);
    // lParam carries the new state: 0 here after the switch, 1 after the click further on.
    EXPECT_EQ(m.lParam, 0);
    EXPECT_EQ(hub.lightControl, std::vector<int>{0});
    EXPECT_EQ(Find("control_light_status")->GetText(), QStringLiteral("Lighting control: off"));

    // Only wParam 1 switches; the switch in the title bar turns it back on.
    ASSERT_TRUE(SendToProgram(Message(kLightControlSwitchMessage, 0, 1), &error));
    // A wParam of 0 leaves no state to poll, so the wait is on the second message having arrived.
    ASSERT_TRUE(Until([&] { return received.size() == 2; }));
    EXPECT_EQ(wnd->GetLightControl(), 0);
    CControlUI* status = Find("control_light_status");
    // Clicking the status label flips the state back to 1 and announces it again.
    QTest::mouseClick(status->Widget(), Qt::LeftButton, {}, status->Widget()->rect().center());
    EXPECT_EQ(wnd->GetLightControl(), 1);
    ASSERT_EQ(listener.Receive(&m, 2000), 1);
    EXPECT_EQ(m.lParam, 1);
    EXPECT_EQ(hub.lightControl, (std::vector<int>{0, 1}));
}

// Without a device in a music mode (this shell has none) the helper is only greeted: it does
// not capture. The end stops it all the same.
TEST_F(Shell, AudioHelperGetsItsStartAndStopRequests) {
    MessagePortClient helper;
    ASSERT_TRUE(helper.Connect());
    ASSERT_TRUE(helper.Register(kAudioHelperTitle));
    ASSERT_TRUE(Until([&] { return port.HasClient(kAudioHelperTitle); }));
    // Shutting down first queues every greeting and stop request before the drain. The loop below
    // ends at the first 500 ms with nothing received.
    wnd->Shutdown();
    std::vector<std::pair<int64_t, int64_t>> requests;
    std::vector<std::string> colours;
    PortMessage m;
    while (helper.Receive(&m, 500) == 1) {
        // Copy-data blocks with dwData 10 are collected apart from the request messages.
        if (m.name == kCopyDataMessage && m.hasData && m.dwData == 10) {
            colours.push_back(m.data);
            continue;
        }
        EXPECT_EQ(m.name, kAudioRequestMessage);
        requests.push_back({m.wParam, m.lParam});
    }
    // Greeted: who we are, then what a helper started anew would not know: the music colour and
    // the tuning values. No device plays music here, so it is not asked to capture.
    EXPECT_EQ(requests,
              (std::vector<std::pair<int64_t, int64_t>>{
                  {0, ::getpid()}, {6, 100}, {7, 100}, {8, 100}, {2, 0}, {4, 0}, {5, 0}}));
    // Exactly one such block is sent, equal to the encoding of the window's current music
    // settings.
    EXPECT_EQ(colours, std::vector<std::string>{EncodeMusicColour(wnd->GetMusicSettings())});
}

TEST_F(Shell, SleepReleasesTheLightingAndIgnoresMessages) {
    wnd->OnPrepareForSleep(true);
    EXPECT_FALSE(wnd->IsAwake());
    // While asleep both messages are dropped: the light state stays 1 and the game timer does not
    // start.
    wnd->OnRegisteredMessage(Message(kLightControlSwitchMessage, 1, 0));
    wnd->OnRegisteredMessage(Message("Game_Start", 0, 1));
    EXPECT_EQ(wnd->GetLightControl(), 1);
    EXPECT_FALSE(wnd->IsTimerRunning(kTimerGameLight));
    wnd->OnPrepareForSleep(false);
    EXPECT_TRUE(wnd->IsAwake());
    // The 0 comes from going to sleep and the 1 from waking, since the switch message itself was
    // ignored.
    EXPECT_EQ(hub.lightControl, (std::vector<int>{0, 1}));
}

TEST_F(Shell, MessagesGoWhereTheyBelong) {
    RecordingPopup settings;
    ASSERT_TRUE(settings.Create());
    // The stack popup is registered as the Settings popup and taken off again before it goes out
    // of scope.
    wnd->SetPopup(CMainWnd::Popup::Settings, &settings);
    PortMessage spectrum = Message(kCopyDataMessage, 0, 0);
    spectrum.hasData = true;
    spectrum.dwData = 1;
    spectrum.data = "levels";
    PortMessage empty = spectrum;
    empty.data.clear();
    // Six messages go through the handler. Only the update progress reaches the popup, the
    // copy-data with dwData 1 and non-empty data reaches hub.audio, and the hook-key and unknown
    // names leave neither list changed.
    for (const PortMessage& m : {Message(kUpdateProgressMessage, 4, 50), spectrum, empty,
                                 Message("WM_HOOK_KEY_SINGLEKEY_MSG", 1, 2),
                                 Message("WM_HOOK_KEY_HITKEY_MSG", 1, 2), Message("Unknown", 0, 0)})
        wnd->OnRegisteredMessage(m);
    EXPECT_EQ(settings.forwarded, std::vector<std::string>{kUpdateProgressMessage});
    ASSERT_EQ(hub.audio.size(), 1u);  // empty data is ignored
    EXPECT_EQ(hub.audio[0], (std::pair<uint64_t, std::string>{1, "levels"}));
    // Unregistering before settings is destroyed keeps the window from holding a pointer to a
    // destroyed popup.
    wnd->SetPopup(CMainWnd::Popup::Settings, nullptr);
}

TEST_F(Shell, LanguageIsStoredReadBackAndAnsweredToPopups) {
    RecordingPopup about;
    ASSERT_TRUE(about.Create());
    wnd->SetPopup(CMainWnd::Popup::About, &about);
    // No "LANGUAGE" yet: 0x208 is assumed, English.
    EXPECT_EQ(wnd->GetLanguageIndex(), 1);
    EXPECT_EQ(Find("nodevice_title")->GetText(), QStringLiteral("No device connected"));

    // Index 0 is applied through a posted message, so the result is waited for.
    wnd->PostPrivateMessage(kMsgApplyLanguage, 0);
    ASSERT_TRUE(Until([&] { return wnd->GetLanguageIndex() == 0; }));
    // The stored id and the index read back from it must both follow the change.
    EXPECT_EQ(ReadLanguageSetting(), std::optional<unsigned>(2052));
    EXPECT_EQ(ReadLanguageIndex(), 0);
    EXPECT_EQ(Find("nodevice_title")->GetText(), QStringLiteral("未连接设备"));
    // The label's Qt text must change as well as the control's own text.
    EXPECT_EQ(static_cast<CLabelUI*>(Find("nodevice_title"))->text(), QStringLiteral("未连接设备"));
    Find("text_test")->SetText(QStringLiteral("light_control_off"));
    // A key set with SetText after the switch is shown translated.
    EXPECT_EQ(Find("text_test")->GetText(), QStringLiteral("不控制灯光"));
    ASSERT_NE(TrayItem(*wnd, "exit"), nullptr);
    EXPECT_EQ(TrayItem(*wnd, "exit")->text(), QStringLiteral("退出"));
    // The About popup is told once, with the same message id and zero parameters.
    EXPECT_EQ(about.told,
              (std::vector<std::tuple<int, qint64, qint64>>{{kMsgApplyLanguage, 0, 0}}));
    EXPECT_EQ(hub.languageChanges, 1);
    // The same index again changes nothing.
    wnd->ApplyLanguage(0);
    EXPECT_EQ(about.told.size(), 1u);
    wnd->SetPopup(CMainWnd::Popup::About, nullptr);
}

TEST(LanguageIndex, FollowsTheStoredIdAndFallsBackToTheFirstEntry) {
    ShellEnvironment env;
    // Each case pairs a stored id, or none, and whether the list file exists with the index
    // expected.
    const struct {
        std::optional<unsigned> stored;
        bool listThere;
        int index;
    } cases[] = {
        {std::nullopt, true, 1},                                   // 0x208 assumed
        {2052, true, 0},         {520, true, 1}, {9999, true, 0},  // no entry has it
        {520, false, 0},                                           // no list
    };
    for (const auto& c : cases) {
        // The settings file is removed before each case so one case's stored id does not carry
        // into the next.
        std::filesystem::remove(SettingsPath());
        if (c.stored) {
            ASSERT_TRUE(WriteLanguageSetting(*c.stored));
        }
        // Only the last case removes the list. The malformed list written after the loop puts a
        // file back.
        if (!c.listThere) env.RemoveLanguageList();
        // The stored id, or -1 for none, is streamed so a failure names its case.
        EXPECT_EQ(ReadLanguageIndex(), c.index) << (c.stored ? int(*c.stored) : -1);
    }
    env.WriteLanguageList("{ not json");
    // Unparsable list text gives an empty list, and the index then falls back to 0.
    EXPECT_TRUE(ReadLanguageList().empty());
    EXPECT_EQ(ReadLanguageIndex(), 0);
}

TEST_F(Shell, TrayMenuShowsTheWindowSwitchesTheLightingAndQuits) {
    QAction* show = TrayItem(*wnd, "show");
    QAction* light = TrayItem(*wnd, "light");
    QAction* quit = TrayItem(*wnd, "exit");
    ASSERT_TRUE(show && light && quit);
    EXPECT_EQ(quit->text(), QStringLiteral("Quit"));

    // Lighting control starts at 1, so the item starts checked.
    EXPECT_TRUE(light->isChecked());
    light->trigger();
    EXPECT_EQ(hub.lightControl, std::vector<int>{0});
    EXPECT_FALSE(light->isChecked());
    // A change made outside the menu must update the item's check too.
    wnd->SetLightControl(1);  // switched elsewhere: the menu follows
    EXPECT_TRUE(light->isChecked());

    wnd->HideToTray();
    show->trigger();
    EXPECT_TRUE(wnd->isVisible());
    // Startup resumes polling (false), hiding pauses it (true) and showing resumes it (false).
    EXPECT_EQ(hub.pauses, (std::vector<bool>{false, true, false}));

    // Quitting must join every worker before returning, since the slots are checked right after.
    quit->trigger();
    // Every worker returned (none was left running detached) and the window is gone.
    EXPECT_TRUE(hub.scanReturned);
    EXPECT_TRUE(hub.syncReturned);
    for (int slot = 0; slot < CMainWnd::kWorkerSlots; ++slot)
        EXPECT_FALSE(wnd->IsWorkerRunning(slot));
    EXPECT_FALSE(wnd->isVisible());
}

// With a tray, the caption's close button and the no-device page's OK hide the window into it
// (the close button also pauses the status polls), and the first time says where it went.
TEST_F(Shell, ClosingHidesIntoTheTrayWhenThereIsOne) {
    TempDir dir;
    {
        // The debug log is sent to a temp file. Settings are reloaded inside the scope and again
        // after it, so logging stops writing there once the scope ends.
        ScopedEnv debug("TAVRO_DEBUG", dir.Path() + "log");
        ReloadDebugSettings();
        wnd->SetTrayAvailability([] { return true; });
        // The close button is pressed twice and the OK once. The later count of two pauses shows
        // that only the close button pauses polling.
        for (const char* button : {"closebtn", "nodevice_ok_btn", "closebtn"}) {
            SCOPED_TRACE(button);
            wnd->hide();
            // Each round starts from a shown window so every click has something to hide.
            wnd->BringToFront();
            EXPECT_EQ(Find("closebtn")->GetToolTip(), QStringLiteral("Close to the tray"));
            Click(Find(button));
            EXPECT_FALSE(wnd->isVisible());
            // Hiding is not quitting: the scan worker keeps running.
            EXPECT_TRUE(wnd->IsWorkerRunning(CMainWnd::kScanSlot));
        }
    }
    ReloadDebugSettings();
    EXPECT_EQ(std::count(hub.pauses.begin(), hub.pauses.end(), true), 2);
    const std::string log = ReadText(dir.Path() + "log");
    const size_t notice = log.find("tray notice");
    EXPECT_NE(notice, std::string::npos);
    // Across three hides the notice is logged exactly once.
    EXPECT_EQ(log.find("tray notice", notice + 1), std::string::npos) << "told more than once";
}

// Without a tray a hidden window could not be brought back: both buttons end the program.
class ClosingWithoutATray : public Shell, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosingWithoutATray, EndsTheProgram) {
    // With no tray the close button's tooltip reads Quit, and either button must join every worker
    // and leave the window hidden.
    wnd->SetTrayAvailability([] { return false; });
    wnd->hide();
    wnd->BringToFront();
    EXPECT_EQ(Find("closebtn")->GetToolTip(), QStringLiteral("Quit"));
    Click(Find(GetParam()));
    EXPECT_TRUE(hub.scanReturned);
    for (int slot = 0; slot < CMainWnd::kWorkerSlots; ++slot)
        EXPECT_FALSE(wnd->IsWorkerRunning(slot));
    EXPECT_FALSE(wnd->isVisible());
}

// The test runs once for each of the two buttons.
INSTANTIATE_TEST_SUITE_P(Buttons, ClosingWithoutATray,
                         ::testing::Values("closebtn", "nodevice_ok_btn"));

TEST(CustomControls, AreRegisteredInTheProgramsOrder) {
    // The shared factory is emptied so the list holds only what RegisterCustomControls adds, in
    // its order.
    CControlFactory::GetInstance().Clear();
    RegisterCustomControls();
    const QStringList names = CControlFactory::GetInstance().RegisteredClasses();
    const QStringList expected = {"CCircleProgressUI",
                                  "CChartViewUI",
                                  "CWndUI",
                                  "CSelectPanelUI",
                                  "CDeviceKeyButtonUI",
                                  "CCloudShareListItemUI",
                                  "CUpdateInfoListItemUI",
                                  "CDeviceOptionUI",
                                  "CMpDevicePowerUI",
                                  "CComboEditContainerElementUI",
                                  "CHandImgButtonUI",
                                  "CHandImgSelectButtonUI",
                                  "CRedioMacroButtonUI",
                                  "CAudioRecordUI",
                                  "CLightControlUI",
                                  "CMacroControlUI",
                                  "CKeySetControlUI",
                                  "CDeviceProfileUI",
                                  "CShootControlUI",
                                  "CMagicControlUI",
                                  "CVoice6533ControlUI",
                                  "CTalvenUSBDevice",
                                  "CTalvenMousePadDevice",
                                  "CTalvenHS6533Device"};
    EXPECT_EQ(names, expected);
    // Each builds, under its class name. A skin names a "C...UI" class without the C and UI;
    // the device classes are asked for by their full names.
    for (const QString& name : names) {
        // The requested name is derived from the class name. CLightControlUI becomes
        // LightControlUI, loses UI and is asked for as LightControl. CTalvenUSBDevice has no UI
        // suffix, so it is asked for by its full name while GetClass must still give
        // TalvenUSBDevice.
        QString className = name.mid(1);
        const bool decorated = className.endsWith(QLatin1String("UI"));
        if (decorated) className.chop(2);
        // unique_ptr owns and deletes each built control.
        std::unique_ptr<CControlUI> control(
            CControlFactory::GetInstance().CreateControl(decorated ? className : name));
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_EQ(control->GetClass(), className);
    }
    // The singleton factory is left empty again after the check.
    CControlFactory::GetInstance().Clear();
}

TEST_F(Shell, TheNoDevicePageSaysWhatToDoAboutADeviceThatCannotBeOpened) {
    EXPECT_EQ(Find("nodevice_title")->GetText(), QStringLiteral("No device connected"));
    EXPECT_FALSE(Find("nodevice_denied_steps")->IsVisible());
    // One entry that cannot be opened turns the page into the denied variant after a refresh.
    hub.denied = {"keyboard: /dev/hidraw3?vid_320f&pid_5055&mi_01&col04"};
    wnd->RefreshNoDevicePage();
    EXPECT_EQ(Find("nodevice_title")->GetText(),
              QStringLiteral("Device found, but it cannot be opened"));
    EXPECT_TRUE(Find("nodevice_denied_steps")->IsVisible());
    EXPECT_TRUE(
        Find("nodevice_denied_steps")->GetText().contains(QStringLiteral("udevadm trigger")));
    // Clearing the list and refreshing restores the plain page and hides the steps.
    hub.denied.clear();
    wnd->RefreshNoDevicePage();
    EXPECT_EQ(Find("nodevice_title")->GetText(), QStringLiteral("No device connected"));
    EXPECT_FALSE(Find("nodevice_denied_steps")->IsVisible());
}
