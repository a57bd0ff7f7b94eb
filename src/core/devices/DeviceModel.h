// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/DeviceListener.h"
#include "core/devices/DeviceWorker.h"
#include "core/discovery/Catalogue.h"
#include "core/hid/DeviceChannel.h"
#include "core/lighting/BandLevels.h"
#include "core/lighting/LightState.h"
#include "core/lighting/SyncEngine.h"
#include "core/platform/WorkerThread.h"
#include "core/profiles/ProfileList.h"
#include "core/profiles/Profiledata.h"
#include "core/protocol/CommandSet.h"

namespace tavro {

// The names a device reads from its light and macro files for its editors.
struct DeviceNameLists {
    std::vector<std::string> macroNames;         // "MacroName" of "macro.config"
    std::vector<std::string> defaultLightNames;  // the light modes ("DefaultLightName")
    std::vector<int> defaultLightValues;         // each mode's firmware code
    std::vector<int> defaultLightVisible;        // whether the lighting editor offers it
    std::vector<std::string> areaLightNames;     // "AreaLightName"
    std::vector<std::string> lightListNames;     // the user's custom light list ("LightInfo")
};

// One supported peripheral without its page: its channels, its profile document and profile
// list, its light state, its data folders and its catalogue entry. The device kinds derive from
// it; what only some kinds can do (key tables, macros, DPI stages, fire keys, system settings,
// per-key colours) they offer through the small interfaces of Capabilities.h. Every device can
// take part in the cross-device light synchronisation (SyncDevice) and be given the music band
// levels (AudioLevelSink).
//
// Threads. Everything that talks to the device runs on its command worker (DeviceWorker): an
// owner posts the operation (Post) and hears of its end through DeviceListener's
// OnOperationDone; a tool runs it with the device to itself (RunExclusive), or inline. The
// model's state (profile document, profile list, key lists, settings, name lists) is guarded
// by the state lock (LockState), which operations hold only between their commands, never
// while they wait for the device: the owner's thread may read and edit the state at any time,
// holding the lock. The model's other workers (event threads, light thread) report through the
// listeners. Results: 1 done, 0 nothing done or a precondition failed.
//
// Lifetime. An owner that shares the model (std::shared_ptr) lets its threads keep it alive:
// a thread detached after its bounded stop never runs into freed memory. Shutdown stops them
// all and forgets the listeners; the destructor runs it too.
class DeviceModel : public SyncDevice,
                    public AudioLevelSink,
                    public std::enable_shared_from_this<DeviceModel> {
  public:
    // A model with its profile document (a plain CBasicProfiledata when none is given). The
    // channels use `backend`, or the process-wide backend when it is null.
    explicit DeviceModel(std::unique_ptr<CBasicProfiledata> profile = nullptr,
                         std::shared_ptr<HidBackend> backend = nullptr);
    virtual ~DeviceModel();
    DeviceModel(const DeviceModel&) = delete;
    DeviceModel& operator=(const DeviceModel&) = delete;

    // Listeners are not owned; remove one before it goes away. Any thread; a removal waits
    // for a call to that listener in progress on another thread.
    void AddListener(DeviceListener* listener);
    void RemoveListener(DeviceListener* listener);

    // ---- Threads ----
    // Operations run on a thread of the device's own from now on (the desktop program);
    // otherwise they run on the thread that posts them.
    void UseWorkerThread();
    using Operation = std::function<OperationDone(DeviceModel& device)>;
    // Runs `operation` on the command worker after what was posted before; every listener then
    // gets OnOperationDone with its report (op set to `op`). Any thread.
    void Post(DeviceOp op, Operation operation);
    // Runs `fn` on the calling thread with the device to itself: after the operations posted
    // before, before any posted later. For a thread that may wait, never a UI thread. False
    // (and `fn` not run) once the model is shut down.
    bool RunExclusive(const std::function<void()>& fn);
    // The same as long as the returned object lives (null once the model is shut down).
    std::unique_ptr<DeviceWorker::Parked> Park() { return worker_.Park(); }
    // Operations of `op` queued or running (a paint timer skips a frame while one is).
    int PendingOperations(DeviceOp op) const { return worker_.Pending(op); }
    // The state lock (recursive).
    std::unique_lock<std::recursive_mutex> LockState() const {
        return std::unique_lock<std::recursive_mutex>(modelMutex_);
    }
    // Whether the device answered its last command (a device that stopped answering makes
    // every operation wait for its time-outs). Any thread.
    bool Answering() const { return commandChannel.unanswered.load() == 0; }
    // Stops the worker, the event threads and the light thread within their bounds, aborts
    // what waits for the device and forgets the listeners. Owner's thread; once.
    virtual void Shutdown();
    // The channel is open (the device is there), and reached through its receiver. Any thread.
    bool IsOpen() const { return commandChannel.open.load(); }
    bool ViaReceiver() const { return commandChannel.receiverMode.load(); }

    // ---- The creation sequence (ConfigureDevice runs it from the catalogue) ----
    void SetKeyCount(int count);
    int GetKeyCount() const { return keyCount_; }
    // Resizes the colours and the per-light list and zeroes them; before the light thread runs.
    void SetLightCount(int count);
    int GetLightCount() const { return light_.LightCount(); }
    void SetModelIndex(int index) { modelIndex_ = index; }
    int GetModelIndex() const { return modelIndex_; }
    void SetHasStatus(int flag);
    int HasStatus() const { return hasStatus_; }
    // Refused (no change) while the device has no status block. Any thread.
    void SetStatusPaused(int flag);
    int IsStatusPaused() const { return statusPaused_.load(); }
    void SetProfileName(const std::string& name) { profileName_ = name; }
    const std::string& GetProfileName() const { return profileName_; }
    void SetLightListName(const std::string& name) { lightListName_ = name; }
    const std::string& GetLightListName() const { return lightListName_; }
    void SetProductName(const std::string& name) { productName_ = name; }
    const std::string& GetProductName() const { return productName_; }
    // Copies the entry; the device kind and sub-kind are taken from it (kind code, role).
    void SetCatalogueEntry(const InterfaceSlot& entry);
    InterfaceSlot GetCatalogueEntry() const;
    int GetDeviceKind() const { return deviceKind_.load(); }
    int GetSubKind() const { return deviceSubKind_.load(); }
    // The index of the device's lists in the default documents; the profile documents always
    // use entry "Device"[0].
    virtual void SetProfileIndex(int index);
    int GetProfileIndex() const { return profileIndex_; }

    // ---- Folders ----
    // The default data folder + productName + ".Json".
    std::string GetDefaultProfilePath() const;
    std::string GetDefaultDataDir() const;
    // The user data folder + productName + "/", created when missing.
    std::string GetUserDataDir() const;

    // ---- Profiles ----
    // The device's named profiles (the profile manager drives it). InitProfiles reads or
    // creates the list in the user data folder and takes the selected profile as the current
    // profile document; LoadProfile runs it when it has not run yet. 1 done, 0 no profile,
    // ProfileList::kNotWritten when the list could not be stored (it serves this run).
    ProfileList& Profiles() { return profiles_; }
    int InitProfiles();
    // The list's selected profile becomes the current document, which is loaded.
    int UseSelectedProfile();
    CBasicProfiledata& ProfileDocument() { return *profile_; }

    // ---- Light ----
    // The light state the device's light thread and the light effects work on.
    LightState& Light() { return light_; }
    const LightState& Light() const { return light_; }
    // A copy of the preview colours, one per light (what the page paints). Any thread.
    std::vector<LightColor> LightColors() const;
    // What the device runs as far as the program knows (its light thread follows the mode and
    // the speed), in the fields of a light record.
    LightRecord DeviceLight() const;
    virtual void SetLightColor(int index, uint32_t packed) { light_.SetLightColor(index, packed); }
    virtual uint32_t GetLightColor(int index) const { return light_.GetLightColor(index); }
    // The light settings of the device and of its profile document (saved by SaveProfile).
    virtual void SetLightInfo(const LightRecord& record);
    LightRecord GetLightInfo() const { return light_.GetLightInfo(); }
    virtual void SetAudioLightInfo(const AudioLightRecord& record);
    AudioLightRecord GetAudioLightInfo() const { return light_.GetAudioLightInfo(); }
    // Software light control on or off; switching it on hands the keyboard's lights to the
    // program (CMD_LIGHT_CONTROL). 1 when the command went through or none was needed.
    int SetLightControl(int flag);
    int IsLightControlEnabled() const { return light_.lightControlEnabled.load(); }
    // A picture of the device appears on or leaves the screen (counted; any thread).
    void SetLightWatched(bool watched);
    // The computer streams light frames to the device in its current mode (PaintLights).
    virtual bool StreamsLights() const { return false; }
    // The device's lights follow the music (FeedAudioLevels), with light control on.
    virtual bool PlaysMusic() const { return false; }
    // Somebody uses the colours the light thread computes: a picture on screen, or the frames
    // streamed to the device. The light thread runs its effects only then: at every tick for
    // the frames, when asked (RequestLightFrame) for a picture.
    LightDemand LightDemandNow() const {
        return StreamsLights()              ? LightDemand::kEveryTick
               : light_.watchers.load() > 0 ? LightDemand::kOnRequest
                                            : LightDemand::kNone;
    }
    bool LightWanted() const { return LightDemandNow() != LightDemand::kNone; }
    // A picture is about to show the colours: the light thread brings them up to date.
    void RequestLightFrame() { light_.frameWanted.Set(); }

    // ---- Names for the editors ----
    // Reads the macro names, the light modes and the custom light names of the device's
    // profile index. Lists whose document part is missing keep their previous content.
    virtual void LoadNameLists();
    const DeviceNameLists& NameLists() const { return names_; }

    // ---- Operations every kind has (on the command worker, see Threads) ----
    virtual int ApplyProfile() { return 0; }
    // The device became reachable: read it, load the profile, take the device's state into it
    // and start the light thread.
    virtual void OnConnected() {}
    // What the device list does when a device became reachable: on the receiver route, ask for
    // the link first (0, nothing read, when the device is out of reach); then OnConnected. 1
    // when connected.
    int Connect();
    // Reads what the device holds (tables, records) and loads the current profile, without
    // changing any profile document: for inspection and downloads by tools. 1 when read.
    virtual int ReadDevice() { return 0; }
    virtual void OnSyncRequest() {}
    // Reads the status block (battery) when the device has one; the listeners get it.
    virtual void PollStatus() {}
    virtual int IsLinked() { return 1; }
    virtual int LoadProfile() { return 0; }
    // Brings the model's page state up to date and tells the listeners to redraw.
    virtual void RefreshPage();
    virtual void RestoreDefaults() {}
    // The record of profile `profileIndex` with byte 0 = byte0; the mouse takes its byte 59
    // and the screen size from a, b and c, the other kinds ignore them.
    virtual int DownloadSettings(int profileIndex, int byte0, int a, int b, int c);
    // The profile document's paths (SetDocumentPaths), its path and its saving (1 saved).
    virtual void SetProfilePaths() { SetDocumentPaths(); }
    virtual std::string GetProfilePath() const;
    virtual int SaveProfile();
    // The model's part of the 50 ms paint: stream the live colours where the mode wants it.
    virtual void PaintLights() {}
    // The settings download of the current profile as the desktop program makes it (profile 0,
    // with whatever else the kind's record needs).
    virtual int DownloadCurrentSettings() { return DownloadSettings(0, 0, 1, 0, 0); }
    // The profile the device reports active; -1 for a kind that reports none.
    virtual int ActiveProfile() const { return -1; }

    // The download of the current profile in the desktop program's order: the settings, the
    // used macros, the macro block and the key table. A macro block that does not fit stops
    // before the key table, so that no key refers to a macro the device does not hold. Nothing
    // is sent while the device is not connected.
    DownloadResult DownloadProfile();
    // The key assignments alone, as saving them to the device does: the used macros, the macro
    // block and the key table in the order of DownloadProfile, then the profile is saved.
    DownloadResult DownloadKeyAssignments();
    // Profile `index` of the list becomes the selected one and the current document, the page
    // is told, and the profile is downloaded when the device is connected. result 0 when the
    // index is not in the list.
    OperationDone SwitchProfile(int index);
    // The selected profile goes back to the defaults and is downloaded as SwitchProfile does.
    OperationDone ResetProfile();
    // The device's factory settings become the current profile's (RestoreDefaults) and are
    // downloaded.
    OperationDone RestoreDefaultsAndDownload();
    // A light record becomes the device's and its profile's (saved when `save`), the effect
    // follows it and it is sent when the device is connected: result 1 sent, 0 not connected,
    // negative the device did not take it. `clearSync` takes the device out of a same-mode
    // synchronisation first.
    int ChangeLight(const LightRecord& record, bool clearSync, bool save);
    // A music light record becomes the device's and its profile's (saved) and the effect follows
    // it; nothing is sent (the music colours are the PC's). 1 saved.
    int ChangeAudioLight(const AudioLightRecord& record);

    // ---- Cross-device light synchronisation (SyncDevice) ----
    int SyncKind() const override { return CableKind(uint16_t(GetDeviceKind())); }
    bool SyncConnected() const override { return commandChannel.open.load(); }
    LightState& SyncLightState() override { return light_; }
    // A same-mode press reached the device: TakeSyncRecord on the command worker.
    void ApplySyncRecord(const LightRecord& record) override;
    // The device is synchronised and the record becomes its light settings and its profile's
    // (saved), is applied and sent when the device is connected; the listeners redraw. The
    // download's result (1 sent, 0 not connected).
    int TakeSyncRecord(const LightRecord& record);

    // ---- Music band levels (AudioLevelSink); only the keyboard draws them ----
    void FeedAudioLevels(const int32_t* levels, size_t count) override {
        (void)levels;
        (void)count;
    }

    // ---- Event interfaces (kind: the slot's kind code; receiver kinds use the receiver one) ----
    // Opens the interface and starts its event thread (closing an open one first).
    virtual int OpenEventInterface(const std::string& path, int kind);
    virtual void CloseEventInterface(int kind);
    int ReopenEventInterface(const std::string& path, int kind);
    bool EventInterfaceOpen(int kind) const;

    // The last status block read, if any. Any thread.
    std::optional<DeviceStatus> LastStatus() const;
    // The last CMD_READ_INFO reply (34 bytes); byte 6 is the macro memory in 128-byte units.
    std::array<uint8_t, kDeviceInfoSize> DeviceInfo() const;

    // The command channel carries every command; the event channel only lends its two
    // interfaces to the event threads. Owners open and close the command channel (the device
    // hub does) and read its open and receiverMode flags.
    DeviceChannel commandChannel;
    DeviceChannel eventChannel;

  protected:
    // Called on an event thread with every event code the interface of `kind` delivered.
    virtual void HandleEventCode(uint16_t code, int kind) {
        (void)code;
        (void)kind;
    }
    // Stops both event threads and closes their interfaces; the most derived destructor calls
    // it, so that no event thread runs into a half-destroyed object.
    void StopEventThreads();

    void NotifyRefresh();
    // The keys of every profile follow the deletion of macro `deleted` (MacroRepair.h); the
    // selected profile's are `keys`, the model's own list. The name lists are read again.
    int RepairMacroKeys(std::vector<KeyListEntry>& keys, int deleted);
    void NotifySyncRequested();
    void NotifyStatus(const DeviceStatus& status);
    void NotifyActiveProfile(int profile);
    void NotifyEvent(uint16_t code);
    void SetLastStatus(const DeviceStatus& status);
    // What the model's threads hold while they run: the model itself when an owner shares it.
    std::shared_ptr<const void> KeepAlive() { return weak_from_this().lock(); }
    // Runs InitProfiles once, before the first profile is loaded.
    void EnsureProfiles();
    // CMD_READ_INFO into the information block; it is kept as it was when the read fails.
    int ReadDeviceInfo();
    // The status poll of the devices with a status block: while the device is reachable and
    // the poll not paused, the status block (byte 3: on the receiver) goes to the listeners.
    void ReadStatusBlock();
    // 1 when the channel is open, on the receiver route and the device answers the link query.
    int QueryReceiverLink();

  public:
    // After a switch to the receiver: asks for the link up to `queries` times, `pauseMs`
    // apart, until the device answers. 1 when it did. On the command worker.
    int WaitForReceiverLink(int queries, int pauseMs);
    // The pause between those queries: waits `ms`, or until the worker stops (true). A test
    // passes its own to see the pauses without waiting for them.
    void SetLinkPauseForTesting(std::function<bool(int ms)> pause) {
        linkPause_ = std::move(pause);
    }

  protected:
    // The profile document's paths from the names: the default document, profileName in the
    // user data folder and the custom light list.
    void SetDocumentPaths();
    // The document path of profile name `name` in the user data folder; empty when the name
    // cannot be a file name.
    std::string ProfileDocumentPath(const std::string& name) const;

    LightState light_{0};
    DeviceNameLists names_;

  private:
    struct EventRoute;
    EventRoute& RouteOf(int kind) const;
    void EventLoop(EventRoute& route, int kind, Event& stop);
    void Notify(const std::function<void(DeviceListener&)>& call);
    void ReportDone(OperationDone done);
    // The macro and key table parts of a download, when the device has them and is connected.
    void DownloadKeyParts(DownloadResult& r);

    std::unique_ptr<CBasicProfiledata> profile_;
    ProfileList profiles_;
    bool profilesReady_ = false;

    std::string profileName_;
    std::string lightListName_;
    std::string productName_;
    std::atomic<int> deviceKind_{0};
    std::atomic<int> deviceSubKind_{0};
    int keyCount_ = 0;
    int modelIndex_ = -1;
    int hasStatus_ = 0;
    std::atomic<int> statusPaused_{0};
    int profileIndex_ = 0;

    mutable std::mutex infoMutex_;  // catalogueEntry_, lastStatus_, deviceInfo_
    InterfaceSlot catalogueEntry_;
    std::optional<DeviceStatus> lastStatus_;
    std::array<uint8_t, kDeviceInfoSize> deviceInfo_{};

    // Held while a listener is called, so that a removal waits for the call to end.
    mutable std::recursive_mutex listenerMutex_;
    std::vector<DeviceListener*> listeners_;
    std::atomic<bool> lastAnswering_{true};
    std::atomic<bool> shutDown_{false};

    mutable std::recursive_mutex modelMutex_;  // the state lock
    std::unique_ptr<EventRoute> eventRoutes_[2];
    DeviceWorker worker_;
    std::function<bool(int ms)> linkPause_;
};

// A profile change made on a device: 0x10nn names the profile in the low nibble, 0x11nn also a
// record value in the next nibble (`value` -1 without one). False for any other code.
bool ParseProfileEvent(uint16_t code, int& profile, int& value);

// What the light a device runs and a light record share: mode, brightness, speed, multicolour
// and colour. The direction is each one's own.
void CopySharedLight(const LightRecord& from, DeviceLight& to);
void CopySharedLight(const DeviceLight& from, LightRecord& to);

// Rows of the catalogue's DeviceKinds and DevicePages tables (the model index).
inline constexpr int kMouseModelIndex = 0;
inline constexpr int kKeyboardModelIndex = 1;
inline constexpr int kMousePadModelIndex = 2;
inline constexpr int kHeadsetModelIndex = 3;

// The creation sequence of a device of catalogue row `modelIndex` (DeviceKinds, DevicePages):
// key and light counts, status flag, product name, catalogue entry, profile index and light
// list name.
void ConfigureDevice(DeviceModel& device, int modelIndex, const InterfaceSlot& entry);

}  // namespace tavro
