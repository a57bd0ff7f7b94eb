// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "core/lighting/LightState.h"

// The keyboard's light effects over its 23 x 6 key matrix, its reactive triggers and its effect
// restart. Only positions 0-125 are key lights; the keyboard's own effects never light the
// others. Unless noted, a function expects the caller to hold the state's lightLock.

namespace tavro {

// ---- Entry points for the keyboard model (they take lightLock themselves) ----

// Restarts the effect of `mode` after the mode was set (when it changed, or always for 19):
// ResetEffect, then the mode's starting pattern. Mode 19 starts from `customColors`, the
// profile's colours of the current custom group.
void RestartKeyboardEffect(LightState& s, uint8_t mode,
                           std::span<const LightColor> customColors = {});
// A key event from the keyboard: the key position whose key-table slot is `keyCode` reacts to
// action 1 (pressed) or 2 (released); other actions are ignored.
void OnKeyEvent(LightState& s, int keyCode, int action);

// ---- Geometry ----

struct MatrixCell {
    int8_t column = -1;  // -1: the position is not in the matrix
    int8_t row = -1;
};
// The matrix cell of a light position.
MatrixCell CellOf(int position);
// `value` when it occurs in LedOrder, else 170.
uint8_t LookupLed(uint8_t value);

// ---- Restart and ripple planes ----

void ResetEffect(LightState& s);
void ResetAudioHistory(LightState& s);
void InitRainbowHues(LightState& s);
void InitDiagonal(LightState& s);
void InitColumnPattern(LightState& s);
void SeedRippleLeft(LightState& s);
void SeedRippleCentre(LightState& s);
void SpreadRipple(LightState& s);
void AdvanceRipple(LightState& s);
void SlideRipple(LightState& s);

// ---- Reactive triggers ----

void TriggerReactive(LightState& s, int position, int action);
void TriggerRipple(LightState& s, int position, int action);
void TriggerSpot(LightState& s, int position, int action);
void TriggerCross(LightState& s, int position, int action);
// True when a held key other than `position` lies in the cell or in the twelve cells of the
// cross around it.
bool LightNeighbour(const LightState& s, int column, int row, int position);

// ---- Step routines ----

void KeyboardBreathCycle(LightState& s);  // replaces the base breathing: columns breathe together
void KeyboardStatic(LightState& s);       // replaces the base static: rings with MultiColor
void LightColumnWave(LightState& s);
void LightRowWave(LightState& s);
void LightSnakeWave(LightState& s);
void LightSnakeFill(LightState& s);
void LightTwinkle(LightState& s);
void LightTwinkleFast(LightState& s);
void LightStars(LightState& s);
void LightRings(LightState& s);
void LightColumnFlow(LightState& s);
void LightRippleLoop(LightState& s);
void LightRippleHue(LightState& s);
void LightRippleBounce(LightState& s);
void LightRipple(LightState& s);
void LightIntro(LightState& s);
void LightRain(LightState& s);
void LightSpots(LightState& s);
void LightRainbowFlow(LightState& s);
void LightZoneColor(LightState& s);
void ApplyCustomBrightness(LightState& s);
void ApplyBrightness(LightState& s);

}  // namespace tavro
