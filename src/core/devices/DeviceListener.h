// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "core/devices/Operations.h"

namespace tavro {

class DeviceModel;

// The status block a device answers CMD_READ_STATUS with, as the power indicator shows it.
struct DeviceStatus {
    std::array<uint8_t, 6> bytes{};

    int Battery() const { return bytes[0]; }      // percent
    int ChargeState() const { return bytes[1]; }  // 0 charged, 1 charging, 2 on battery
    bool ViaReceiver() const { return bytes[3] == 1; }
    bool operator==(const DeviceStatus&) const = default;
};
// "charged", "charging", "on battery", or "unknown".
const char* ChargeStateName(int state);

// How a device model tells its page (and whoever else watches it) that something happened.
// Every call may come from a worker thread (the command worker, the event threads, the light
// thread) as well as from the thread that drives the model: a listener hands the call to its
// own thread and must not call back into the model before it did so. Calls are short and never
// made under the model's state lock.
class DeviceListener {
  public:
    virtual ~DeviceListener() = default;
    // The model's state changed: redraw the page from it. Called by RefreshPage.
    virtual void OnRefreshNeeded(DeviceModel& device) { (void)device; }
    // The device asked to be read again (its event codes 1025 and 1026): call the model's
    // OnSyncRequest on the owner's thread, about 50 ms later.
    virtual void OnSyncRequested(DeviceModel& device) { (void)device; }
    // A status block arrived (PollStatus).
    virtual void OnStatus(DeviceModel& device, const DeviceStatus& status) {
        (void)device;
        (void)status;
    }
    // The profile was switched on the device itself: call the model's RefreshPage on the
    // owner's thread.
    virtual void OnActiveProfileChanged(DeviceModel& device, int profile) {
        (void)device;
        (void)profile;
    }
    // Every event code an event interface delivered, before the model acted on it.
    virtual void OnDeviceEvent(DeviceModel& device, uint16_t code) {
        (void)device;
        (void)code;
    }
    // An operation posted to the device's command worker ended (DeviceModel::Post).
    virtual void OnOperationDone(DeviceModel& device, const OperationDone& done) {
        (void)device;
        (void)done;
    }
    // The device stopped answering its commands, or answers again.
    virtual void OnAnsweringChanged(DeviceModel& device, bool answering) {
        (void)device;
        (void)answering;
    }
};

}  // namespace tavro
