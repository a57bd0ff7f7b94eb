#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/lighting/LightRecord.h"
#include "core/platform/WorkerThread.h"
#include "core/profiles/ProfileRecords.h"

namespace tavro {

// Packed colours as the device operations move them: red, green, blue, alpha from the low byte.
constexpr uint32_t PackLightColor(const CustomColor& c) {
    return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16 |
           uint32_t(c.Alpha) << 24;
}
constexpr CustomColor UnpackLightColor(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The light state of one device, kept in one place so that the light engine can work on it:
// the preview colours, the light records, what the device itself runs, the per-light list and
// the custom light program. The device models and their light thread share it.
//
// Locks, taken in this order and never the other way round:
//   lightLock   - colours, lightInfo, audioLightInfo and deviceLight;
//   effectLock  - lightList;
//   programLock - lightProgram, programStep, programLength.
// The member functions take the lock they need.
class DeviceLightState {
  public:
    explicit DeviceLightState(int lightCount = 0) { SetLightCount(lightCount); }

    // Resizes the colours and the light list and zeroes both. Only before the light thread runs.
    void SetLightCount(int count);
    int LightCount() const;

    // An index outside the lights is ignored (the getter gives 0).
    void SetLightColor(int index, uint32_t packed);
    uint32_t GetLightColor(int index) const;
    std::vector<CustomColor> Colors() const;
    // Replaces the colours from `colors`, as many as there are lights.
    void SetColors(const std::vector<CustomColor>& colors);

    LightRecord GetLightInfo() const;
    void SetLightInfo(const LightRecord& record);
    AudioLightRecord GetAudioLightInfo() const;
    void SetAudioLightInfo(const AudioLightRecord& record);
    // What the device runs now (mode, brightness, speed, direction, multicolour and colour in
    // the fields of the same names); the light thread follows its mode and speed.
    LightRecord GetDeviceLight() const;
    void SetDeviceLight(const LightRecord& record);

    std::vector<LightRecord> GetLightList() const;
    void SetLightList(std::vector<LightRecord> list);
    std::vector<LightEffectStep> GetLightProgram() const;
    // Replaces the program and starts it at its first step.
    void SetLightProgram(std::vector<LightEffectStep> program);

    // Set while the cross-device synchronisation computes this device's colours; the device's
    // own light thread pauses meanwhile.
    std::atomic<int> LightSynced{0};
    // Software light control: the preview runs and light frames may be streamed.
    std::atomic<int> lightControlEnabled{1};

    mutable std::recursive_mutex lightLock;
    mutable std::recursive_mutex effectLock;
    mutable std::recursive_mutex programLock;

    std::vector<CustomColor> lightColors;       // lightLock
    LightRecord lightInfo{};                    // lightLock
    AudioLightRecord audioLightInfo{};          // lightLock
    LightRecord deviceLight{};                  // lightLock
    std::vector<LightRecord> lightList;         // effectLock
    std::vector<LightEffectStep> lightProgram;  // programLock
    int programStep = 0;                        // programLock
    int programLength = 0;                      // programLock
};

// What the light thread runs once per tick, and the device operations that reach the light
// effects. The light engine provides the keyboard's routine; until a device is given one, the
// colours stay as they are.
class LightStepRoutine {
  public:
    virtual ~LightStepRoutine() = default;
    // One pass of the light thread: compute the colours of the current mode.
    virtual void Pass() = 0;
    // The light mode was set (profile applied, device state read back) and differs from the
    // previous one, or is the per-key colour mode: start its effect afresh.
    virtual void RestartEffect(int mode) { (void)mode; }
    // A profile was applied: the per-light list and the program were replaced.
    virtual void ProfileApplied(int mode) { (void)mode; }
    // A key was pressed (action 1) or released (2) at a key position; called by the event
    // threads, for the reactive effects.
    virtual void KeyEvent(int position, int action) {
        (void)position;
        (void)action;
    }
};

// The routine of a device without a light engine: the colours stay as they were set.
class HoldColoursRoutine : public LightStepRoutine {
  public:
    void Pass() override {}
};

// A device's light thread: runs its routine once per tick of TickCount(). While the device
// cannot be reached it checks again every 100 ms; while the cross-device synchronisation drives
// the colours it skips the routine. Start and Stop are called by the thread that owns the device.
class DeviceLightThread {
  public:
    // `reachable` (empty: always) is asked on the light thread before every pass.
    DeviceLightThread(std::string name, DeviceLightState& state, std::function<bool()> reachable,
                      std::string exitText);
    ~DeviceLightThread();
    DeviceLightThread(const DeviceLightThread&) = delete;
    DeviceLightThread& operator=(const DeviceLightThread&) = delete;

    // Starts the thread with the routine, stopping a running one first. The routine must
    // outlive the thread (Stop or the destructor).
    void Start(LightStepRoutine& routine);
    // Signals the thread and waits up to timeoutMs; true when it ended in time.
    bool Stop(int timeoutMs = 1000);
    bool Running() const { return worker_.Running(); }
    // Passes run since the thread started.
    uint64_t Passes() const { return passes_.load(); }

  private:
    DeviceLightState& state_;
    std::function<bool()> reachable_;
    std::string exitText_;
    std::atomic<uint64_t> passes_{0};
    WorkerThread worker_;
};

// Writes which way a worker thread of a device ended, as the program always reported it.
void LogThreadEnd(bool endedInTime);

}  // namespace tavro
