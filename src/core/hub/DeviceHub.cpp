// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hub/DeviceHub.h"

#include "core/devices/HeadsetModel.h"
#include "core/devices/KeyboardModel.h"
#include "core/devices/MouseModel.h"
#include "core/devices/MousePadModel.h"
#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {

// How long Stop waits for the scan thread: a handler it runs may be in a transaction, which
// ends by its own time-out.
constexpr int kScanStopMs = 15000;

// Picks the arrival log text by the cable kind of a slot's kind code, so a receiver code logs as
// its cable's kind. Any other kind, such as the headset, gets null, and Log then writes nothing.
const char* ArrivalText(uint16_t kind) {
    switch (CableKind(kind)) {
        case kKindKeyboard:
            return "添加一个键盘设备";
        case kKindMouse:
            return "添加一个鼠标设备";
        case kKindMousePad:
            return "添加一个鼠标垫设备";
        default:
            return nullptr;
    }
}

// The removal counterpart of ArrivalText: the same CableKind mapping, and null for the same other
// kinds.
const char* RemovalText(uint16_t kind) {
    switch (CableKind(kind)) {
        case kKindKeyboard:
            return "删除一个键盘设备";
        case kKindMouse:
            return "删除一个鼠标设备";
        case kKindMousePad:
            return "删除一个鼠标垫设备";
        default:
            return nullptr;
    }
}

// A null text is skipped, which keeps the kinds without a message silent.
void Log(const char* text) {
    if (text) DebugLog(text);
}

}  // namespace

// probe_ is built from backend_ after the move has filled it, because backend_ is declared first
// and members are initialised in declaration order; slots_ starts as the list MakeSlotList
// returns.
DeviceHub::DeviceHub(std::shared_ptr<HidBackend> backend)
    : backend_(std::move(backend)), slots_(MakeSlotList()), probe_(backend_) {
    // The default factory; SetFactory may replace it, and only devices created afterwards use the
    // new one.
    factory_ = &DeviceHub::MakeDevice;
}

DeviceHub::~DeviceHub() {
    // The same teardown as an explicit Shutdown. A second run finds the scan stopped and devices_
    // empty.
    Shutdown();
}

void DeviceHub::Shutdown() {
    // Cleared first, so that any task already handed to the dispatch by ToOwner or RunOnOwner does
    // nothing when it runs later.
    alive_->store(false);
    // Sets stop_ and waits up to kScanStopMs for the scan thread, so no arrival or removal is
    // being handled while the devices are let go.
    Stop();
    // The synchronisation (whose thread may outlive the hub) lets go of the devices first.
    sync_->SetDevices({});
    // The list is swapped out under the lock and the devices are shut down outside it, so a
    // shutdown that waits for a stuck worker never holds devicesMutex_ against Devices or Share.
    std::vector<std::shared_ptr<DeviceModel>> devices;
    {
        std::lock_guard lock(devicesMutex_);
        devices.swap(devices_);
    }
    // A device whose worker is still stuck in a command stays alive until it ends.
    for (const auto& d : devices)
        d->Shutdown();
}

void DeviceHub::SetChannelTimeouts(const DeviceChannel::Timeouts& timeouts) {
    // Applied in CreateDevice to each device made later; devices that already exist keep their
    // time-outs.
    timeouts_ = timeouts;
    timeoutsSet_ = true;
}

std::unique_ptr<DeviceModel> DeviceHub::MakeDevice(int modelIndex,
                                                   const std::shared_ptr<HidBackend>& backend) {
    // Any other index, including a negative one, gets the base DeviceModel with no model of its
    // own.
    switch (modelIndex) {
        case kKeyboardModelIndex:
            return std::make_unique<KeyboardModel>(backend);
        case kMouseModelIndex:
            return std::make_unique<MouseModel>(backend);
        case kMousePadModelIndex:
            return std::make_unique<MousePadModel>(backend);
        case kHeadsetModelIndex:
            return std::make_unique<HeadsetModel>(backend);
        default:
            return std::make_unique<DeviceModel>(nullptr, backend);
    }
}

