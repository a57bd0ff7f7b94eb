// SPDX-License-Identifier: GPL-2.0-or-later
// Hot-plug on virtual devices: arrivals, removals and the route switch between cable and
// receiver.

#include <gtest/gtest.h>

#include <thread>

#include "core/devices/HeadsetModel.h"
#include "core/devices/KeyboardModel.h"
#include "core/devices/MouseModel.h"
#include "core/devices/MousePadModel.h"
#include "core/hub/DeviceHub.h"
#include "core/hub/OwnerLoop.h"
#include "core/platform/Time.h"
#include "core/protocol/CommandReport.h"
#include "sim/VirtualDevice.h"
#include "test_support/TempDir.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Notes what the hub reports and acts as a GUI owner would: a device that moved to its
// receiver is connected at once.
class Owner : public HubListener {
  public:
    void OnDeviceCreated(DeviceModel& d) override { Note("created", d); }
    void OnDeviceConnected(DeviceModel& d, bool show) override {
        Note(show ? "connected" : "connected hidden", d);
    }
    void OnDeviceDisconnected(DeviceModel& d) override { Note("disconnected", d); }
    void OnRouteSwitched(DeviceModel& d) override {
        Note(d.commandChannel.receiverMode.load() ? "to receiver" : "to cable", d);
    }
    void OnInterfaceArrived(int, DeviceModel*) override {
        threads.push_back(std::this_thread::get_id());
    }
    void OnFirstScanDone() override { notes.push_back("first pass"); }
    void OnAccessDeniedChanged() override { notes.push_back("access denied changed"); }

    void Note(const std::string& what, DeviceModel& d) {
        notes.push_back(what + " " + KindCodeName(uint16_t(d.GetDeviceKind())));
    }
    std::vector<std::string> Take() { return std::exchange(notes, {}); }
    std::vector<std::string> notes;
    std::vector<std::thread::id> threads;
};

class Hub : public ::testing::Test {
  protected:
    void SetUp() override {
        backend = std::make_shared<VirtualHidBackend>();
        hub = std::make_unique<DeviceHub>(backend);
        hub->SetListener(&owner);
        hub->SetChannelTimeouts({300, 300, 300, 300});
    }
    void TearDown() override { hub.reset(); }

    VirtualDevice& Make(SimKind kind) {
        devices.push_back(VirtualDevice::Create(kind, backend));
        return *devices.back();
    }
    void Scan() { ASSERT_TRUE(hub->ScanPass()); }
    static std::vector<uint8_t> Commands(const VirtualDevice& d, SimRoute route) {
        std::vector<uint8_t> out;
        for (const SimRequest& r : d.Requests())
            if (r.route == route) out.push_back(r.bytes[3]);
        return out;
    }

    TempDir data;
    ScopedEnv xdg{"XDG_DATA_HOME", data.Path()};
    std::shared_ptr<VirtualHidBackend> backend;
    std::vector<std::unique_ptr<VirtualDevice>> devices;
    Owner owner;
    std::unique_ptr<DeviceHub> hub;
};

}  // namespace

