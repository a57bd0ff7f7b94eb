// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

namespace tavro {

// The device operations an owner hands to a device's command worker, as the "operation done"
// report names them.
enum class DeviceOp {
    kOpenInterface,    // an interface of the device arrived: open it
    kCloseInterface,   // an interface went away: close it
    kEventInterface,   // an event interface opened or closed
    kSwitchRoute,      // between cable and receiver, with the link wait
    kConnect,          // the device became reachable: read it and take its state
    kRead,             // read the device's tables and record, change no document
    kLinkCheck,        // on the receiver: is the device linked?
    kPollStatus,       // the status block (battery)
    kPaintLights,      // one frame of the streamed light modes
    kSyncRequest,      // the device asked to be read again
    kLightControl,     // software light control on or off
    kDownloadProfile,  // settings, used macros, macro block, key table
    kSwitchProfile,    // another profile selected: load and download it
    kResetProfile,     // the profile back to its defaults, downloaded
    kRestoreDefaults,  // the device's factory settings into its profile, downloaded
    kChangeLight,      // a light record stored and sent
    kSyncRecord,       // a same-mode press reached the device
    kSaveKeys,         // key assignments and macros sent
    kSettings,         // a settings record change sent
    kFireKeys,         // the fire-key block sent
    kCommand,          // a command of the command table ran with the device to itself
};
const char* DeviceOpName(DeviceOp op);

// What downloading a profile came to, part by part.
struct DownloadResult {
    int settings = 0;
    std::vector<int> usedMacros;
    int macros =
        0;  // 0 sent or nothing to send, -1 failed, k > 0 the block is k - 1 units too long
    int keyTable = 0;
    bool keyTableSent = false;
    bool keys = false;          // the device has a key table (keyboard, mouse)
    bool withSettings = false;  // the settings record was part of it (not for the keys alone)
    bool attempted = false;     // the device was connected: something was sent

    // The device took every part it was sent.
    bool Ok() const {
        return (!withSettings || settings == 1) && (!keys || (macros == 0 && keyTableSent));
    }
};

// The report of one finished operation.
struct OperationDone {
    DeviceOp op = DeviceOp::kCommand;
    int result = 0;           // 1 done, 0 nothing done or not taken, negative: a failure code
    DownloadResult download;  // downloads of a profile
    int detail = 0;           // an operation's own detail (the slot of an interface operation)
    bool answering = true;    // the device answered what the operation asked of it
};

// An interface operation's result when the user may not open the interface.
inline constexpr int kOpenDenied = -2;

}  // namespace tavro
