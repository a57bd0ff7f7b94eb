// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/DeviceModel.h"

#include <algorithm>

#include "core/devices/Capabilities.h"
#include "core/keys/KeyTables.h"
#include "core/keys/MacroRepair.h"
#include "core/lighting/LightTables.h"
#include "core/macros/MacroStore.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/profiles/DefaultData.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

namespace {
// After a failed read, or while the interface is closed, the event loop waits this long on its
// stop event before it tries again. This keeps a device that has gone away from spinning the
// thread, and a stop ends the wait early.
constexpr int kEventRetryMs = 100;       // after a failed read: the device is going away
// The bound handed to WorkerThread::Stop in CloseEventInterface. A thread still running past it
// counts as not ended in time for LogThreadEnd.
constexpr int kEventThreadStopMs = 500;  // bound of an event thread's join

// Which way an event thread ended, as the program always reported it.
void LogThreadEnd(bool endedInTime) {
    // The two fixed log lines tell a thread that ended within kEventThreadStopMs from one that
    // timed out.
    DebugLog(endedInTime ? "线程退出：：对象处于激发状态" : "线程退出：：对象处于非激发状态，超时");
}
}  // namespace

// Maps DeviceStatus::ChargeState. Any value outside 0 to 2, such as 3 or -1, gives "unknown".
const char* ChargeStateName(int state) {
    switch (state) {
        case 0:
            return "charged";
        case 1:
            return "charging";
        case 2:
            return "on battery";
        default:
            return "unknown";
    }
}

// One event interface (cable or receiver) of the device and the thread that reads it.
struct DeviceModel::EventRoute {
    // The route keeps a reference to one of eventChannel's interfaces, which the model owns, so a
    // route is only valid while its model lives.
    explicit EventRoute(HidInterface& interface) : hid(interface) {}
    HidInterface& hid;
    std::mutex lock;  // around opening and closing
    // Written under `lock` when opening and closing, but read without it by EventLoop and
    // EventInterfaceOpen, hence atomic.
    std::atomic<bool> open{false};
    WorkerThread thread{"events"};
};

// A null profile is replaced by a plain CBasicProfiledata, so profile_ is never null afterwards.
// Both channels share the one backend.
DeviceModel::DeviceModel(std::unique_ptr<CBasicProfiledata> profile,
                         std::shared_ptr<HidBackend> backend)
    : commandChannel(backend),
      eventChannel(backend),
      profile_(profile ? std::move(profile) : std::make_unique<CBasicProfiledata>()) {
    // Slot 0 is the cable interface and slot 1 the receiver's; RouteOf picks between them with
    // IsReceiverKind.
    eventRoutes_[0] = std::make_unique<EventRoute>(eventChannel.cable);
    eventRoutes_[1] = std::make_unique<EventRoute>(eventChannel.receiver);
    for (auto& route : eventRoutes_) {
        // A stop closes the interface, which ends the thread's pending read at once.
        HidInterface* hid = &route->hid;
        // EventLoop reads with no time-out, so closing the interface is what wakes a blocked read.
        // The hook captures the interface pointer, not the route.
        route->thread.SetStopHook([hid] { hid->Close(); });
    }
}

DeviceModel::~DeviceModel() {
    // This qualified call runs this class's Shutdown. By the time this destructor runs, a derived
    // class's override can no longer be reached.
    DeviceModel::Shutdown();
}

void DeviceModel::Shutdown() {
    // The exchange makes every call after the first return at once, whether it comes from the
    // owner or from the destructor.
    if (shutDown_.exchange(true)) return;
    // What waits for the device ends at once: the worker's job gives up, the thread ends.
    commandChannel.open = false;
    // The channel is marked closed and both interfaces are closed before the worker stops, so a
    // job blocked on a command ends instead of waiting out its time-outs.
    commandChannel.cable.Close();
    commandChannel.receiver.Close();
    worker_.Stop();
    StopEventThreads();
    // The listeners are cleared last and under the listener lock, so a notification in progress
    // ends before the list goes.
    std::lock_guard lock(listenerMutex_);
    listeners_.clear();
}

