// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/lighting/LightRecord.h"
#include "core/lighting/LightState.h"
#include "core/lighting/LightStepper.h"
#include "core/platform/WorkerThread.h"

// Cross-device light synchronisation: a same-mode press gives every connected device the
// lighting of one device, translated into its kind's mode, and one thread then computes the
// colours of all synchronised devices so that they breathe, flash and cycle in step.

namespace tavro {

// What the synchronisation needs from a device; the device models implement it.
class SyncDevice {
  public:
    virtual ~SyncDevice() = default;
    // Kind code: 1 keyboard, 2 mouse, 3 mouse pad, 7 headset.
    virtual int SyncKind() const = 0;
    // The device can be reached (its command channel is open). Asked on the sync thread.
    virtual bool SyncConnected() const = 0;
    // The device's light state: its settings, its LightSynced flag and its colours.
    virtual LightState& SyncLightState() = 0;
    // One colour for every light, from the sync thread (packed red | green << 8 | blue << 16 |
    // brightness << 24). By default it goes into the light state, from where the device's own
    // machinery paints and sends it.
    virtual void SendSyncColour(uint32_t packed) { SyncLightState().FillColor(packed); }
    // A same-mode press reached this device: take `record` (its mode already translated) into
    // the lighting editor, the light settings and the profile, apply it and download it. Any
    // thread; a device that talks to hardware hands the work to its own worker.
    virtual void ApplySyncRecord(const LightRecord& record) = 0;
};

// The main window's device lists.
struct SyncDeviceLists {
    std::vector<SyncDevice*> keyboards;
    std::vector<SyncDevice*> mice;
    std::vector<SyncDevice*> pads;
    std::vector<SyncDevice*> headsets;
};

enum class SyncList { Keyboards, Mice, Pads, Headsets };

// The five common behaviours.
enum SyncClass : uint8_t { kSyncBreathing, kSyncSteady, kSyncFlashing, kSyncCycle, kSyncOff };
inline constexpr int kSyncClasses = 5;

// The class of a device kind's mode: the class, -1 when the mode has none, -2 when the kind has
// no translation (the class of the previous press is kept).
int SyncClassOfMode(int kind, uint8_t mode);
// The mode of a class on the devices of one list.
uint8_t SyncModeOfClass(SyncList list, uint8_t syncClass);
// 8-bit step: up, value + delta, 0 when not below limit; down, value - delta, limit - delta when
// not below limit.
uint8_t StepCounter(bool up, uint8_t limit, uint8_t value, uint8_t delta);

// Copies of bytes 1-7 of the pressing device's light record, and the class.
struct SyncLightSettings {
    uint8_t syncClass = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColor = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const SyncLightSettings&) const = default;
};

// Animation counters of the synchronisation, process-wide.
struct SyncAnimation {
    uint8_t breathPhase = 0;
    uint8_t breathHue = 0;
    uint8_t cycleHue = 0;
    uint8_t flashPosition = 0;
    uint8_t flashOn = 0;
    uint32_t lastFlash = 0;
    bool operator==(const SyncAnimation&) const = default;
};

// What one device takes from a same-mode press: the pressing device's record with the mode of
// the device's list.
struct SyncTarget {
    SyncDevice* device = nullptr;
    LightRecord record;
};

class SyncEngine {
  public:
    explicit SyncEngine(const TickSource& ticks);

    // Replaces the device lists. Devices must stay alive while they are listed.
    void SetDevices(SyncDeviceLists lists);
    // Adds a device to the list of its cable kind (1 keyboard, 2 mouse, 3 mouse pad, 7
    // headset); other kinds take no part.
    void AddDevice(SyncDevice* device, int kind);
    // The same-mode press on `pressing`: BeginPress, then every target applies its record
    // (ApplySyncRecord). 1 done, 0 when there is no device or its mode has no class (nothing
    // changes then). Any thread; the pressing device's record is read as it is now.
    int PressSameMode(SyncDevice* pressing);
    // The decision of a press: the class and the settings are taken from the pressing device's
    // record and every connected device is marked synchronised; the result says what each of
    // them is to take, in the order keyboards, mice, mouse pads, headsets. Nothing when there
    // is no device or its mode has no class (nothing changes then).
    std::optional<std::vector<SyncTarget>> BeginPress(SyncDevice* pressing);

    // One pass of the sync thread: false while no connected device is synchronised (the thread
    // then idles); otherwise counts the tick and runs a step when the speed's threshold is met.
    bool Pass();
    // One step of the current class: computes the colour and sends it to every synchronised
    // device, mice first, then pads, headsets and keyboards.
    void Step();

    bool AnySynced() const;
    SyncLightSettings Settings() const;
    SyncAnimation Animation() const;

  private:
    bool AnySyncedLocked() const;
    void StepLocked();
    void SendLocked(uint8_t red, uint8_t green, uint8_t blue, uint8_t brightness);

    const TickSource& ticks_;
    mutable std::mutex mutex_;
    SyncDeviceLists lists_;
    SyncLightSettings settings_;
    SyncAnimation anim_;
    uint32_t lastTick_;
    uint32_t stepCounter_ = 0;
};

// The synchronisation thread: steps on every tick while a device is synchronised and idles in
// one-second waits otherwise.
class SyncThread {
  public:
    explicit SyncThread(SyncEngine& engine);
    ~SyncThread();
    // The thread holds `keepAlive` (the engine's owner, may be null) while it runs.
    void Start(std::shared_ptr<const void> keepAlive);
    bool Stop(int timeoutMs = 1000);
    bool Running() const { return worker_.Running(); }

  private:
    SyncEngine& engine_;
    WorkerThread worker_;
};

}  // namespace tavro