TEST_F(Hub, DevicesAreCreatedOnceAndOpenedOnTheirCable) {
    hub->CreateStartupDevices();
    EXPECT_EQ(owner.Take(),
              (std::vector<std::string>{"created mouse", "created keyboard", "created mouse pad"}));
    Make(SimKind::Keyboard);
    Make(SimKind::Headset);
    Scan();
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"connected keyboard", "created headset",
                                                      "connected headset", "first pass"}));
    EXPECT_EQ(hub->Devices().size(), 4u);
    DeviceModel* keyboard = hub->FindDevice(kKindKeyboard);
    ASSERT_TRUE(dynamic_cast<KeyboardModel*>(keyboard));
    EXPECT_TRUE(keyboard->commandChannel.open.load());
    EXPECT_FALSE(keyboard->commandChannel.receiverMode.load());
    EXPECT_EQ(keyboard->commandChannel.payloadSize.load(), 56);
    EXPECT_TRUE(keyboard->EventInterfaceOpen(kKindKeyboard));
    EXPECT_EQ(keyboard->GetCatalogueEntry().kindCode, kKindKeyboard);
    EXPECT_EQ(keyboard->GetProductName(), "keyboard");
    EXPECT_FALSE(hub->FindDevice(kKindMouse)->commandChannel.open.load());
    // Every kind has its own model.
    EXPECT_TRUE(dynamic_cast<MouseModel*>(hub->FindDevice(kKindMouse)));
    EXPECT_TRUE(dynamic_cast<MousePadModel*>(hub->FindDevice(kKindMousePad)));
    EXPECT_TRUE(dynamic_cast<HeadsetModel*>(hub->FindDevice(kKindHeadset)));

    // Nothing changes on the next passes.
    Scan();
    Scan();
    EXPECT_TRUE(owner.Take().empty());
}

TEST_F(Hub, KeyboardMovesBetweenCableAndReceiver) {
    VirtualDevice& sim = Make(SimKind::Keyboard);
    Scan();
    KeyboardModel* keyboard = dynamic_cast<KeyboardModel*>(hub->FindDevice(kKindKeyboard));
    ASSERT_TRUE(keyboard);
    owner.Take();

    // The receiver comes while the keyboard is on its cable: it stays there.
    sim.Plug(SimRoute::Receiver);
    Scan();
    EXPECT_TRUE(owner.Take().empty());
    EXPECT_FALSE(keyboard->commandChannel.receiverMode.load());
    EXPECT_TRUE(Commands(sim, SimRoute::Receiver).empty());
    EXPECT_TRUE(keyboard->EventInterfaceOpen(kKindKeyboardReceiver));

    // The cable goes: the receiver takes over, with its payload, and CMD_BEGIN is sent again.
    sim.Unplug(SimRoute::Cable);
    Scan();
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"to receiver keyboard"}));
    EXPECT_TRUE(keyboard->commandChannel.open.load());
    EXPECT_TRUE(keyboard->commandChannel.receiverMode.load());
    EXPECT_EQ(keyboard->commandChannel.payloadSize.load(), 24);
    EXPECT_EQ(Commands(sim, SimRoute::Receiver), (std::vector<uint8_t>{kCmdBegin}));
    EXPECT_FALSE(keyboard->EventInterfaceOpen(kKindKeyboard));
    EXPECT_EQ(keyboard->IsLinked(), 1);

    // The cable comes back: the keyboard returns to it.
    sim.Plug(SimRoute::Cable);
    Scan();
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"to cable keyboard"}));
    EXPECT_FALSE(keyboard->commandChannel.receiverMode.load());
    EXPECT_EQ(keyboard->commandChannel.payloadSize.load(), 56);

    // The receiver goes while the keyboard is on its cable: nothing happens.
    sim.ClearRequests();
    sim.Unplug(SimRoute::Receiver);
    Scan();
    EXPECT_TRUE(owner.Take().empty());
    EXPECT_TRUE(keyboard->commandChannel.open.load());
    EXPECT_FALSE(keyboard->EventInterfaceOpen(kKindKeyboardReceiver));
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    EXPECT_TRUE(Commands(sim, SimRoute::Receiver).empty());
}