void DeviceModel::AddListener(DeviceListener* listener) {
    std::lock_guard lock(listenerMutex_);
    // Null and duplicate pointers are ignored, so a listener added twice is still called once per
    // event.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void DeviceModel::RemoveListener(DeviceListener* listener) {
    std::lock_guard lock(listenerMutex_);
    // Removing an unregistered pointer changes nothing. The lock makes this wait for a Notify in
    // progress, which holds it across its calls.
    std::erase(listeners_, listener);
}

void DeviceModel::Notify(const std::function<void(DeviceListener&)>& call) {
    // Under the listener lock, so that a listener being removed is not called afterwards; a
    // call is short (a listener only hands it to its thread).
    std::lock_guard lock(listenerMutex_);
    // The mutex is recursive, so a listener may add or remove listeners from inside a call.
    // Iterating over a copy keeps the loop valid then; a listener removed mid-loop is still called
    // this round.
    const std::vector<DeviceListener*> listeners = listeners_;
    for (DeviceListener* l : listeners)
        call(*l);
}

void DeviceModel::NotifyRefresh() {
    Notify([this](DeviceListener& l) { l.OnRefreshNeeded(*this); });
}

void DeviceModel::NotifySyncRequested() {
    Notify([this](DeviceListener& l) { l.OnSyncRequested(*this); });
}

void DeviceModel::NotifyStatus(const DeviceStatus& status) {
    // `status` is captured by reference, which holds because Notify calls every listener before it
    // returns.
    Notify([this, &status](DeviceListener& l) { l.OnStatus(*this, status); });
}

void DeviceModel::NotifyActiveProfile(int profile) {
    Notify([this, profile](DeviceListener& l) { l.OnActiveProfileChanged(*this, profile); });
}

void DeviceModel::NotifyEvent(uint16_t code) {
    Notify([this, code](DeviceListener& l) { l.OnDeviceEvent(*this, code); });
}

// ---- The command worker -------------------------------------------------------------------

void DeviceModel::UseWorkerThread() {
    worker_.SetName(std::string(KindWord(GetDeviceKind())) + " worker");
    // KeepAlive is empty when no shared_ptr owns the model.
    worker_.SetThreaded(KeepAlive());
}

void DeviceModel::Post(DeviceOp op, Operation operation) {
    // The worker's thread holds the model while it runs, so `this` outlives the job.
    worker_.Post(op, [this, op, operation = std::move(operation)] {
        OperationDone done = operation(*this);
        done.op = op;
        ReportDone(std::move(done));
    });
}

void DeviceModel::ReportDone(OperationDone done) {
    // lastAnswering_ starts true, so the first report of a silent device yields
    // OnAnsweringChanged(false). The exchange notifies only on a change: after true to false,
    // further false reports stay quiet until the device answers again.
    done.answering = Answering();
    if (lastAnswering_.exchange(done.answering) != done.answering) {
        DebugLogf("the %s %s", productName_.c_str(),
                  done.answering ? "answers again" : "does not answer");
        Notify([this, &done](DeviceListener& l) { l.OnAnsweringChanged(*this, done.answering); });
    }
    // The answering change, when there is one, reaches listeners before OnOperationDone.
    Notify([this, &done](DeviceListener& l) { l.OnOperationDone(*this, done); });
}

bool DeviceModel::RunExclusive(const std::function<void()>& fn) {
    return worker_.RunExclusive(fn);
}

void DeviceModel::SetProfileIndex(int index) {
    profileIndex_ = index;
    // Only profileIndex_ takes `index`; the document's own device index stays 0 whatever is
    // passed.
    profile_->SetDeviceIndex(0);
}

std::string DeviceModel::GetProfilePath() const {
    auto lock = LockState();
    return profile_->GetDocumentPath();
}

int DeviceModel::SaveProfile() {
    auto lock = LockState();
    return profile_->Save();
}

void DeviceModel::SetKeyCount(int count) {
    // Negative counts clamp to zero, so -3 becomes 0.
    keyCount_ = std::max(count, 0);
}

void DeviceModel::SetLightCount(int count) {
    light_.SetLightCount(count);
}

