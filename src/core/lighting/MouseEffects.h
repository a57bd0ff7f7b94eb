// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "core/lighting/LightState.h"

// The light effects of the mouse (15 lights in seven groups) and of the mouse pad (15 lights,
// seven pairs). They expect the caller to hold the state's lightLock, except TriggerAllSpots.

namespace tavro {

// ---- Mouse ----

void LightMouseWave(LightState& s);     // mode 0: the groups walk the wheel or the wave curve
void LightMouseMarquee(LightState& s);  // mode 5: marquee cells running round the groups
void LightMouseSpots(LightState& s);    // mode 6: lights flare up and fade
// Makes every light flare up (mode 6 only; a device event asks for it). Takes lightLock.
void TriggerAllSpots(LightState& s);

// ---- Mouse pad ----

void LightPadWave(LightState& s);     // mode 0: the wave along the lights in index order
void LightPadMarquee(LightState& s);  // mode 6: marquee over every light
void LightPadPairs(LightState& s);    // mode 7: marquee over the seven pairs

}  // namespace tavro