TEST_F(Hub, MouseOnItsReceiverIsAskedForItsLink) {
    hub->CreateStartupDevices();
    VirtualDevice& sim = Make(SimKind::Mouse);
    sim.Plug(SimRoute::Receiver);
    Scan();
    DeviceModel* mouse = hub->FindDevice(kKindMouse);
    ASSERT_TRUE(mouse->HasStatus());
    ASSERT_FALSE(mouse->commandChannel.receiverMode.load());

    sim.Unplug(SimRoute::Cable);
    Scan();
    // The link, the status (asked for the link once more) and the session.
    std::vector<uint8_t> expected = {kCmdLinkQuery, kCmdLinkQuery, kCmdReadStatus, kCmdBegin};
    EXPECT_EQ(Commands(sim, SimRoute::Receiver), expected);

    // Switched off: the receiver is asked 26 times, with a pause of 50 ms after each query but
    // the last, before the hub gives up (and once by the status poll that follows), and still
    // used.
    sim.Plug(SimRoute::Cable);
    Scan();
    sim.SetPoweredOn(false);
    sim.ClearRequests();
    std::vector<std::pair<int, long>> pauses;  // (ms, link queries asked before it)
    mouse->SetLinkPauseForTesting([&](int ms) {
        const std::vector<uint8_t> sent = Commands(sim, SimRoute::Receiver);
        pauses.emplace_back(ms, std::count(sent.begin(), sent.end(), kCmdLinkQuery));
        return false;
    });
    sim.Unplug(SimRoute::Cable);
    Scan();
    const std::vector<uint8_t> asked = Commands(sim, SimRoute::Receiver);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), kCmdLinkQuery), DeviceHub::kLinkQueries + 1);
    ASSERT_EQ(pauses.size(), size_t(DeviceHub::kLinkQueries - 1));
    for (size_t i = 0; i < pauses.size(); ++i)
        EXPECT_EQ(pauses[i], std::make_pair(50, long(i + 1))) << i;
    EXPECT_EQ(std::count(asked.begin(), asked.end(), kCmdReadStatus), 0);
    EXPECT_TRUE(mouse->commandChannel.open.load());
    EXPECT_TRUE(mouse->commandChannel.receiverMode.load());
}

TEST_F(Hub, KeyboardSwitchedOffOnItsReceiverIsNotLinked) {
    VirtualDevice& sim = Make(SimKind::Keyboard);
    sim.Unplug(SimRoute::Cable);
    sim.Plug(SimRoute::Receiver);
    Scan();
    KeyboardModel* keyboard = dynamic_cast<KeyboardModel*>(hub->FindDevice(kKindKeyboard));
    ASSERT_TRUE(keyboard);
    // Shown only once it answers the link query.
    EXPECT_EQ(owner.Take()[1], "connected hidden keyboard");
    EXPECT_EQ(keyboard->IsLinked(), 1);
    sim.SetPoweredOn(false);
    EXPECT_EQ(keyboard->IsLinked(), 0);
    EXPECT_EQ(keyboard->ReadDevice(), 0);
    sim.SetPoweredOn(true);
    EXPECT_EQ(keyboard->IsLinked(), 1);
}

TEST_F(Hub, ReplugReusesTheDeviceAndItsProfile) {
    VirtualDevice& sim = Make(SimKind::Keyboard);
    Scan();
    KeyboardModel* keyboard = dynamic_cast<KeyboardModel*>(hub->FindDevice(kKindKeyboard));
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    ASSERT_EQ(keyboard->SetKeyCode(30, 0x200004), 1);
    const std::string profile = keyboard->GetProfilePath();

    sim.Unplug(SimRoute::Cable);
    Scan();
    EXPECT_FALSE(keyboard->commandChannel.open.load());
    EXPECT_EQ(owner.Take().back(), "disconnected keyboard");
    sim.Plug(SimRoute::Cable);
    Scan();
    EXPECT_EQ(hub->Devices().size(), 1u);
    EXPECT_EQ(hub->FindDevice(kKindKeyboard), keyboard);
    EXPECT_TRUE(keyboard->commandChannel.open.load());
    EXPECT_EQ(keyboard->GetProfilePath(), profile);
    EXPECT_EQ(keyboard->KeyList()[30].Code(), 0x200004u);
    ASSERT_EQ(keyboard->ReadDevice(), 1);
    EXPECT_EQ(keyboard->KeyList()[30].Code(), 0x200004u);
}

