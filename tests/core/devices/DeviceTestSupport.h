// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Device models reached through the device hub, on virtual devices, with their own user data
// folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "core/devices/KeyboardModel.h"
#include "core/devices/MouseModel.h"
#include "core/devices/MousePadModel.h"
#include "core/hub/DeviceHub.h"
#include "core/macros/MacroStore.h"
#include "sim/SimTables.h"
#include "sim/VirtualDevice.h"
#include "test_support/TempDir.h"

namespace tavro::test {

// The slot of the virtual keyboard's key table that holds key position `position`.
inline int SimSlotOf(int position) {
    for (int s = 0; s < kSimKeyboardSlots; ++s)
        if (kSimKeyboardSlotKeys[size_t(s)] == position) return s;
    return -1;
}

// Records what listeners hear, from any thread.
class RecordingListener : public DeviceListener {
  public:
    void OnSyncRequested(DeviceModel&) override { Add("sync"); }
    void OnStatus(DeviceModel&, const DeviceStatus& status) override {
        Add("status " + std::to_string(status.Battery()));
    }
    void OnActiveProfileChanged(DeviceModel&, int profile) override {
        Add("profile " + std::to_string(profile));
    }
    void OnDeviceEvent(DeviceModel&, uint16_t code) override {
        Add("event " + std::to_string(code));
    }

    // Waits until `count` notes were recorded.
    bool WaitFor(size_t count, int timeoutMs = 2000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return notes_.size() >= count; });
    }
    std::vector<std::string> Notes() {
        std::lock_guard lock(mutex_);
        return notes_;
    }

  private:
    void Add(const std::string& note) {
        std::lock_guard lock(mutex_);
        notes_.push_back(note);
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> notes_;
};

// A device model reached through the device hub, on a virtual device, with its own user data
// folder. Set `ticks` before SetUp to drive the models' light effects by hand.
class DeviceOnSim : public ::testing::Test {
  protected:
    // Creates the virtual device and the hub, scans once and returns the model of the kind.
    template <typename Model>
    Model* Start(SimKind kind, int kindCode) {
        backend = std::make_shared<VirtualHidBackend>();
        sim = VirtualDevice::Create(kind, backend);
        hub = std::make_unique<DeviceHub>(backend);
        hub->SetChannelTimeouts({300, 300, 300, 300});
        if (ticks) {
            hub->SetFactory(
                [this](int modelIndex,
                       const std::shared_ptr<HidBackend>& b) -> std::unique_ptr<DeviceModel> {
                    switch (modelIndex) {
                        case kKeyboardModelIndex:
                            return std::make_unique<KeyboardModel>(b, *ticks);
                        case kMouseModelIndex:
                            return std::make_unique<MouseModel>(b, *ticks);
                        case kMousePadModelIndex:
                            return std::make_unique<MousePadModel>(b, *ticks);
                        default:
                            return DeviceHub::MakeDevice(modelIndex, b);
                    }
                });
        }
        hub->CreateStartupDevices();
        Scan();
        device = hub->FindDevice(kindCode);
        return dynamic_cast<Model*>(device);
    }
    void TearDown() override { hub.reset(); }

    void Scan() { ASSERT_TRUE(hub->ScanPass()); }

    // Requests the virtual device received with this command byte.
    std::vector<std::vector<uint8_t>> Sent(uint8_t command) const {
        std::vector<std::vector<uint8_t>> out;
        for (const SimRequest& r : sim->Requests())
            if (r.bytes[3] == command) out.push_back(r.bytes);
        return out;
    }
    std::vector<uint8_t> Commands() const {
        std::vector<uint8_t> out;
        for (const SimRequest& r : sim->Requests())
            out.push_back(r.bytes[3]);
        return out;
    }
    // Macro i of the device's list, named "m<i>", with `events` key presses of key i.
    void MakeMacros(int count, int events = 2) {
        MacroStore store;
        store.SetDataFolder(device->GetUserDataDir());
        store.LoadMacroList();
        for (int i = 0; i < count; ++i) {
            store.AddMacro();
            std::vector<MacroEvent> list;
            for (int e = 0; e < events; ++e) {
                MacroEvent ev;
                ev.Action = e % 2 ? "up" : "down";
                ev.Type = 10;
                ev.Button = i;
                ev.SetDelay(10 + e);
                list.push_back(ev);
            }
            store.SaveMacro(list);
        }
    }
    // The assignment code of macro `index` (repeat mode `mode`).
    static uint32_t MacroCode(int index, int mode = 1) {
        return PackAssignment(0x70, uint8_t(index), uint8_t(mode));
    }
    std::vector<uint8_t> Bytes(SimArea area, size_t from, size_t count) const {
        const std::vector<uint8_t> all = sim->Area(area);
        return std::vector<uint8_t>(all.begin() + long(from), all.begin() + long(from + count));
    }

    const TickSource* ticks = nullptr;
    TempDir data;
    ScopedEnv xdg{"XDG_DATA_HOME", data.Path()};
    std::shared_ptr<VirtualHidBackend> backend;
    std::unique_ptr<VirtualDevice> sim;
    std::unique_ptr<DeviceHub> hub;
    DeviceModel* device = nullptr;
};

class KeyboardOnSim : public DeviceOnSim {
  protected:
    void SetUp() override {
        keyboard = Start<KeyboardModel>(SimKind::Keyboard, kKindKeyboard);
        ASSERT_NE(keyboard, nullptr);
    }
    KeyboardModel* keyboard = nullptr;
};

}  // namespace tavro::test