void DeviceHub::CreateStartupDevices() {
    // The headset gets no device here; it is made only when one of its interfaces arrives.
    for (int index : {kMouseModelIndex, kKeyboardModelIndex, kMousePadModelIndex}) {
        const DeviceKind& kind = DeviceKinds()[size_t(index)];
        // The cable command slot of the kind's catalogue row, or -1 when the table has none, in
        // which case no device is made.
        const int slot = FindInterfaceSlot(uint16_t(kind.vendorId), uint16_t(kind.productId),
                                           uint16_t(kind.kindCode), kRoleCommand);
        // DeviceOfSlot keeps a second call, or an arrival that came first, from making a duplicate
        // device.
        if (slot >= 0 && !DeviceOfSlot(slot)) CreateDevice(slot);
    }
}

// ---- Slots and devices ----------------------------------------------------------------------

std::vector<DeviceHub::DeniedInterface> DeviceHub::DeniedInterfaces() const {
    std::lock_guard lock(slotsMutex_);
    return denied_;
}

void DeviceHub::SetDenied(int slot, bool denied) {
    // Out-of-range slots are ignored rather than indexed.
    if (slot < 0 || size_t(slot) >= slots_.size()) return;
    std::string path;
    {
        std::lock_guard lock(slotsMutex_);
        const auto it = std::find_if(denied_.begin(), denied_.end(),
                                     [slot](const DeniedInterface& d) { return d.slot == slot; });
        const bool was = it != denied_.end();
        // An unchanged state returns with no log and no listener call, so a slot that is refused
        // again is reported once.
        if (was == denied) return;
        if (denied) {
            // The path is copied while the lock is held, so the log below never reads slots_
            // unlocked.
            path = slots_[size_t(slot)].path;
            denied_.push_back({slot, path, slots_[size_t(slot)].kindCode});
        } else {
            denied_.erase(it);
        }
    }
    if (denied) DebugLogf("%s: permission denied", path.c_str());
    // Called from the worker's OnOperationDone and from HandleRemoval; ToOwner moves the listener
    // call to the owner's thread when workers are threaded.
    ToOwner([this] { listener_->OnAccessDeniedChanged(); });
}

std::vector<InterfaceSlot> DeviceHub::Slots() const {
    std::lock_guard lock(slotsMutex_);
    return slots_;
}

InterfaceSlot DeviceHub::SlotCopy(int slot) const {
    std::lock_guard lock(slotsMutex_);
    // A copy taken under the lock, because the scan thread writes present and path.
    return slots_[size_t(slot)];
}

std::vector<DeviceModel*> DeviceHub::Devices() const {
    std::lock_guard lock(devicesMutex_);
    // The raw pointers stay valid while devices_ holds them, which is until Shutdown; Share gives
    // ownership for longer use.
    std::vector<DeviceModel*> list;
    for (const auto& d : devices_)
        list.push_back(d.get());
    return list;
}

std::shared_ptr<DeviceModel> DeviceHub::Share(const DeviceModel* device) const {
    std::lock_guard lock(devicesMutex_);
    // A linear search by address; a pointer that the hub does not hold gives null.
    for (const auto& d : devices_)
        if (d.get() == device) return d;
    return nullptr;
}

DeviceModel* DeviceHub::FindDevice(int kindCode) const {
    // Both sides are compared by cable kind, so a receiver code finds the same device as its cable
    // code.
    const int kind = CableKind(uint16_t(kindCode));
    for (DeviceModel* d : Devices())
        if (CableKind(uint16_t(d->GetDeviceKind())) == kind) return d;
    return nullptr;
}