TEST_F(Hub, ScanThreadHandsEveryArrivalToTheOwnerAndWaits) {
    OwnerLoop loop;
    hub->SetDispatch([&loop](std::function<void()> task) { loop.Post(std::move(task)); });
    VirtualDevice& sim = Make(SimKind::Keyboard);
    ASSERT_TRUE(hub->Start());
    Event never;
    // The scan cannot go on before the owner ran the arrival it handed over.
    loop.Run(never, 300);
    ASSERT_FALSE(owner.threads.empty());
    for (std::thread::id id : owner.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    DeviceModel* keyboard = hub->FindDevice(kKindKeyboard);
    ASSERT_TRUE(keyboard);
    EXPECT_TRUE(keyboard->commandChannel.open.load());
    EXPECT_EQ(owner.Take().back(), "first pass");

    sim.Unplug(SimRoute::Cable);
    for (int i = 0; i < 20 && keyboard->commandChannel.open.load(); ++i)
        loop.Run(never, 50);
    EXPECT_FALSE(keyboard->commandChannel.open.load());

    // A stop while an arrival waits for an owner that no longer runs its tasks.
    sim.Plug(SimRoute::Cable);
    SleepMs(150);
    hub->Stop();
    EXPECT_FALSE(hub->Running());
}

namespace {
// The virtual backend, counting the enumerations the scan makes.
class CountingBackend : public HidBackend {
  public:
    explicit CountingBackend(std::shared_ptr<VirtualHidBackend> inner) : inner_(std::move(inner)) {}
    bool Enumerate(std::vector<std::string>& paths) override {
        ++enumerations;
        return inner_->Enumerate(paths);
    }
    std::unique_ptr<HidHandle> Open(const std::string& path, bool r, bool w) override {
        return inner_->Open(path, r, w);
    }
    bool Owns(std::string_view path) const override { return inner_->Owns(path); }
    std::unique_ptr<HidChangeWatch> Watch() override { return inner_->Watch(); }
    std::atomic<int> enumerations{0};

  private:
    std::shared_ptr<VirtualHidBackend> inner_;
};
}  // namespace

// The scan thread sleeps until a node comes or goes; each plug and unplug is handled as before,
// the cable's going included, after which the keyboard carries on over its receiver.
TEST_F(Hub, TheScanThreadPassesWhenAnInterfaceComesOrGoesAndOtherwiseSleeps) {
    auto counting = std::make_shared<CountingBackend>(backend);
    hub = std::make_unique<DeviceHub>(counting);
    hub->SetListener(&owner);
    hub->SetChannelTimeouts({300, 300, 300, 300});
    OwnerLoop loop;
    hub->SetDispatch([&loop](std::function<void()> task) { loop.Post(std::move(task)); });
    VirtualDevice& sim = Make(SimKind::Keyboard);
    ASSERT_TRUE(hub->Start());
    Event never;
    auto runUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i)
            loop.Run(never, 20);
        return done();
    };
    ASSERT_TRUE(runUntil([&] {
        DeviceModel* k = hub->FindDevice(kKindKeyboard);
        return k && k->commandChannel.open.load() && k->EventInterfaceOpen(kKindKeyboard);
    }));
    DeviceModel* keyboard = hub->FindDevice(kKindKeyboard);
    owner.Take();

    // Nothing comes or goes: no pass.
    const int settled = counting->enumerations.load();
    loop.Run(never, 400);
    EXPECT_EQ(counting->enumerations.load(), settled);

    sim.Plug(SimRoute::Receiver);
    EXPECT_TRUE(runUntil([&] { return keyboard->EventInterfaceOpen(kKindKeyboardReceiver); }));
    sim.Unplug(SimRoute::Cable);
    EXPECT_TRUE(runUntil([&] { return keyboard->commandChannel.receiverMode.load(); }));
    EXPECT_TRUE(runUntil([&] { return !owner.notes.empty(); }));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"to receiver keyboard"}));
    EXPECT_EQ(keyboard->IsLinked(), 1);

    // The receiver goes too: the keyboard is gone; its cable brings it back.
    sim.Unplug(SimRoute::Receiver);
    EXPECT_TRUE(runUntil([&] { return !owner.notes.empty(); }));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"disconnected keyboard"}));
    EXPECT_FALSE(keyboard->commandChannel.open.load());
    sim.Plug(SimRoute::Cable);
    EXPECT_TRUE(runUntil([&] { return keyboard->commandChannel.open.load(); }));
    EXPECT_FALSE(keyboard->commandChannel.receiverMode.load());
    hub->Stop();
    EXPECT_FALSE(hub->Running());
}

