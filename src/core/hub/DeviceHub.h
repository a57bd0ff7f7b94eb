// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/devices/DeviceModel.h"
#include "core/discovery/Catalogue.h"
#include "core/hid/HidInterface.h"
#include "core/lighting/SyncEngine.h"
#include "core/platform/Event.h"
#include "core/platform/WorkerThread.h"

namespace tavro {

// What the device hub tells its owner, on the owner's thread: inside a dispatched arrival or
// removal (see DeviceHub::SetDispatch), or, for what a device's command worker did (opening,
// closing, switching the route), dispatched to the owner when the worker is done.
class HubListener {
  public:
    virtual ~HubListener() = default;
    // A device object was made (at start-up or on the first arrival of its kind). It lives
    // until the hub is destroyed.
    virtual void OnDeviceCreated(DeviceModel& device) { (void)device; }
    // The device's command interface was opened on an arrival. A GUI shows the device's entry
    // when `showEntry` is set (not for a keyboard reached through its receiver, which is shown
    // once it answers the link query) and calls OnConnected about 500 ms later.
    virtual void OnDeviceConnected(DeviceModel& device, bool showEntry) {
        (void)device;
        (void)showEntry;
    }
    // The device's command interface was closed (removal, or a failed route switch).
    virtual void OnDeviceDisconnected(DeviceModel& device) { (void)device; }
    // The interfaces found but not opened for want of permission changed (DeniedInterfaces).
    virtual void OnAccessDeniedChanged() {}
    // The device moved to its other route (commandChannel.receiverMode says which). Now on
    // the receiver, the hub has waited for the link, read the status and sent CMD_BEGIN: the
    // owner calls OnConnected and watches the link. Now on the cable, the owner shows the
    // device and connects it as after an arrival.
    virtual void OnRouteSwitched(DeviceModel& device) { (void)device; }
    // After the hub handled an interface's arrival or removal (device is null when none).
    virtual void OnInterfaceArrived(int slot, DeviceModel* device) {
        (void)slot;
        (void)device;
    }
    virtual void OnInterfaceRemoved(int slot, DeviceModel* device) {
        (void)slot;
        (void)device;
    }
    // The first enumeration pass is complete (a second instance may now be told).
    virtual void OnFirstScanDone() {}
};

// What the scan thread reports when its owner runs the scan on a thread of its own (RunScan).
// Each call is made on the scan thread and returns once the owner has handled it on its own
// thread (by calling HandleArrival or HandleRemoval there), or the owner is stopping.
class ScanReports {
  public:
    virtual void InterfaceArrived(int slot) = 0;
    virtual void InterfaceRemoved(int slot) = 0;
    virtual void FirstPassDone() = 0;

  protected:
    ~ScanReports() = default;
};

// The devices of the program and the scan that finds them: the slot list (a runtime copy of
// the interface table), the scan thread, one device object per kind, and the handling of each
// interface's arrival and removal: creating the device, opening its command and event
// interfaces, moving a keyboard or mouse between its cable and its receiver, and closing.
//
// The scan thread claims and releases slots; the handling of each arrival and removal runs on
// the owner's thread through the dispatch, and the scan waits until it is done. Without a
// dispatch the scan thread handles them itself (a tool with a single thread calls ScanPass).
// What touches a device's interfaces (opening, closing, the route switch with its link wait)
// runs on that device's command worker; with threaded workers (UseWorkerThreads) the owner
// hears of the outcome through the dispatch, which must then be set.
class DeviceHub : private DeviceListener, public std::enable_shared_from_this<DeviceHub> {
  public:
    // Runs `task` on the owner's thread, soon; may return before it ran (the hub waits).
    using Dispatch = std::function<void(std::function<void()> task)>;
    using Factory = std::function<std::unique_ptr<DeviceModel>(
        int modelIndex, const std::shared_ptr<HidBackend>& backend)>;

    static constexpr int kScanPeriodMs = 100;
    static constexpr int kLinkQueries = 26;  // after a switch to the receiver
    static constexpr int kLinkQueryPauseMs = 50;

    // The interfaces come from `backend`, or from the process-wide backend when it is null.
    explicit DeviceHub(std::shared_ptr<HidBackend> backend = nullptr);
    // Shutdown. Call it on the owner's thread.
    ~DeviceHub() override;
    // Stops the scan, shuts the devices down (their threads end, their listeners are
    // forgotten) and lets them go. Owner's thread; a thread that still shares the hub then
    // finds it empty.
    void Shutdown();
    DeviceHub(const DeviceHub&) = delete;
    DeviceHub& operator=(const DeviceHub&) = delete;

    // Set these before the first scan.
    void SetDispatch(Dispatch dispatch) { dispatch_ = std::move(dispatch); }
    // Devices created from now on run their operations on threads of their own.
    void UseWorkerThreads() { threadedWorkers_ = true; }
    void SetListener(HubListener* listener) { listener_ = listener ? listener : &noListener_; }
    void SetFactory(Factory factory) { factory_ = std::move(factory); }
    // Time-outs of the command channels of devices created from now on.
    void SetChannelTimeouts(const DeviceChannel::Timeouts& timeouts);