void DeviceModel::SetHasStatus(int flag) {
    hasStatus_ = flag ? 1 : 0;
    // Clearing the status flag also clears the pause, so a device without a status block is never
    // left paused.
    if (!hasStatus_) statusPaused_ = 0;
}

void DeviceModel::SetStatusPaused(int flag) {
    if (hasStatus_) statusPaused_ = flag ? 1 : 0;
}

void DeviceModel::SetCatalogueEntry(const InterfaceSlot& entry) {
    std::lock_guard lock(infoMutex_);
    catalogueEntry_ = entry;
    // The kind atomics are written under infoMutex_ together with the entry, so a reader of the
    // entry under that lock sees matching kind values.
    deviceKind_ = entry.kindCode;
    deviceSubKind_ = entry.role;
}

InterfaceSlot DeviceModel::GetCatalogueEntry() const {
    std::lock_guard lock(infoMutex_);
    return catalogueEntry_;
}

std::string DeviceModel::GetDefaultProfilePath() const {
    // The folder is joined directly to the name, so any separator must come from DefaultDataDir's
    // value.
    return GetDefaultDataDir() + productName_ + ".Json";
}

std::string DeviceModel::GetDefaultDataDir() const {
    return DefaultDataDir();
}

std::string DeviceModel::GetUserDataDir() const {
    const std::string dir = UserDataDir() + productName_ + "/";
    // The result of MakeDirs is not checked here.
    if (!DirExists(dir)) MakeDirs(dir);  // a failure shows when a file is written
    return dir;
}

std::string DeviceModel::ProfileDocumentPath(const std::string& name) const {
    // The check covers the whole file name including ".Json". A refused name gives an empty path,
    // which SetDocumentPaths then stores.
    if (!IsPlainFileName(name + ".Json")) return {};
    return GetUserDataDir() + name + ".Json";
}

int DeviceModel::InitProfiles() {
    auto lock = LockState();
    // The list is keyed by CableKind of the device kind rather than by the raw kind code.
    profiles_.SetDeviceKind(CableKind(uint16_t(GetDeviceKind())));
    profiles_.SetPaths(GetUserDataDir(), GetDefaultProfilePath());
    const int result = profiles_.InitProfiles();
    // Set even when InitProfiles failed, so EnsureProfiles never runs it a second time.
    profilesReady_ = true;
    // With no current uuid this returns 0 whatever `result` was, and profileName_ keeps its
    // previous value.
    if (profiles_.GetCurrentUuid().empty()) return 0;
    profileName_ = profiles_.GetCurrentUuid();
    return result;
}

void DeviceModel::EnsureProfiles() {
    auto lock = LockState();
    // The state lock is recursive, so InitProfiles can take it again from here.
    if (!profilesReady_) InitProfiles();
}

int DeviceModel::UseSelectedProfile() {
    auto lock = LockState();
    EnsureProfiles();
    if (profiles_.GetCurrentUuid().empty()) return 0;
    profileName_ = profiles_.GetCurrentUuid();
    // Returns LoadProfile's result, which is 0 in the base class.
    return LoadProfile();
}

void DeviceModel::SetLightInfo(const LightRecord& record) {
    auto lock = LockState();
    // Both copies change under the state lock, so the light state and the document never disagree
    // to a reader holding it.
    light_.SetLightInfo(record);
    profile_->SetLightInfo(record);
}

void DeviceModel::SetAudioLightInfo(const AudioLightRecord& record) {
    auto lock = LockState();
    light_.SetAudioLightInfo(record);
    profile_->SetAudioLightInfo(record);
}

// Examples: 0x1003 gives profile 3 and value -1; 0x1125 gives profile 5 and value 2; 0x1203 gives
// false. For 0x10 codes, bits 4 to 7 are ignored.
bool ParseProfileEvent(uint16_t code, int& profile, int& value) {
    const int kind = code >> 8;
    if (kind != 0x10 && kind != 0x11) return false;
    profile = code & 0x0F;
    value = kind == 0x11 ? (code >> 4) & 0x0F : -1;
    return true;
}

void CopySharedLight(const LightRecord& from, DeviceLight& to) {
    to.mode = from.SelectItem;
    to.brightness = from.Light;
    to.speed = from.Speed;
    to.multiColor = from.MultiColor;
    to.red = from.Red;
    to.green = from.Green;
    to.blue = from.Blue;
}

