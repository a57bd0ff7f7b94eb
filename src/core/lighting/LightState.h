// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "core/lighting/LightRecord.h"
#include "core/lighting/LightTables.h"
#include "core/platform/Event.h"

namespace tavro {

// One light's preview colour.
struct LightColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const LightColor&) const = default;
};

// Packed colours as the device operations move them: red, green, blue, alpha from the low byte.
constexpr uint32_t PackColor(LightColor c) {
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}
constexpr LightColor UnpackColor(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// What the device currently runs: the light thread follows its mode and speed. The keyboard
// keeps it from its profile record; the mouse and the pad mirror bytes 1-8 of their 21-byte
// records (mode index, brightness, speed 0-4, direction, multicolour, red, green, blue) into it.
struct DeviceLight {
    uint8_t mode = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColor = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const DeviceLight&) const = default;
};

// Animation state of the per-light engine, one per light.
struct PerLightCounters {
    uint8_t breath = 0;      // breathing phase 0-127
    uint8_t hue = 0;         // colour-wheel index
    uint8_t blinkOn = 0;     // blink state
    uint8_t cycle = 0;       // passes counted by a colour-cycle entry
    uint32_t blinkTick = 0;  // tick count of the last blink toggle
};

// The program player's own counters.
struct ProgramPlayerState {
    int lastStep = -1;       // program step the counters belong to
    uint32_t stepStart = 0;  // tick count when that step began
    uint8_t passes = 0;      // passes since the last effect step
    uint8_t phase = 0;
    uint8_t hue = 0;
    uint8_t blinkOn = 0;
    uint32_t blinkTick = 0;
};

// Who uses the colours a light thread computes, and so how often it works.
enum class LightDemand {
    kNone,       // nobody: it sleeps
    kOnRequest,  // a picture asks for each of its frames (the state's frameWanted)
    kEveryTick,  // frames streamed to the device: every tick
};

// The light state of one device: everything the light effects read and write. A device model
// owns one, hands it to its light stepper (which runs on the light thread) and reads the colours
// back for painting and streaming.
//
// Locks, always taken in this order:
//   lightLock   - every member not listed below: the settings (lightInfo, audioLightInfo,
//                 deviceLight), the colours and all effect counters. The steppers hold it for
//                 one pass; triggers, setters and colour readers take it briefly.
//   effectLock  - lightList and the per-light counters.
//   programLock - lightProgram, programStep, programLength and the player's counters.
// Never take lightLock while holding effectLock or programLock. The member functions below take
// the locks they need; the effect functions expect the caller to hold lightLock (and take
// effectLock and programLock themselves).
class LightState {
  public:
    explicit LightState(int lightCount);

    // ---- Thread-safe operations for the device models ----

    // Sets the number of lights (at most kMaxLights): resizes the colours and the light list and
    // zeroes both. Call it before the light thread starts: it allocates.
    void SetLightCount(int count);
    int LightCount() const { return static_cast<int>(lightColors.size()); }

    void SetLightInfo(const LightRecord& record);
    LightRecord GetLightInfo() const;
    void SetAudioLightInfo(const AudioLightRecord& record);
    AudioLightRecord GetAudioLightInfo() const;
    void SetDeviceLight(const DeviceLight& light);
    DeviceLight GetDeviceLight() const;

    // Packed colour of one light; an index outside the lights is ignored (getter: 0).
    void SetLightColor(int index, uint32_t packed);
    uint32_t GetLightColor(int index) const;
    // Writes one packed colour into every light.
    void FillColor(uint32_t packed);
    // Copies the colours into `out` (as many as fit); returns the number copied.
    size_t CopyColors(std::span<LightColor> out) const;
    // Replaces the colours from `colors` (as many as there are lights); the rest are unchanged.
    void SetColors(std::span<const LightColor> colors);

    // Replaces the per-light settings and starts their animation afresh at tick `now`.
    void SetLightList(std::vector<LightRecord> list, uint32_t now);
    std::vector<LightRecord> GetLightList() const;
    // Replaces the custom program and restarts it at its first step.
    void SetLightProgram(std::vector<LightEffectStep> program);
    std::vector<LightEffectStep> GetLightProgram() const;

    // Key position -> key-table slot (255 = no slot), used to map key events to lights.
    void SetKeySlotMap(std::span<const uint8_t> slots);

    // Zeroes the levels and the marquee.
    void ClearLevels();
    // ClearLevels, then marquee cell 0 := 1: the starting pattern of the marquee effects.
    void ResetMarquee();
    void SeedRandom(uint32_t seed);

    // Set while the cross-device synchronisation computes this device's colours; the device's
    // own light thread pauses meanwhile.
    std::atomic<int> LightSynced{0};
    // Software light control is on (the device models paint and stream only then).
    std::atomic<int> lightControlEnabled{1};
    // Pictures of the device on screen (the device models count them).
    std::atomic<int> watchers{0};
    // Set when what decides whether anybody uses the colours may have changed (the settings,
    // light control, the pictures): a light thread that sleeps for want of a user looks again.
    Event demandChanged{false, false};
    // Set by a picture that is about to show the colours (a light thread that works on request).
    Event frameWanted{false, false};

    mutable std::recursive_mutex lightLock;
    mutable std::recursive_mutex effectLock;
    mutable std::recursive_mutex programLock;

    // ---- State used by the effects (see the lock rules above) ----

    std::vector<LightColor> lightColors;
    LightRecord lightInfo;
    AudioLightRecord audioLightInfo;
    DeviceLight deviceLight;

    std::vector<LightRecord> lightList;          // effectLock
    PerLightCounters perLight[kMaxLights] = {};  // effectLock

    std::vector<LightEffectStep> lightProgram;  // programLock
    int programStep = 0;                        // programLock
    int programLength = 0;                      // programLock
    ProgramPlayerState player;                  // programLock

    uint8_t effectPhase = 0;
    uint8_t effectStep = 0;
    uint8_t blinkOn = 0;
    uint32_t lastBlinkTick = 0;
    uint8_t lightLevels[kMaxLights] = {};
    uint8_t lightHues[kMaxLights] = {};
    uint8_t marquee[kColumns] = {};
    uint8_t marqueeCounter = 0;  // pad: calls of the marquee effects

    // Keyboard effects.
    uint8_t keySlotMap[kMaxLights];
    uint8_t rippleCounter = 0;
    uint8_t ripplePlanes[4][kColumns] = {};  // bit r of column c = row r
    uint8_t spotState[kMaxLights] = {};      // 1 rising, 2 falling
    uint8_t keyDown[kMaxLights] = {};        // 1 while the key is held
    uint8_t twinkle[kMaxLights] = {};        // twinkle counters 0-191
    int32_t audioLevels[25] = {};            // last band levels, consumed by each music step
    int32_t columnFlags[kColumns] = {};      // music peaks: set while a column's peak is shown
    int32_t rippleTotal = 0;                 // music ripple seeding: running total

    // Effects' random numbers (hues, stars); deterministic so that runs can be replayed.
    uint32_t Random();

  private:
    uint32_t randomState_ = 0x2545F491u;
};

}  // namespace tavro