// The command slot of an interface's device kind and route: the first with its vendor and
// product id, its kind and role 0.
int DeviceHub::CommandSlotOf(int slot) const {
    // Reads InterfaceTable rather than slots_, so no lock is taken.
    const auto& table = InterfaceTable();
    const InterfaceSlot& s = table[size_t(slot)];
    // The first row with the same vendor, product and kind and role 0 wins; -1 only when no such
    // row exists.
    for (size_t i = 0; i < table.size(); ++i) {
        const InterfaceSlot& c = table[i];
        if (c.vendorId == s.vendorId && c.productId == s.productId && c.kindCode == s.kindCode &&
            c.role == kRoleCommand)
            return int(i);
    }
    return -1;
}

// The slot a device is known by: its command slot, and for a receiver route the cable's.
int DeviceHub::IdentitySlotOf(int slot) const {
    const int command = CommandSlotOf(slot);
    if (command < 0) return -1;
    const InterfaceSlot& c = InterfaceTable()[size_t(command)];
    // Example: the receiver's event slot leads to the receiver's command slot and then to its
    // partner, the cable's command slot, so the cable and the receiver share one device. A
    // receiver with no partner is its own identity.
    return IsReceiverKind(c.kindCode) && c.hasPartner ? c.partnerIndex : command;
}

DeviceModel* DeviceHub::DeviceOfSlot(int slot) const {
    const int identity = IdentitySlotOf(slot);
    if (identity < 0) return nullptr;
    const InterfaceSlot& id = InterfaceTable()[size_t(identity)];
    // Matched by the catalogue entry set on the device, either at configuration or after a
    // successful open.
    for (DeviceModel* d : Devices())
        if (SameIdentity(d->GetCatalogueEntry(), id)) return d;
    return nullptr;
}

DeviceModel* DeviceHub::CreateDevice(int identitySlot) {
    const InterfaceSlot& id = InterfaceTable()[size_t(identitySlot)];
    // CableKind makes a receiver identity choose its cable's model row.
    const int modelIndex = FindDeviceKind(id.vendorId, id.productId, CableKind(id.kindCode), 0);
    if (modelIndex < 0) return nullptr;
    // The factory's unique_ptr becomes shared; a factory that returns null creates nothing.
    std::shared_ptr<DeviceModel> made = factory_(modelIndex, backend_);
    if (!made) return nullptr;
    // Configured, given time-outs and a listener before it is published in devices_, so no other
    // thread sees a half-set device.
    ConfigureDevice(*made, modelIndex, id);
    if (timeoutsSet_) made->commandChannel.SetTimeouts(timeouts_);
    if (threadedWorkers_) made->UseWorkerThread();
    // The hub learns of each finished operation through OnOperationDone.
    made->AddListener(this);
    DeviceModel* device = made.get();
    {
        std::lock_guard lock(devicesMutex_);
        devices_.push_back(std::move(made));
    }
    // Joins the light synchronisation list of its cable kind.
    sync_->AddDevice(device, CableKind(uint16_t(device->GetDeviceKind())));
    listener_->OnDeviceCreated(*device);
    return device;
}

bool DeviceHub::PartnerConnected(int slot) const {
    std::lock_guard lock(slotsMutex_);
    if (slot < 0 || size_t(slot) >= slots_.size()) return false;
    const InterfaceSlot& s = slots_[size_t(slot)];
    // Guards against a partner index outside the list.
    if (!s.hasPartner || s.partnerIndex >= slots_.size()) return false;
    const InterfaceSlot& p = slots_[s.partnerIndex];
    // Only a mutual pairing counts, and only with a partner that is present and has a path.
    return p.partnerIndex == slot && p.present && !p.path.empty();
}

// ---- The scan -------------------------------------------------------------------------------

void DeviceHub::ToOwner(std::function<void()> task) {
    // Without threaded workers the worker's callback already runs on the caller, so the task runs
    // at once; the same happens when no dispatch is set.
    if (!threadedWorkers_ || !dispatch_) {
        task();
        return;
    }
    // The flag is shared by value with the task, so a task that runs after the hub is gone checks
    // the flag instead of touching the hub.
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    dispatch_([task = std::move(task), alive] {
        if (alive->load()) task();
    });
}

