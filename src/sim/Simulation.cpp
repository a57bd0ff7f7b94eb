// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/Simulation.h"

#include "core/hid/HidrawBackend.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"

namespace tavro {

namespace {

// Only spaces and tabs are stripped, from both ends; other whitespace stays.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool ParseSimulationList(std::string_view text, std::vector<SimDeviceSpec>& out,
                         std::string& error) {
    out.clear();
    // A blank text, spaces only included, means the default set. A text of commas alone such as
    // ",," is not blank, yields no item and ends in the "no virtual device named" error.
    if (Trim(text).empty()) text = "keyboard,mouse,pad";
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Empty items, as in "keyboard,,mouse", are skipped.
        if (item.empty()) continue;
        const size_t colon = item.find(':');
        const std::string name(Trim(item.substr(0, colon)));
        SimDeviceSpec spec;
        // "mousepad" is accepted beside the kind names ParseSimKind knows.
        if (name == "mousepad") {
            spec.kind = SimKind::MousePad;
        } else if (!ParseSimKind(name, spec.kind)) {
            error =
                "unknown virtual device \"" + name + "\" (known: keyboard, mouse, pad, headset)";
            return false;
        }
        std::string_view rest =
            colon == std::string_view::npos ? std::string_view() : Trim(item.substr(colon + 1));
        const std::string_view deniedSuffix = "denied";
        // The suffix is taken off before the route is read. Example: "mouse:receiver:denied" gives
        // rest "receiver:denied" (15 characters); its last 7 are ":denied", so denied is set and
        // rest becomes "receiver".
        if (rest == deniedSuffix ||
            (rest.size() > deniedSuffix.size() &&
             rest.substr(rest.size() - deniedSuffix.size() - 1) == ":denied")) {
            spec.denied = true;
            rest = rest == deniedSuffix
                       ? std::string_view()
                       : Trim(rest.substr(0, rest.size() - deniedSuffix.size() - 1));
        }
        if (!rest.empty()) {
            const std::string_view route = rest;
            const bool wireless = spec.kind == SimKind::Keyboard || spec.kind == SimKind::Mouse;
            // "cable" keeps the defaults; "receiver" and "both" are accepted only for keyboards
            // and mice.
            if (route == "cable") {
            } else if (route == "receiver" && wireless) {
                spec.cable = false;
                spec.receiver = true;
            } else if (route == "both" && wireless) {
                spec.receiver = true;
            } else {
                error = "unknown route \"" + std::string(route) + "\" for " + name +
                        (wireless ? " (cable, receiver, both)" : " (only cable)");
                return false;
            }
        }
        out.push_back(spec);
    }
    if (out.empty()) {
        error = "no virtual device named";
        return false;
    }
    return true;
}

Simulation::Simulation() : backend_(std::make_shared<VirtualHidBackend>()) {}

Simulation::~Simulation() {
    // The devices go first: each destructor stops its thread and saves while the simulated backend
    // is still in place. Only then, and only if Install ran, are the previous backend and data
    // folder put back.
    devices_.clear();  // each device saves its state as it goes
    if (installed_) {
        SetHidBackend(previous_);
        SetUserDataDirOverride("");
    }
}

bool Simulation::Start(const std::vector<SimDeviceSpec>& specs, const std::string& stateDir,
                       std::string& error) {
    // Devices are collected here and moved into devices_ only once all are made, so a failed Start
    // adds none.
    std::vector<std::unique_ptr<VirtualDevice>> made;
    int counts[4] = {0, 0, 0, 0};
    for (const SimDeviceSpec& spec : specs) {
        auto device = VirtualDevice::Create(spec.kind, backend_);
        if (!device) {
            error = "cannot create the virtual devices";
            return false;
        }
        // The per-kind count numbers the state files: the first keyboard uses "keyboard.json", the
        // second "keyboard-2.json".
        const int n = ++counts[int(spec.kind)];
        if (!stateDir.empty()) {
            std::string name = SimKindName(spec.kind);
            if (n > 1) name += "-" + std::to_string(n);
            const std::string path = JoinPath(stateDir, name + ".json");
            std::string text, why;
            if (FileExists(path)) {
                if (!ReadFileBytes(path, text) || !device->LoadStateJson(text, &why)) {
                    error = path + ": " + (why.empty() ? "cannot be read" : why);
                    return false;
                }
            }
            // The file is attached only after a successful load, so a damaged file returns its
            // error before this device could write over it.
            device->SetStateFile(path);
        }
        // Create has already plugged the cable, so the spec's routes are reached by unplugging it
        // or plugging the receiver.
        if (!spec.cable) device->Unplug(SimRoute::Cable);
        if (spec.receiver) device->Plug(SimRoute::Receiver);
        if (spec.denied) device->SetDenied(true);
        made.push_back(std::move(device));
    }
    for (auto& device : made)
        devices_.push_back(std::move(device));
    // This is kept only on success, and DataDir depends on it.
    stateDir_ = stateDir;
    return true;
}

bool Simulation::Save(std::string& error) {
    bool ok = true;
    for (const auto& device : devices_)
        ok = device->SaveState(&error) && ok;
    return ok;
}

VirtualDevice* Simulation::Find(SimKind kind, int n) const {
    for (const auto& device : devices_) {
        // n counts down across devices of the kind, so n = 1 returns the second one.
        if (device->Kind() == kind && n-- == 0) return device.get();
    }
    return nullptr;
}

void Simulation::Install() {
    // A second call does nothing, so previous_ keeps the backend that was in place before the
    // first.
    if (installed_) return;
    previous_ = GetHidBackend();
    SetHidBackend(std::make_shared<CompositeHidBackend>(
        std::vector<std::shared_ptr<HidBackend>>{std::make_shared<HidrawBackend>(), backend_}));
    SetUserDataDirOverride(DataDir());
    installed_ = true;
}

std::string Simulation::DataDir() const {
    if (!stateDir_.empty()) return JoinPath(stateDir_, "data/");
    return DataHome() + kProductName + " (simulated)/";
}

}  // namespace tavro