    // The device object of a catalogue row: the mouse, keyboard, mouse pad and headset models
    // (a row outside the catalogue gets the device base).
    static std::unique_ptr<DeviceModel> MakeDevice(int modelIndex,
                                                   const std::shared_ptr<HidBackend>& backend);
    // The devices the program has from its start: mouse, keyboard and mouse pad.
    void CreateStartupDevices();

    // One pass of the scan: while a slot is missing, enumerate and claim new interfaces; then
    // check every present slot and release those that went away. Each arrival and removal is
    // handled (dispatched) before the next. False when the enumeration failed.
    bool ScanPass();
    // The scan thread: a pass at the start and whenever the backend tells of an interface
    // added or removed (a udev monitor, the virtual devices' plugs); a backend that cannot tell
    // is looked at every kScanPeriodMs. An enumeration that fails is tried again after that.
    bool Start();
    void Stop();
    bool Running() const { return thread_.Running(); }
    // The same scan on the calling thread (an owner's worker) until `stop` is set, reporting
    // to `reports` instead of dispatching; the listener's OnFirstScanDone is not called.
    void RunScan(Event& stop, ScanReports& reports);

    // A supported interface the scan found but the user may not open (no udev rule).
    struct DeniedInterface {
        int slot = -1;
        std::string path;
        int kindCode = 0;
    };
    // Copies, from any thread.
    std::vector<DeniedInterface> DeniedInterfaces() const;
    std::vector<InterfaceSlot> Slots() const;
    std::vector<DeviceModel*> Devices() const;
    // Shared ownership of a device of the hub (null when it is not one).
    std::shared_ptr<DeviceModel> Share(const DeviceModel* device) const;
    // The device of a kind (1 keyboard, 2 mouse, 3 mouse pad, 7 headset; receiver codes count
    // as their cable kind), or null.
    DeviceModel* FindDevice(int kindCode) const;
    // Whether the other route of slot s is connected as well.
    bool PartnerConnected(int slot) const;
    // The light synchronisation of the hub's devices: every device joins its kind's list when
    // it is created. An owner runs its thread (SyncThread) on the shared engine.
    SyncEngine& Sync() { return *sync_; }
    std::shared_ptr<SyncEngine> SharedSync() const { return sync_; }

    // Owner's thread: status polling of every keyboard and mouse paused (window hidden) or
    // not; software light control of every keyboard, mouse and mouse pad.
    void SetStatusPaused(bool paused);
    void SetLightControl(int on);

    // The handlers (owner's thread). The scan calls them through the dispatch.
    void HandleArrival(int slot);
    void HandleRemoval(int slot);

  private:
    // DeviceListener: the interface operations of a device's worker ended.
    void OnOperationDone(DeviceModel& device, const OperationDone& done) override;
    void RunOnOwner(std::function<void()> task);
    // Runs `task` on the owner's thread: at once without threaded workers (the worker is the
    // caller), through the dispatch otherwise.
    void ToOwner(std::function<void()> task);
    // Passes until `stop` or stop_ is set (the scan thread's body).
    void ScanLoop(Event& stop);
    void ReportArrival(int slot);
    void ReportRemoval(int slot);
    void ReportFirstPass();
    int CommandSlotOf(int slot) const;
    int IdentitySlotOf(int slot) const;
    DeviceModel* DeviceOfSlot(int slot) const;
    DeviceModel* CreateDevice(int identitySlot);
    void OpenCommandInterface(DeviceModel& device, int slot);
    void SwitchRoute(DeviceModel& device, int cableSlot, bool toReceiver);
    void CloseCommandInterface(DeviceModel& device);
    // Records whether the command interface of `slot` was refused for want of permission.
    void SetDenied(int slot, bool denied);
    InterfaceSlot SlotCopy(int slot) const;

    std::shared_ptr<HidBackend> backend_;
    Dispatch dispatch_;
    HubListener noListener_;
    HubListener* listener_ = &noListener_;
    Factory factory_;
    bool timeoutsSet_ = false;
    bool threadedWorkers_ = false;
    DeviceChannel::Timeouts timeouts_;

    mutable std::mutex slotsMutex_;  // present and path, written by the scan; denied_
    std::vector<InterfaceSlot> slots_;
    std::vector<DeniedInterface> denied_;  // interfaces the user may not open
    HidInterface probe_;
    bool firstPassDone_ = false;

    mutable std::mutex devicesMutex_;
    std::vector<std::shared_ptr<DeviceModel>> devices_;
    const std::shared_ptr<SyncEngine> sync_ = std::make_shared<SyncEngine>(SystemTicks());

    Event stop_{true, false};
    ScanReports* reports_ = nullptr;  // set while RunScan runs
    // Cleared when the hub goes away: a dispatched task that runs later does nothing then.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    WorkerThread thread_{"scan"};
};

}  // namespace tavro
