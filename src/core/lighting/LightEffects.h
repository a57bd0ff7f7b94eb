// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "core/lighting/LightState.h"
#include "core/lighting/LightTables.h"

// The effects every device kind shares: phase arithmetic, level decay, the marquee, the base
// light effects, the per-light engine and the custom program player. Effects are called with
// the state's lightLock held and never allocate.

namespace tavro {

// ---- Helpers shared by the effects ----

// Brightness and speed levels index five-entry tables; a larger byte (a device may report one)
// counts as the highest level.
constexpr uint8_t ClampLevel(uint8_t level) {
    return level > 4 ? 4 : level;
}
constexpr uint8_t BrightnessOf(uint8_t level) {
    return BrightnessLevels[ClampLevel(level)];
}
// base x value / 256, the scaling of every alpha by a level or a curve value.
constexpr uint8_t ScaleBy(uint8_t base, uint8_t value) {
    return static_cast<uint8_t>(base * value >> 8);
}

// Writes one light; an index outside the lights is ignored.
inline void PaintLight(LightState& s, int index, Rgb c, uint8_t alpha) {
    if (index >= 0 && index < s.LightCount()) s.lightColors[index] = {c.r, c.g, c.b, alpha};
}
inline Rgb SingleColor(const LightRecord& info) {
    return {info.Red, info.Green, info.Blue};
}
// The wheel colour of `hue` with MultiColor, else the single colour.
inline Rgb HueColor(const LightState& s, uint8_t hue) {
    return s.lightInfo.MultiColor ? ColorWheel[hue] : SingleColor(s.lightInfo);
}

// The wave family: with MultiColor an index walking the colour wheel (cycle 192) at full
// brightness, otherwise the single colour scaled by an index walking WaveCurve (cycle 96).
struct Wave {
    bool multi = false;
    int cycle = 96;
    int index = 0;
    int step = 0;
    Rgb single;
    uint8_t brightness = 0;

    Rgb Color() const { return multi ? ColorWheel[index] : single; }
    uint8_t Alpha() const { return multi ? brightness : ScaleBy(brightness, WaveCurve[index]); }
    void Next() { index = (index + step) % cycle; }
};
// Advances `phase` by one in `direction` within the wave's cycle and starts the wave at
// phase + startOffset.
Wave StartWave(bool multi, Rgb single, uint8_t brightness, uint8_t direction, uint8_t& phase,
               int wheelStep, int curveStep, int startOffset = 1);
// The same for the light settings of the state, on its effectPhase.
Wave StartWave(LightState& s, int wheelStep, int curveStep, int startOffset = 1);

// ---- Phase, levels and marquee ----

// direction != 0: phase + step, 0 when not below limit; direction 0: phase - step (8-bit),
// limit - step when not below limit.
uint8_t AdvancePhase(uint8_t direction, uint8_t limit, uint8_t phase, uint8_t step);
// One decay step of lightLevels[index] by the curve's rules; never rises, never below 0.
void DecayLevel(LightState& s, int index, uint8_t curve);
// Marquee cells 0-8 that are set light the level of the same index.
void SeedMarquee(LightState& s);
// Rotates the first `count` marquee cells by one: direction != 0 moves every cell one place up
// and the last to the front, 0 moves them down and the first to the end.
void RotateMarquee(LightState& s, uint8_t direction, int count = kColumns);

// ---- Base effects (all lights) ----

void LightBreathCycle(LightState& s);
void LightBreathFourColor(LightState& s);
void LightStatic(LightState& s);
void LightSpectrumCycle(LightState& s);
void LightBlinkCycle(LightState& s, uint32_t now);
void LightBlinkFourColor(LightState& s, uint32_t now);
void LightOff(LightState& s);

// ---- Per-light engine and program player ----

// Animates the present entries of lightList over the effect's colours: breathing, blinking
// (kind 2) and colour-cycle (kind 3) entries. Takes effectLock.
void RunPerLightEngine(LightState& s, uint32_t now);
// Starts every per-light animation afresh (effectLock held by the caller).
void ResetPerLightCounters(LightState& s, uint32_t now);
// Plays the custom program (lightProgram): one pass. Takes programLock.
void PlayProgram(LightState& s, uint32_t now);

}  // namespace tavro