namespace {
// An owner that runs the scan on a worker of its own and hands each report to its thread.
class WorkerOwner : public ScanReports {
  public:
    explicit WorkerOwner(DeviceHub& hub) : hub_(hub) {}
    void InterfaceArrived(int slot) override {
        loop.Post([this, slot] { hub_.HandleArrival(slot); });
        ++reports;
    }
    void InterfaceRemoved(int slot) override {
        loop.Post([this, slot] { hub_.HandleRemoval(slot); });
        ++reports;
    }
    void FirstPassDone() override { firstPass = true; }
    OwnerLoop loop;
    std::atomic<int> reports{0};
    std::atomic<bool> firstPass{false};

  private:
    DeviceHub& hub_;
};
}  // namespace

TEST_F(Hub, AnOwnersWorkerCanRunTheScan) {
    hub->CreateStartupDevices();
    Make(SimKind::Keyboard);
    WorkerOwner worker(*hub);
    Event stop;
    std::thread scan([&] { hub->RunScan(stop, worker); });
    Event never;
    for (int i = 0; i < 40 && !hub->FindDevice(kKindKeyboard)->commandChannel.open.load(); ++i)
        worker.loop.Run(never, 25);
    stop.Set();
    scan.join();
    EXPECT_TRUE(worker.firstPass.load());
    EXPECT_EQ(worker.reports.load(), 2);  // command and event interface
    DeviceModel* keyboard = hub->FindDevice(kKindKeyboard);
    EXPECT_TRUE(keyboard->commandChannel.open.load());

    // Every keyboard and mouse pauses its status polling while the window is hidden.
    hub->SetStatusPaused(true);
    EXPECT_EQ(keyboard->IsStatusPaused(), 0);  // the keyboard has no status block here
    EXPECT_EQ(hub->FindDevice(kKindMouse)->IsStatusPaused(), 1);
    hub->SetStatusPaused(false);
    EXPECT_EQ(hub->FindDevice(kKindMouse)->IsStatusPaused(), 0);
}

TEST_F(Hub, ADeviceTheUserMayNotOpenIsRememberedUntilItGoesOrOpens) {
    VirtualDevice& keyboard = Make(SimKind::Keyboard);
    keyboard.SetDenied(true);
    Scan();
    const auto denied = hub->DeniedInterfaces();
    ASSERT_EQ(denied.size(), 1u);
    EXPECT_EQ(CableKind(uint16_t(denied[0].kindCode)), kKindKeyboard);
    EXPECT_FALSE(denied[0].path.empty());
    DeviceModel* model = hub->FindDevice(kKindKeyboard);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->IsOpen());
    const auto notes = owner.Take();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "access denied changed"), 1);

    // The rule is installed and the device plugged in again: it opens, nothing is refused.
    keyboard.Unplug(SimRoute::Cable);
    Scan();
    EXPECT_TRUE(hub->DeniedInterfaces().empty());
    keyboard.SetDenied(false);
    keyboard.Plug(SimRoute::Cable);
    Scan();
    EXPECT_TRUE(model->IsOpen());
    EXPECT_TRUE(hub->DeniedInterfaces().empty());
}
