#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ipc/DeviceReport.h"

class QString;

namespace tavro {

class CControlUI;
class Event;

// What the main window needs of the devices: the scan on worker slot 0, the light
// synchronisation on slot 8, the owner's side of arrivals and removals, and the few
// operations it applies to every device. The device hub of the device models implements it
// together with the device pages; NoDeviceHub runs the program without devices.
class IDeviceHub {
  public:
    // Reports of the scan, made on the scan thread. Arrival and removal return once the UI
    // thread has handled them (or the program is stopping).
    class Listener {
      public:
        virtual void InterfaceArrived(int slot) = 0;
        virtual void InterfaceRemoved(int slot) = 0;
        // Once, after the first complete enumeration: the main window shows itself.
        virtual void FirstPassDone() = 0;

      protected:
        ~Listener() = default;
    };

    virtual ~IDeviceHub() = default;

    // Worker bodies; each returns soon after `stop` is set.
    virtual void RunScan(Event& stop, Listener& listener) = 0;
    virtual void RunLightSync(Event& stop) = 0;

    // On the UI thread, for the scan's reports: create or find the device, open or close its
    // interface, show or hide its list entry.
    virtual void HandleArrival(int slot) = 0;
    virtual void HandleRemoval(int slot) = 0;
    // The device objects of the skin ("TalvenKeyboardDevice", ...): the roots of the device
    // pages. Null for a name the hub does not know.
    virtual CControlUI* CreateDeviceControl(const QString& name) = 0;

    // Status polling of every mouse and keyboard (paused while the window is hidden).
    virtual void SetStatusPaused(bool paused) = 0;
    // Lighting control of every mouse, mouse pad and keyboard.
    virtual void SetLightControl(int on) = 0;
    virtual void SetWindowActive(bool active) = 0;
    // After a language change: the devices' own texts (key captions).
    virtual void LanguageChanged() = 0;
    // Game lighting of the selected device: action 0 takes mode, brightness, speed and
    // direction from the four bytes of `mode`, 1 and 2 only the mode; EndGameLighting goes
    // back to the mode the device had.
    virtual void StartGameLighting(int action, uint32_t mode) = 0;
    virtual void EndGameLighting() = 0;
    // Spectrum data of the audio helper: dwData 1 levels, 2 parameters.
    virtual void FeedAudio(uint64_t dwData, const std::string& data) = 0;
    // Input-hook messages ("WM_HOOK_KEY_...") for the key and macro editors.
    virtual void HandleHookMessage(const std::string& name, int64_t wParam, int64_t lParam) = 0;
    // The kinds of device the program supports, for the device report.
    virtual std::vector<SupportedDevice> SupportedDevices() const = 0;
};

// The hub of a program with no device backend: its scan finds nothing, so the first pass is
// over at once; every operation on "every device" has nothing to act on.
class NoDeviceHub : public IDeviceHub {
  public:
    void RunScan(Event& stop, Listener& listener) override;
    void RunLightSync(Event& stop) override;
    void HandleArrival(int) override {}
    void HandleRemoval(int) override {}
    CControlUI* CreateDeviceControl(const QString&) override { return nullptr; }
    void SetStatusPaused(bool) override {}
    void SetLightControl(int) override {}
    void SetWindowActive(bool) override {}
    void LanguageChanged() override {}
    void StartGameLighting(int, uint32_t) override {}
    void EndGameLighting() override {}
    void FeedAudio(uint64_t, const std::string&) override {}
    void HandleHookMessage(const std::string&, int64_t, int64_t) override {}
    std::vector<SupportedDevice> SupportedDevices() const override;
};

}  // namespace tavro