void DeviceHub::OnOperationDone(DeviceModel& device, const OperationDone& done) {
    DeviceModel* d = &device;
    switch (done.op) {
        case DeviceOp::kOpenInterface:
            // detail carries the slot set in OpenCommandInterface. A refusal for want of
            // permission records the slot, and any other result clears it.
            SetDenied(done.detail, done.result == kOpenDenied);
            // A failure or a refusal ends here, without a connected event.
            if (done.result != 1) return;  // the slot stays present, the channel closed
            ToOwner([this, d] {
                // A keyboard on its receiver is shown once it answers the link query.
                const bool keyboardViaReceiver =
                    CableKind(uint16_t(d->GetDeviceKind())) == kKindKeyboard && d->ViaReceiver();
                listener_->OnDeviceConnected(*d, !keyboardViaReceiver);
            });
            break;
        case DeviceOp::kSwitchRoute:
            // A failed switch leaves the channel closed, so the owner hears of a disconnection
            // instead.
            if (done.result == 1)
                ToOwner([this, d] { listener_->OnRouteSwitched(*d); });
            else
                ToOwner([this, d] { listener_->OnDeviceDisconnected(*d); });  // closed
            break;
        case DeviceOp::kCloseInterface:
            ToOwner([this, d] { listener_->OnDeviceDisconnected(*d); });
            break;
        default:
            break;
    }
}

// Blocks the scan thread until the owner has run the task, so arrivals and removals are handled in
// order, one at a time.
void DeviceHub::RunOnOwner(std::function<void()> task) {
    if (!dispatch_) {
        task();
        return;
    }
    // done is set whether or not the handler ran, so a hub that went away still releases the wait.
    auto done = std::make_shared<Event>(true, false);
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    dispatch_([task = std::move(task), done, alive] {
        if (alive->load()) task();
        done->Set();
    });
    // A stop does not wait for an owner that no longer runs its tasks.
    Event::WaitAny({done.get(), &stop_});
}

bool DeviceHub::ScanPass() {
    bool missing;
    {
        // Enumerating is the costly part, so it runs only while some slot is not present;
        // otherwise a pass only checks the present slots.
        std::lock_guard lock(slotsMutex_);
        missing = std::any_of(slots_.begin(), slots_.end(),
                              [](const InterfaceSlot& s) { return !s.present; });
    }
    bool enumerated = true;
    if (missing) {
        enumerated = probe_.Enumerate();
        if (!enumerated) DebugLog("device scan: the HID interfaces cannot be listed");
        // NextPath gives null at the end of the list; after a failed enumeration the loop never
        // starts.
        while (const std::string* path = enumerated ? probe_.NextPath() : nullptr) {
            // On a stop the loop breaks, and FreePathList still runs below.
            if (stop_.IsSet()) break;
            {
                std::lock_guard lock(slotsMutex_);
                // A quick filter on numbers parsed from the path; a path that matches no slot is
                // never opened.
                if (!PreMatch(slots_, ParsePathNumbers(*path))) continue;
            }
            // The description is enough to match; a node the user may not open is matched all
            // the same, so that it can be reported.
            if (probe_.Open(*path, false, false) != 1) continue;
            const InterfaceFacts facts{probe_.Attributes().vendorId, probe_.Attributes().productId,
                                       probe_.InterfaceNumber(),     probe_.CollectionNumber(),
                                       probe_.Caps().usagePage,      probe_.Caps().usage};
            // Closed before the claim, so probe_ is free for the next path.
            probe_.Close();
            int claimed;
            {
                std::lock_guard lock(slotsMutex_);
                claimed = ClaimSlot(slots_, facts, *path);
            }
            // Handled before the next path is read, and outside slotsMutex_, because the handler
            // takes that lock itself.
            if (claimed >= 0) ReportArrival(claimed);
        }
        // Reported once per hub, and only by a pass that enumerated successfully; a pass with no
        // missing slot does not count as the first pass.
        if (enumerated && !firstPassDone_) {
            firstPassDone_ = true;
            ReportFirstPass();
        }
        probe_.FreePathList();
    }

    // Each present slot is opened again to check it. An open that fails for any reason counts as a
    // removal.
    for (size_t i = 0; i < slots_.size() && !stop_.IsSet(); ++i) {
        std::string path;
        {
            std::lock_guard lock(slotsMutex_);
            if (!slots_[i].present) continue;
            path = slots_[i].path;
        }
        HidInterface check(backend_);
        if (check.Open(path, false, false) == 1) continue;
        {
            std::lock_guard lock(slotsMutex_);
            // Marked absent before the report, so a later pass enumerates and can claim it again.
            slots_[i].present = 0;
            slots_[i].path.clear();
        }
        ReportRemoval(int(i));
    }
    return enumerated;
}

