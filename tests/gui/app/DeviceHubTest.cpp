// SPDX-License-Identifier: GPL-2.0-or-later
// The main window with the program's device hub on virtual devices: entries, pages, hot-plug,
// the wireless link, the editors on the pages and the end.

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/devices/KeyboardModel.h"
#include "core/devices/MouseModel.h"
#include "core/hid/VirtualHidBackend.h"
#include "core/keys/AssignmentCode.h"
#include "gui/app/AppDeviceHub.h"
#include "gui/app/CommandHost.h"
#include "gui/app/DevicesFixture.h"
#include "gui/devices/DevicePage.h"
#include "gui/devices/DevicePower.h"
#include "gui/lighting/LightControl.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/ui/Containers.h"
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

    // 500 ms after it opened, the keyboard is read and its page shows its lighting.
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

    // Choosing a profile switches the device to it a moment later, and downloads it.
    keyboard->ClearRequests();
    combo->SelectItem(2, true);
    ASSERT_TRUE(Until([&] {
        auto lock = Keyboard()->LockState();
        return Keyboard()->Profiles().GetSelectedIndex() == 2;
    }));
    EXPECT_TRUE(keyboard->WaitForRequests(1, 2000));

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

    EXPECT_LT(probe.LongestMs(), 100);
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
    ASSERT_TRUE(Until([&] {
        return model->TablesRead() &&
               Entry(kKindMouse)->IsTimerRunning(CDeviceOptionUI::kTimerPaint);
    }));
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
