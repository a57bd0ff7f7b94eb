// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/hid/VirtualHidBackend.h"
#include "sim/VirtualDevice.h"

namespace tavro {

// One virtual device asked for by --simulate or TAVRO_SIMULATE, and the routes it starts on.
struct SimDeviceSpec {
    SimKind kind = SimKind::Keyboard;
    bool cable = true;
    bool receiver = false;
    bool denied = false;  // its nodes refuse to be opened, as without the udev rule
};

// "keyboard,mouse,pad" (also "headset"); a route may follow a colon: "keyboard:receiver",
// "mouse:both", "pad:cable"; ":denied" after it makes a device the user may not open
// ("keyboard:denied", "mouse:receiver:denied"). An empty text means keyboard, mouse and pad by
// cable.
bool ParseSimulationList(std::string_view text, std::vector<SimDeviceSpec>& out,
                         std::string& error);

// A set of virtual devices on one virtual backend, with their memory optionally kept in a
// folder: "<kind>.json" (then "<kind>-2.json", ... for further devices of a kind).
class Simulation {
  public:
    Simulation();
    ~Simulation();  // saves the state when a folder was given
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Creates the devices; with a state folder, loads each device's memory from its file when
    // the file exists (a damaged file is an error: nothing is overwritten then).
    bool Start(const std::vector<SimDeviceSpec>& specs, const std::string& stateDir,
               std::string& error);
    bool Save(std::string& error);

    const std::shared_ptr<VirtualHidBackend>& Backend() const { return backend_; }
    const std::vector<std::unique_ptr<VirtualDevice>>& Devices() const { return devices_; }
    // The n-th device of a kind, or nullptr.
    VirtualDevice* Find(SimKind kind, int n = 0) const;

    // Makes the process-wide HID backend the system's hidraw nodes plus these devices, and
    // the user data folder DataDir(), so that a run on virtual devices never touches the real
    // profiles. Both are restored when the simulation ends.
    void Install();
    // "<state folder>/data/", or without a state folder "TAVRO QLX40 Driver (simulated)/"
    // beside the user's real data folder.
    std::string DataDir() const;

  private:
    std::shared_ptr<VirtualHidBackend> backend_;
    std::vector<std::unique_ptr<VirtualDevice>> devices_;
    std::shared_ptr<HidBackend> previous_;
    std::string stateDir_;
    bool installed_ = false;
};

}  // namespace tavro