void CopySharedLight(const DeviceLight& from, LightRecord& to) {
    to.SelectItem = from.mode;
    to.Light = from.brightness;
    to.Speed = from.speed;
    to.MultiColor = from.multiColor;
    to.Red = from.red;
    to.Green = from.green;
    to.Blue = from.blue;
}

LightRecord DeviceModel::DeviceLight() const {
    const tavro::DeviceLight d = light_.GetDeviceLight();
    LightRecord r;
    CopySharedLight(d, r);
    // The record's Fx comes from the running light's direction; fields CopySharedLight does not
    // cover keep their defaults.
    r.Fx = d.direction;
    return r;
}

std::vector<LightColor> DeviceModel::LightColors() const {
    // The copy is made under the light lock, so the caller gets a consistent set of colours.
    std::lock_guard lock(light_.lightLock);
    return light_.lightColors;
}

void DeviceModel::ApplySyncRecord(const LightRecord& record) {
    // The record is captured by value because the job runs later on the worker.
    Post(DeviceOp::kSyncRecord, [record](DeviceModel& d) {
        OperationDone done;
        done.result = d.TakeSyncRecord(record);
        return done;
    });
}

int DeviceModel::TakeSyncRecord(const LightRecord& record) {
    {
        auto lock = LockState();
        // Again here: a change of this device's own that ran since the press must not leave
        // it out of the step it now takes.
        light_.LightSynced = 1;
        SetLightInfo(record);
        SaveProfile();
        // Profile work happens under the lock; the download below runs after it is released, so
        // the lock is not held while the device is waited for.
        ApplyProfile();
    }
    const int sent = IsOpen() ? DownloadCurrentSettings() : 0;
    NotifyRefresh();
    return sent;
}

void DeviceModel::SetLightWatched(bool watched) {
    // A signed count: each `true` needs a matching `false`. demandChanged is set after every
    // change.
    light_.watchers += watched ? 1 : -1;
    light_.demandChanged.Set();
}

int DeviceModel::SetLightControl(int flag) {
    light_.lightControlEnabled = flag ? 1 : 0;
    light_.demandChanged.Set();
    // Only the keyboard kind sends a command; any other kind, or flag 0, returns 1. The flag is
    // stored first, so a failed command still leaves light control marked on.
    if (flag && GetDeviceKind() == kKindKeyboard)
        return CMD_LIGHT_CONTROL(commandChannel) == RESULT_OK ? 1 : 0;
    return 1;
}

int DeviceModel::ChangeLight(const LightRecord& record, bool clearSync, bool save) {
    {
        auto lock = LockState();
        if (clearSync) light_.LightSynced = 0;
        SetLightInfo(record);
        if (save) SaveProfile();
        ApplyProfile();
    }
    // Without a connection the record is stored and saved (when `save`) but not sent, and the
    // result is 0.
    if (!IsOpen()) return 0;  // kept in the profile for the next time
    const int sent = DownloadCurrentSettings();
    if (sent < 0) DebugLogf("lighting: the %s did not take the settings", productName_.c_str());
    return sent;
}

int DeviceModel::ChangeAudioLight(const AudioLightRecord& record) {
    auto lock = LockState();
    SetAudioLightInfo(record);
    // The result is SaveProfile's.
    const int saved = SaveProfile();
    ApplyProfile();
    return saved;
}

int DeviceModel::Connect() {
    // A wireless device that is switched off or out of reach waits; nothing is read.
    if (IsOpen() && ViaReceiver() && IsLinked() != 1) return 0;
    OnConnected();
    return 1;
}

OperationDone DeviceModel::SwitchProfile(int index) {
    OperationDone done;
    {
        auto lock = LockState();
        // A refused index returns `done` untouched, before anything was loaded.
        if (profiles_.SelectProfile(index) != 1) return done;
        UseSelectedProfile();
    }
    // The page refresh and the download both run after the state lock is released.
    RefreshPage();
    done.download = DownloadProfile();
    done.result = 1;
    return done;
}