void DeviceHub::ReportArrival(int slot) {
    // Inside RunScan the owner's ScanReports carries the report; otherwise the report goes through
    // the dispatch, and the scan waits for it.
    if (reports_)
        reports_->InterfaceArrived(slot);
    else
        RunOnOwner([this, slot] { HandleArrival(slot); });
}

void DeviceHub::ReportRemoval(int slot) {
    if (reports_)
        reports_->InterfaceRemoved(slot);
    else
        RunOnOwner([this, slot] { HandleRemoval(slot); });
}

void DeviceHub::ReportFirstPass() {
    if (reports_)
        reports_->FirstPassDone();
    else
        RunOnOwner([this] { listener_->OnFirstScanDone(); });
}

void DeviceHub::ScanLoop(Event& stop) {
    // A null backend_ means the process-wide backend.
    const std::shared_ptr<HidBackend> backend = backend_ ? backend_ : GetHidBackend();
    // Made before the first pass, so that nothing that comes during it is missed.
    const std::unique_ptr<HidChangeWatch> watch = backend->Watch();
    if (!watch) DebugLog("device scan: arrivals cannot be watched; looking every 100 ms");
    for (;;) {
        // An enumeration that failed is tried again after a pause.
        const int pause = ScanPass() && watch ? -1 : kScanPeriodMs;
        for (;;) {
            const int woken = watch ? Event::WaitAnyOrFile({&stop, &stop_}, watch->Fd(), pause)
                                    : Event::WaitAny({&stop, &stop_}, pause);
            // Indices 0 and 1 are the two stop events.
            if (woken == 0 || woken == 1) return;
            // A negative result is a time-out, which leads to a new pass, as does a change the
            // watch reports. With no watch the wait never returns the file's index, so the short
            // circuit keeps watch from being dereferenced.
            if (woken < 0 || watch->TakeChanges()) break;
            // Other news of the nodes (a change of attributes) needs no pass; a descriptor that
            // keeps reporting nothing (an error state) is not polled in a tight loop.
            if (Event::WaitAny({&stop, &stop_}, kScanPeriodMs) >= 0) return;
        }
    }
}

void DeviceHub::RunScan(Event& stop, ScanReports& reports) {
    reports_ = &reports;
    // Reset, so that a stop_ left set by an earlier Stop does not end this scan at once.
    stop_.Reset();
    ScanLoop(stop);
    // Cleared after the loop, so later passes go through the dispatch again.
    reports_ = nullptr;
    DebugLog("抓取设备线程设定退出");
}

bool DeviceHub::Start() {
    stop_.Reset();
    // Stopping the thread also sets stop_, which frees a RunOnOwner that is still waiting.
    thread_.SetStopHook([this] { stop_.Set(); });
    // The thread holds the hub while it runs, when an owner shares the hub.
    return thread_.Start(
        [this](Event& stop) {
            ScanLoop(stop);
            DebugLog("抓取设备线程设定退出");
        },
        weak_from_this().lock());
}

void DeviceHub::Stop() {
    // Set before the wait, so a scan blocked in RunOnOwner on an owner that is now waiting here
    // can return.
    stop_.Set();
    thread_.Stop(kScanStopMs);
}

