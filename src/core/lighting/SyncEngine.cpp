// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/SyncEngine.h"

#include "core/lighting/LightEffects.h"
#include "core/lighting/LightTables.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Time.h"

namespace tavro {

namespace {

// Each row maps a device kind to its mode for each of the five classes, in SyncClass order:
// breathing, steady, flashing, cycle, off.
struct ModeRow {
    int kind;
    uint8_t modes[kSyncClasses];  // mode of each class
};
// Mode of each class by kind; the keyboard's row is also the keyboards list's, the mouse's the
// mice's, and the pad's the pads' and headsets'.
constexpr ModeRow kModes[] = {
    {1, {5, 6, 23, 4, 20}},
    {2, {2, 3, 4, 1, 10}},
    {3, {2, 3, 4, 1, 8}},
    {7, {2, 3, 4, 1, 8}},
};

// A kind that is not in kModes gives nullptr.
const ModeRow* RowOfKind(int kind) {
    for (const ModeRow& row : kModes) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

// Any value past Pads selects the headsets list.
const std::vector<SyncDevice*>& ListOf(const SyncDeviceLists& lists, SyncList which) {
    switch (which) {
        case SyncList::Keyboards:
            return lists.keyboards;
        case SyncList::Mice:
            return lists.mice;
        case SyncList::Pads:
            return lists.pads;
        default:
            return lists.headsets;
    }
}

// Null entries count as not synchronised.
bool Synced(SyncDevice* d) {
    return d && d->SyncLightState().LightSynced.load() != 0;
}

}  // namespace

// The first class whose mode matches wins. For example kind 2 with mode 3 gives 1 (steady), kind 1
// with mode 7 gives -1, and kind 5 gives -2.
int SyncClassOfMode(int kind, uint8_t mode) {
    const ModeRow* row = RowOfKind(kind);
    if (!row) return -2;
    for (int c = 0; c < kSyncClasses; ++c) {
        if (row->modes[c] == mode) return c;
    }
    return -1;
}

uint8_t SyncModeOfClass(SyncList list, uint8_t syncClass) {
    // The four list kinds all have rows, so row is never null here; a class of 5 or more falls
    // back to class 0. Mice with class 4 give mode 10.
    static constexpr int kListKinds[] = {1, 2, 3, 7};  // keyboards, mice, pads, headsets
    const ModeRow* row = RowOfKind(kListKinds[static_cast<int>(list)]);
    return row->modes[syncClass < kSyncClasses ? syncClass : 0];
}

uint8_t StepCounter(bool up, uint8_t limit, uint8_t value, uint8_t delta) {
    return AdvancePhase(up ? 1 : 0, limit, value, delta);
}

SyncEngine::SyncEngine(const TickSource& ticks) : ticks_(ticks), lastTick_(ticks.Now()) {}

void SyncEngine::SetDevices(SyncDeviceLists lists) {
    std::lock_guard lock(mutex_);
    lists_ = std::move(lists);
}

void SyncEngine::AddDevice(SyncDevice* device, int kind) {
    std::lock_guard lock(mutex_);
    // Kinds other than 1, 2, 3 and 7 are dropped; adding the same device twice lists it twice.
    switch (kind) {
        case 1:
            lists_.keyboards.push_back(device);
            break;
        case 2:
            lists_.mice.push_back(device);
            break;
        case 3:
            lists_.pads.push_back(device);
            break;
        case 7:
            lists_.headsets.push_back(device);
            break;
        default:
            break;
    }
}

int SyncEngine::PressSameMode(SyncDevice* pressing) {
    const std::optional<std::vector<SyncTarget>> targets = BeginPress(pressing);
    // A press with no targets returns 0, but a press whose class is valid and that finds no
    // connected device still returns 1.
    if (!targets) return 0;
    // Applying downloads to the device: outside the lock.
    for (const SyncTarget& t : *targets)
        t.device->ApplySyncRecord(t.record);
    return 1;
}

std::optional<std::vector<SyncTarget>> SyncEngine::BeginPress(SyncDevice* pressing) {
    if (!pressing) return std::nullopt;
    // The record is read before the engine's mutex is taken, so the pressing device's own lock is
    // never taken inside it.
    const LightRecord record = pressing->SyncLightState().GetLightInfo();
    std::lock_guard lock(mutex_);
    const int translated = SyncClassOfMode(pressing->SyncKind(), record.SelectItem);
    // A mode with no class leaves settings_ and every device's LightSynced flag as they were.
    if (translated == -1) return std::nullopt;
    const uint8_t syncClass =
        translated >= 0 ? static_cast<uint8_t>(translated) : settings_.syncClass;
    settings_ = {syncClass,         record.Light, record.Speed, record.Fx,
                 record.MultiColor, record.Red,   record.Green, record.Blue};
    std::vector<SyncTarget> targets;
    for (SyncList which :
         {SyncList::Keyboards, SyncList::Mice, SyncList::Pads, SyncList::Headsets}) {
        // Each list gets a copy of the record that differs only in SelectItem, translated for that
        // list's kind.
        LightRecord own = record;
        own.SelectItem = SyncModeOfClass(which, syncClass);
        for (SyncDevice* device : ListOf(lists_, which)) {
            // Null and unreachable devices are skipped and are not marked synchronised.
            if (!device || !device->SyncConnected()) continue;
            // The flag is set under the mutex before any record is applied, so the device's light
            // thread stops stepping its own effect while the sync thread drives its colours.
            device->SyncLightState().LightSynced = 1;
            targets.push_back({device, own});
        }
    }
    return targets;
}

bool SyncEngine::AnySynced() const {
    std::lock_guard lock(mutex_);
    return AnySyncedLocked();
}

// The caller must hold mutex_.
bool SyncEngine::AnySyncedLocked() const {
    for (SyncList which :
         {SyncList::Mice, SyncList::Keyboards, SyncList::Pads, SyncList::Headsets}) {
        for (SyncDevice* device : ListOf(lists_, which)) {
            if (Synced(device) && device->SyncConnected()) return true;
        }
    }
    return false;
}

bool SyncEngine::Pass() {
    std::lock_guard lock(mutex_);
    if (!AnySyncedLocked()) return false;
    const uint32_t now = ticks_.Now();
    // The unsigned difference stays correct when the tick count wraps. Only a gap of two ticks or
    // more is counted: with lastTick_ 10, tick 11 counts nothing and tick 12 counts one.
    if (now - lastTick_ > 1) {
        lastTick_ = now;
        ++stepCounter_;
    }
    // The speed picks from BlinkPeriods how many counted ticks pass between steps.
    if (stepCounter_ >= BlinkPeriods[ClampLevel(settings_.speed)]) {
        stepCounter_ = 0;
        StepLocked();
    }
    return true;
}

// The public entry locks; Pass calls StepLocked because it already holds the mutex.
void SyncEngine::Step() {
    std::lock_guard lock(mutex_);
    StepLocked();
}

void SyncEngine::StepLocked() {
    const SyncLightSettings& s = settings_;
    const uint8_t brightness = BrightnessOf(s.brightness);
    switch (s.syncClass) {
        case kSyncBreathing: {
            // The phase runs over 0-127 in the record's direction and indexes BreathCurve.
            anim_.breathPhase = StepCounter(s.direction != 0, 128, anim_.breathPhase, 1);
            Rgb c{s.red, s.green, s.blue};
            if (s.multiColor) {
                // The phase is 0 or 1 on two steps of each breath, so the hue moves 32 per breath
                // and takes six breaths to go round the 192-step wheel.
                if (anim_.breathPhase < 2)
                    anim_.breathHue = StepCounter(true, 192, anim_.breathHue, 16);
                c = ColorWheel[anim_.breathHue];
            }
            SendLocked(c.r, c.g, c.b, ScaleBy(brightness, BreathCurve[anim_.breathPhase]));
            break;
        }
        case kSyncSteady:
            SendLocked(s.red, s.green, s.blue, brightness);
            break;
        case kSyncFlashing: {
            const uint32_t now = ticks_.Now();
            // The flash interval is measured in ticks since the last toggle, independent of the
            // step counter. Each toggle moves the wheel position 14 on: 0, 14, ..., 182, and then
            // back to 0, since 196 is not below 192.
            if (now - anim_.lastFlash >= uint32_t(BlinkPeriods[ClampLevel(s.speed)]) * 200u) {
                anim_.flashOn = !anim_.flashOn;
                anim_.lastFlash = now;
                const int next = anim_.flashPosition + 14;
                anim_.flashPosition = next >= 192 ? 0 : static_cast<uint8_t>(next);
            }
            if (anim_.flashOn) {
                const Rgb c =
                    s.multiColor ? ColorWheel[anim_.flashPosition] : Rgb{s.red, s.green, s.blue};
                SendLocked(c.r, c.g, c.b, brightness);
            } else {
                SendLocked(0, 0, 0, 0);
            }
            break;
        }
        case kSyncCycle: {
            // One wheel step per step, wrapping at 192.
            anim_.cycleHue = StepCounter(true, 192, anim_.cycleHue, 1);
            const Rgb c = ColorWheel[anim_.cycleHue];
            SendLocked(c.r, c.g, c.b, brightness);
            break;
        }
        default:
            // The off class, and any class past cycle, sends black at zero brightness.
            SendLocked(0, 0, 0, 0);
            break;
    }
}

void SyncEngine::SendLocked(uint8_t red, uint8_t green, uint8_t blue, uint8_t brightness) {
    const uint32_t packed =
        uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(brightness) << 24;
    for (SyncList which :
         {SyncList::Mice, SyncList::Pads, SyncList::Headsets, SyncList::Keyboards}) {
        for (SyncDevice* device : ListOf(lists_, which)) {
            // Only the LightSynced flag is checked here, not SyncConnected.
            if (Synced(device)) device->SendSyncColour(packed);
        }
    }
}

SyncLightSettings SyncEngine::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

SyncAnimation SyncEngine::Animation() const {
    std::lock_guard lock(mutex_);
    return anim_;
}

// ---- Thread ----

SyncThread::SyncThread(SyncEngine& engine) : engine_(engine), worker_("sync") {}

SyncThread::~SyncThread() {
    // Stopping here ends the loop before the engine_ reference it uses can dangle with this object
    // gone.
    Stop();
}

void SyncThread::Start(std::shared_ptr<const void> keepAlive) {
    // Stopping first means at most one loop runs for this object.
    Stop();
    worker_.Start(
        [this](Event& stop) {
            for (;;) {
                const bool active = engine_.Pass();
                // Either wait returning true ends the loop.
                if (active ? WaitForNextTick(stop) : stop.Wait(1000)) break;
            }
            DebugLog("同步灯光线程设定退出");
        },
        std::move(keepAlive));
}

bool SyncThread::Stop(int timeoutMs) {
    return worker_.Stop(timeoutMs);
}

}  // namespace tavro