OperationDone DeviceModel::ResetProfile() {
    OperationDone done;
    {
        auto lock = LockState();
        EnsureProfiles();
        if (profiles_.ResetProfile() != 1) return done;
        UseSelectedProfile();
    }
    RefreshPage();
    done.download = DownloadProfile();
    done.result = 1;
    return done;
}

int DeviceModel::WaitForReceiverLink(int queries, int pauseMs) {
    // With `queries` 3 there are up to three link queries and two pauses, since none follows the
    // last. With `queries` 0 or less nothing is sent and 0 is returned.
    for (int query = 1; query <= queries; ++query) {
        if (CMD_LINK_QUERY(commandChannel)) return 1;
        if (query == queries) break;
        DebugLog("获取2.4G模式失败");
        // A test's pause replaces the wait on the worker's stop event. True from either ends the
        // loop and returns 0.
        if (linkPause_ ? linkPause_(pauseMs) : worker_.StopEvent().Wait(pauseMs)) break;
    }
    return 0;
}

int DeviceModel::RepairMacroKeys(std::vector<KeyListEntry>& keys, int deleted) {
    int changed = 0;
    {
        auto lock = LockState();
        EnsureProfiles();
        // The repair and the reread of the name lists happen under the lock; listeners are told
        // after it is released.
        changed = RepairProfilesAfterMacroDeletion(*profile_, profiles_, keys, deleted);
        LoadNameLists();
    }
    NotifyRefresh();
    return changed;
}

void DeviceModel::LoadNameLists() {
    auto lock = LockState();
    // Macro names are always rebuilt from the macro list, even when it reads empty.
    names_.macroNames.clear();
    for (const MacroInfo& m : ReadMacroList(GetUserDataDir()))
        names_.macroNames.push_back(m.name);

    const Json::Value defaults = JsonFile::ReadJsonFile(GetDefaultDataDir() + kDefaultLightFile);
    std::vector<LightMode> modes;
    // The three parallel lists are cleared and refilled together only when the modes were read, so
    // they keep equal lengths.
    if (ReadLightModes(defaults, profileIndex_, modes)) {
        names_.defaultLightNames.clear();
        names_.defaultLightValues.clear();
        names_.defaultLightVisible.clear();
        for (const LightMode& m : modes) {
            names_.defaultLightNames.push_back(m.name);
            names_.defaultLightValues.push_back(m.value);
            names_.defaultLightVisible.push_back(m.visible);
        }
    }
    ReadAreaLightNames(defaults, profileIndex_, names_.areaLightNames);

    const Json::Value custom =
        JsonFile::ReadJsonFile(GetUserDataDir() + lightListName_ + ".config");
    // The lists of element profileIndex_ of the document's "LightInfo" member.
    const Json::Value& list = JsonAt(JsonMember(custom, "LightInfo"), profileIndex_);
    // When that element is not an array, the previous custom names stay.
    if (list.isArray()) {
        names_.lightListNames.clear();
        for (Json::ArrayIndex i = 0; i < list.size(); ++i)
            names_.lightListNames.push_back(JsonString(list[i], "LightName"));
    }
}

void DeviceModel::RefreshPage() {
    NotifyRefresh();
}

// The base class sends nothing and reports 0; kinds with a settings record override this.
int DeviceModel::DownloadSettings(int, int, int, int, int) {
    return 0;
}

void DeviceModel::DownloadKeyParts(DownloadResult& r) {
    auto* macros = FindCapability<MacroCapability>(*this);
    auto* keys = FindCapability<KeyTableCapability>(*this);
    // The key part needs both capabilities; a device lacking either reports keys false and sends
    // nothing.
    r.keys = macros && keys;
    if (!r.keys || !IsOpen()) return;
    r.attempted = true;
    // The key table names macros by their place in this very list.
    r.usedMacros = macros->GetUsedMacros();
    r.macros = macros->DownloadMacros(r.usedMacros);
    // A positive macro result ends the download before the key table is sent.
    if (r.macros > 0) return;
    r.keyTable = keys->DownloadCurrentKeyTable(0);
    // Only a key-table result of exactly 1 counts as sent.
    r.keyTableSent = r.keyTable == 1;
}