void DeviceHub::SetStatusPaused(bool paused) {
    for (DeviceModel* d : Devices()) {
        const int kind = CableKind(uint16_t(d->GetDeviceKind()));
        // Mouse pads and headsets are left as they are.
        if (kind == kKindKeyboard || kind == kKindMouse) d->SetStatusPaused(paused ? 1 : 0);
    }
}

void DeviceHub::SetLightControl(int on) {
    for (DeviceModel* d : Devices()) {
        const int kind = CableKind(uint16_t(d->GetDeviceKind()));
        if (kind == kKindKeyboard || kind == kKindMouse || kind == kKindMousePad)
            d->Post(DeviceOp::kLightControl, [on](DeviceModel& m) {
                OperationDone done;
                done.result = m.SetLightControl(on);
                return done;
            });
    }
}

// ---- Arrival and removal (owner's thread) ---------------------------------------------------

void DeviceHub::HandleArrival(int slot) {
    if (slot < 0 || size_t(slot) >= slots_.size()) return;
    // A copy, because the scan thread may clear the path of the live slot.
    const InterfaceSlot s = SlotCopy(slot);
    Log(ArrivalText(s.kindCode));
    DeviceModel* device = DeviceOfSlot(slot);
    if (!device) {
        const int identity = IdentitySlotOf(slot);
        // The first arrival of a kind creates its device.
        if (identity >= 0) device = CreateDevice(identity);
    }
    if (device) {
        // An event interface is opened on the worker apart from the command channel and does not
        // change it.
        if (s.role == kRoleEvent) {
            const std::string path = s.path;
            const int kind = s.kindCode;
            device->Post(DeviceOp::kEventInterface, [path, kind](DeviceModel& d) {
                OperationDone done;
                done.result = d.OpenEventInterface(path, kind);
                return done;
            });
        } else if (PartnerConnected(slot)) {
            // The cable came while the receiver is there: the cable takes over. A receiver
            // that comes while the cable is there changes nothing.
            if (!IsReceiverKind(s.kindCode)) SwitchRoute(*device, slot, false);
        } else if (!device->commandChannel.open.load()) {
            OpenCommandInterface(*device, slot);
        }
    }
    // Called even when no device exists for the slot.
    listener_->OnInterfaceArrived(slot, device);
}

void DeviceHub::OpenCommandInterface(DeviceModel& device, int slot) {
    const InterfaceSlot s = SlotCopy(slot);
    // A receiver slot opens the channel's receiver interface and a cable slot opens its cable
    // interface.
    const bool viaReceiver = IsReceiverKind(s.kindCode);
    // The identity is copied into the task and becomes the catalogue entry only after a successful
    // open.
    const InterfaceSlot identity = InterfaceTable()[size_t(IdentitySlotOf(slot))];
    const std::string path = s.path;
    device.Post(DeviceOp::kOpenInterface, [viaReceiver, identity, path, slot](DeviceModel& d) {
        OperationDone done;
        done.detail = slot;
        DeviceChannel& ch = d.commandChannel;
        {
            std::lock_guard lock(ch.ioLock);
            HidInterface& hid = viaReceiver ? ch.receiver : ch.cable;
            if (hid.Open(path, true, true) == 1) {
                ch.unanswered = 0;
                ch.open = true;
                // Link mode 2 marks the receiver route and 1 marks the cable.
                ch.SetLinkMode(viaReceiver ? 2 : 1);
                done.result = 1;
            } else if (hid.OpenDenied()) {
                done.result = kOpenDenied;
            }
        }
        // A failed open leaves the slot present and the channel closed until it goes away.
        if (done.result == 1) d.SetCatalogueEntry(identity);
        return done;
    });
}

