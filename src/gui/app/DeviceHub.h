// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/hub/DeviceHub.h"
#include "core/ipc/DeviceReport.h"
#include "core/platform/WorkerThread.h"

namespace tavro {

class CMainWnd;
class Event;

// What the main window needs of the devices: the scan on worker slot 0, the light
// synchronisation on slot 8, the owner's side of arrivals and removals, and the few
// operations it applies to every device. AppDeviceHub is the program's; tests give the window
// one of their own.
class IDeviceHub {
  public:
    // Reports of the scan, made on the scan thread. Arrival and removal return once the UI
    // thread has handled them (or the program is stopping); the first pass shows the window.
    using Listener = ScanReports;

    virtual ~IDeviceHub() = default;

    // On the UI thread at "windowinit", before the workers start: the devices the program has
    // from its start, each with its list entry, power indicator and page in `window`, which
    // also gets the devices made later.
    virtual void CreateStartupDevices(CMainWnd& window) = 0;

    // Bodies of the window's worker slots. Each returns soon after its stop event is set and
    // owns what it touches (it may outlive the hub when its thread is detached).
    virtual WorkerThread::Body ScanBody(std::shared_ptr<Listener> listener) = 0;
    virtual WorkerThread::Body LightSyncBody() = 0;

    // On the UI thread, for the scan's reports: create or find the device, open or close its
    // interface, show or hide its list entry.
    virtual void HandleArrival(int slot) = 0;
    virtual void HandleRemoval(int slot) = 0;

    // Status polling of every mouse and keyboard (paused while the window is hidden).
    virtual void SetStatusPaused(bool paused) = 0;
    // Lighting control of every mouse, mouse pad and keyboard.
    virtual void SetLightControl(int on) = 0;
    // The desktop's size, which the mouse's settings carry (at start and when screens change).
    virtual void SetScreenSize(int width, int height) = 0;
    // After a language change: the devices' pages show their texts again.
    virtual void LanguageChanged() = 0;
    // Spectrum data of the audio helper: dwData 1 levels, 2 parameters.
    virtual void FeedAudio(uint64_t dwData, const std::string& data) = 0;
    // The kinds of device the program supports, for the device report.
    virtual std::vector<SupportedDevice> SupportedDevices() const = 0;
    // The device list shows `shown` entries now (UI thread): lighting in step takes two.
    virtual void OnDeviceListChanged(int shown) { (void)shown; }
    // Supported interfaces found but not opened for want of permission ("keyboard: PATH").
    virtual std::vector<std::string> DeniedDevices() const = 0;
};

// The device kinds of the catalogue, as the device report lists them.
std::vector<SupportedDevice> CatalogueDevices();

}  // namespace tavro