DownloadResult DeviceModel::DownloadProfile() {
    DownloadResult r;
    r.withSettings = true;
    if (IsOpen()) {
        r.attempted = true;
        // The settings go first, before any macro or key data.
        r.settings = DownloadCurrentSettings();
    }
    DownloadKeyParts(r);
    return r;
}

DownloadResult DeviceModel::DownloadKeyAssignments() {
    DownloadResult r;
    DownloadKeyParts(r);
    // The profile is saved even when nothing was sent.
    SaveProfile();
    return r;
}

OperationDone DeviceModel::RestoreDefaultsAndDownload() {
    OperationDone done;
    RestoreDefaults();
    done.download = DownloadProfile();
    done.result = 1;
    return done;
}

std::optional<DeviceStatus> DeviceModel::LastStatus() const {
    std::lock_guard lock(infoMutex_);
    return lastStatus_;
}

void DeviceModel::SetLastStatus(const DeviceStatus& status) {
    std::lock_guard lock(infoMutex_);
    lastStatus_ = status;
}

std::array<uint8_t, kDeviceInfoSize> DeviceModel::DeviceInfo() const {
    std::lock_guard lock(infoMutex_);
    return deviceInfo_;
}

int DeviceModel::ReadDeviceInfo() {
    std::array<uint8_t, kDeviceInfoSize> info{};
    // The block is replaced only on RESULT_OK, so a failed read leaves the previous reply.
    if (CMD_READ_INFO(commandChannel, info.data()) != RESULT_OK) return 0;
    std::lock_guard lock(infoMutex_);
    deviceInfo_ = info;
    return 1;
}

void DeviceModel::ReadStatusBlock() {
    constexpr size_t kStatusBytes = 6;
    DeviceChannel& ch = commandChannel;
    // A closed channel, a paused poll or an unanswered link query returns without notifying, and
    // lastStatus_ stays as it was.
    if (!ch.open.load() || IsStatusPaused() || !CMD_LINK_QUERY(ch)) return;
    DeviceStatus status;
    if (CMD_READ_STATUS(ch, status.bytes.data(), kStatusBytes, 0) != RESULT_OK) return;
    // Byte 3 is overwritten with the channel's route, so ViaReceiver reports how the program
    // reaches the device, not what the device sent in that byte.
    status.bytes[3] = ch.receiverMode.load() ? 1 : 0;
    SetLastStatus(status);
    NotifyStatus(status);
}

int DeviceModel::QueryReceiverLink() {
    DeviceChannel& ch = commandChannel;
    // The link query is sent only when the channel is open and in receiver mode.
    return ch.open.load() && ch.receiverMode.load() && CMD_LINK_QUERY(ch) ? 1 : 0;
}

void DeviceModel::SetDocumentPaths() {
    auto lock = LockState();
    profile_->SetDefaultPath(GetDefaultProfilePath());
    // An unusable profile name gives the document an empty path.
    profile_->SetDocumentPath(ProfileDocumentPath(profileName_));
    profile_->SetLightListPath(GetUserDataDir() + lightListName_ + ".config");
}

// ---- Event interfaces ---------------------------------------------------------------------

DeviceModel::EventRoute& DeviceModel::RouteOf(int kind) const {
    return *eventRoutes_[IsReceiverKind(uint16_t(kind)) ? 1 : 0];
}

int DeviceModel::OpenEventInterface(const std::string& path, int kind) {
    EventRoute& route = RouteOf(kind);
    // Closing first stops a running thread and closes the old interface before the new path is
    // opened.
    CloseEventInterface(kind);
    {
        std::lock_guard lock(route.lock);
        // When the open fails, `open` stays false and no thread starts.
        if (route.hid.Open(path, true, true) != 1) return 0;
        route.open = true;
    }
    route.thread.SetName(std::string(KindWord(GetDeviceKind())) + " events");
    // The thread holds the route by reference; the route lives in eventRoutes_, and KeepAlive
    // keeps the model alive while the thread runs.
    route.thread.Start([this, &route, kind](Event& stop) { EventLoop(route, kind, stop); },
                       KeepAlive());
    return 1;
}