void DeviceHub::CloseCommandInterface(DeviceModel& device) {
    // Whatever waits for the device gives up at once; the worker then closes the channel.
    DeviceChannel& ch = device.commandChannel;
    ch.open = false;
    device.Post(DeviceOp::kCloseInterface, [](DeviceModel& d) {
        DeviceChannel& c = d.commandChannel;
        c.open = false;
        std::lock_guard lock(c.ioLock);
        c.cable.Close();
        c.receiver.Close();
        return OperationDone{};
    });
}

void DeviceHub::HandleRemoval(int slot) {
    if (slot < 0 || size_t(slot) >= slots_.size()) return;
    // A removed interface is no longer denied; the listener hears of it only if the slot was on
    // the list.
    SetDenied(slot, false);
    const InterfaceSlot s = SlotCopy(slot);
    Log(RemovalText(s.kindCode));
    DeviceModel* device = DeviceOfSlot(slot);
    if (device) {
        if (s.role == kRoleEvent) {
            const int kind = s.kindCode;
            device->Post(DeviceOp::kEventInterface, [kind](DeviceModel& d) {
                d.CloseEventInterface(kind);
                return OperationDone{};
            });
        } else if (PartnerConnected(slot)) {
            // The cable went while the receiver is present: the device moves to the receiver.
            if (!IsReceiverKind(s.kindCode)) {
                SwitchRoute(*device, slot, true);
            } else if (!device->ViaReceiver()) {
                // The receiver went while the cable is in use: nothing changes for the user;
                // its interface is closed should it still be open.
                device->Post(DeviceOp::kEventInterface, [](DeviceModel& d) {
                    std::lock_guard lock(d.commandChannel.ioLock);
                    d.commandChannel.receiver.Close();
                    return OperationDone{};
                });
            }
        } else {
            const uint16_t kind = CableKind(s.kindCode);
            if (kind == kKindKeyboard) DebugLog("键盘设备丢失");
            if (kind == kKindMouse) DebugLog("鼠标设备丢失");
            // Neither route is left, so the channel is closed.
            CloseCommandInterface(*device);
        }
    }
    listener_->OnInterfaceRemoved(slot, device);
}

// Moves a keyboard or mouse to its receiver (the cable went away) or back to its cable (the
// cable came back); `cableSlot` is the cable's command slot.
void DeviceHub::SwitchRoute(DeviceModel& device, int cableSlot, bool toReceiver) {
    const InterfaceSlot cable = SlotCopy(cableSlot);
    // Going to the receiver uses the cable's partner; going back to the cable uses the cable slot
    // itself.
    const int target = toReceiver ? cable.partnerIndex : cableSlot;
    // The path is empty when the target slot has gone since, and the task then fails and leaves
    // the channel closed.
    const std::string path = SlotCopy(target).path;
    device.commandChannel.open = false;  // what waits on the old route gives up
    device.Post(DeviceOp::kSwitchRoute, [path, toReceiver](DeviceModel& d) {
        OperationDone done;
        DeviceChannel& ch = d.commandChannel;
        {
            std::lock_guard lock(ch.ioLock);
            ch.open = false;
            HidInterface& to = toReceiver ? ch.receiver : ch.cable;
            HidInterface& from = toReceiver ? ch.cable : ch.receiver;
            // Both are closed, so at most one interface is open afterwards.
            from.Close();
            to.Close();
            if (path.empty() || to.Open(path, true, true) != 1) return done;  // closed
            ch.unanswered = 0;
            ch.open = true;
            ch.SetLinkMode(toReceiver ? 2 : 1);
        }
        if (toReceiver) {
            if (d.HasStatus()) {
                // Called with 26 queries and 50 ms pauses between them, 1300 ms of pauses in all.
                d.WaitForReceiverLink(kLinkQueries, kLinkQueryPauseMs);
                DebugLog("获取2");
                d.PollStatus();
            }
            CMD_BEGIN(ch);
        } else if (d.HasStatus()) {
            d.PollStatus();
        }
        // Success leads to OnRouteSwitched; any earlier return leads to OnDeviceDisconnected.
        done.result = 1;
        return done;
    });
}

}  // namespace tavro