int DeviceModel::ReopenEventInterface(const std::string& path, int kind) {
    CloseEventInterface(kind);
    return OpenEventInterface(path, kind);
}

void DeviceModel::CloseEventInterface(int kind) {
    EventRoute& route = RouteOf(kind);
    const bool wasRunning = route.thread.Running();
    const bool ended = route.thread.Stop(kEventThreadStopMs);  // also joins an ended thread
    // The end is logged only when a thread was running, so closing an idle route logs nothing.
    if (wasRunning) LogThreadEnd(ended);
    std::lock_guard lock(route.lock);
    route.hid.Close();
    route.open = false;
}

bool DeviceModel::EventInterfaceOpen(int kind) const {
    return RouteOf(kind).open.load();
}

void DeviceModel::StopEventThreads() {
    CloseEventInterface(kKindKeyboard);
    CloseEventInterface(kKindKeyboardReceiver);
}

void DeviceModel::EventLoop(EventRoute& route, int kind, Event& stop) {
    std::array<uint8_t, 64> report{};
    while (!stop.IsSet()) {
        uint32_t got = 0;
        // Waits for the next report without a time-out: a stop closes the interface.
        if (!route.open.load() || route.hid.Read(report.data(), report.size(), &got, -1) != 1) {
            if (stop.Wait(kEventRetryMs)) break;
            continue;
        }
        // Reports that do not unpack, or that unpack to no items, are dropped.
        if (!route.hid.UnpackInputReport(report.data(), got)) continue;
        const std::vector<HidDataItem>& items = route.hid.InputData();
        if (items.empty()) continue;
        const HidDataItem& first = items.front();
        const uint16_t code =
            first.isButton ? (first.usages.empty() ? 0 : first.usages[0]) : uint16_t(first.value);
        DebugLog("接收到自动添加设备的同步信息要求  TEST");
        // Listeners see each code before the kind's HandleEventCode acts on it.
        NotifyEvent(code);
        HandleEventCode(code, kind);
    }
    DebugLog("MS 设备同步线程设定退出");
}

// The model indexes name the catalogue's rows, and its counts are those of the key and light
// tables the models work with.
static_assert(kDeviceKinds[kMouseModelIndex].kindCode == kKindMouse);
// These checks tie the model index constants to the table rows, so reordering a table without
// updating them fails to compile.
static_assert(kDeviceKinds[kKeyboardModelIndex].kindCode == kKindKeyboard);
static_assert(kDeviceKinds[kMousePadModelIndex].kindCode == kKindMousePad);
static_assert(kDeviceKinds[kHeadsetModelIndex].kindCode == kKindHeadset);
static_assert(kDevicePages[kKeyboardModelIndex].keyCount == kKeyboardKeyCount);
static_assert(kDevicePages[kKeyboardModelIndex].lightCount == kMaxLights);
static_assert(kDevicePages[kMouseModelIndex].keyCount == kMouseKeyCount);
static_assert(kDevicePages[kMouseModelIndex].lightCount <= kMaxLights &&
              kDevicePages[kMousePadModelIndex].lightCount <= kMaxLights &&
              kDevicePages[kHeadsetModelIndex].lightCount <= kMaxLights);

void ConfigureDevice(DeviceModel& device, int modelIndex, const InterfaceSlot& entry) {
    // An index below zero or at or beyond the table size configures nothing.
    if (modelIndex < 0 || size_t(modelIndex) >= DeviceKinds().size()) return;
    const DeviceKind& kind = DeviceKinds()[size_t(modelIndex)];
    const DevicePageInfo& page = DevicePages()[size_t(modelIndex)];
    // The light count is set early, as SetLightCount must run before the light thread starts.
    device.SetKeyCount(page.keyCount);
    device.SetLightCount(page.lightCount);
    device.SetModelIndex(modelIndex);
    device.SetHasStatus(page.hasStatus);
    device.SetProductName(kind.kindName);
    device.SetCatalogueEntry(entry);
    // SetProfileIndex is virtual, so a kind's override runs here.
    device.SetProfileIndex(kind.profileIndex);
    device.SetLightListName(page.lightResourcePrefix);
}

}  // namespace tavro
