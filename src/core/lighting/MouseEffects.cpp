// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/MouseEffects.h"

#include <algorithm>

#include "core/lighting/LightEffects.h"

namespace tavro {

namespace {

template <typename Fn>
void ForGroup(int group, Fn fn) {
    for (int8_t light : MouseLightGroups[group]) {
        if (light >= 0) fn(light);
    }
}

// The marquee colour of the next group or pair: the single colour, or with MultiColor the wheel
// colour 12 further on, unless the leading light is lit, when `present` stays.
Rgb MarqueeColor(LightState& s, bool leaderLit, Rgb present) {
    // Without MultiColor every unit gets the record's single colour and the phase is left
    // untouched, so the colour does not walk along the groups.
    if (!s.lightInfo.MultiColor) return SingleColor(s.lightInfo);
    // Each call moves the phase 12 further round the wheel, so neighbouring groups or pairs
    // painted in one frame are 12 wheel steps apart; the modulo keeps the index inside ColorWheel.
    s.effectPhase = static_cast<uint8_t>((s.effectPhase + 12) % kWheelCycle);
    // While the leading light is lit the unit keeps the colour it already shows, so colours do not
    // jump while the marquee is moving.
    return leaderLit ? present : ColorWheel[s.effectPhase];
}

Rgb PresentColor(const LightState& s, int light) {
    // Indexes outside the state's lights, including negative table entries, give a default Rgb
    // rather than reading outside lightColors.
    if (light < 0 || light >= s.LightCount()) return {};
    const LightColor& c = s.lightColors[light];
    return {c.r, c.g, c.b};
}

// The pad's marquee effects: every second call seeds and rotates the first `cells` marquee
// cells, then each unit (a pair or a light) decays and takes its colour.
template <typename PaintUnit>
void PadMarquee(LightState& s, uint8_t mode, int cells, uint8_t direction, int units,
                PaintUnit paint) {
    // The wheel phase moves one step per call, in the direction chosen by Fx.
    s.effectPhase = AdvancePhase(s.lightInfo.Fx, kWheelCycle, s.effectPhase, 1);
    // Seeding and rotating happen on every second call only, so the cells move at half the frame
    // rate while decay and painting run every frame.
    if (++s.marqueeCounter >= 2) {
        s.marqueeCounter = 0;
        SeedMarquee(s);
        RotateMarquee(s, direction, cells);
    }
    // Which unit leads depends on the direction: the first when Fx is set, otherwise the last.
    const int leader = s.lightInfo.Fx ? 0 : units - 1;
    // The leader >= 0 test covers units == 0, where units - 1 would be -1.
    const bool leaderLit = leader >= 0 && s.lightLevels[leader] != 0;
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    for (int i = 0; i < units; ++i) {
        // Each unit fades with the curve of `mode` before it is painted, and its remaining level
        // scales the brightness into the unit's alpha.
        DecayLevel(s, i, mode);
        paint(i, leaderLit, ScaleBy(brightness, s.lightLevels[i]));
    }
}

}  // namespace

void LightMouseWave(LightState& s) {
    // The wave advances once per group, so all lights of a group share one colour and alpha and
    // the seven groups show successive points of the wave.
    Wave w = StartWave(s, 7, 7);
    for (int group = 0; group < 7; ++group, w.Next()) {
        ForGroup(group, [&](int light) { PaintLight(s, light, w.Color(), w.Alpha()); });
    }
}

void LightMouseMarquee(LightState& s) {
    const LightRecord& info = s.lightInfo;
    s.effectPhase = AdvancePhase(info.Fx, kWheelCycle, s.effectPhase, 1);
    SeedMarquee(s);
    RotateMarquee(s, info.Fx != 0);
    // The leader is group 0 or group 6 of the seven, by Fx, matching the rotation direction passed
    // just above.
    const bool leaderLit = s.lightLevels[info.Fx ? 0 : 6] != 0;
    const uint8_t brightness = BrightnessOf(info.Light);
    for (int group = 0; group < 7; ++group) {
        DecayLevel(s, group, info.SelectItem);
        // A group's present colour is read from its first entry; a negative entry there yields the
        // default colour through PresentColor's range check.
        const Rgb c = MarqueeColor(s, leaderLit, PresentColor(s, MouseLightGroups[group][0]));
        const uint8_t alpha = ScaleBy(brightness, s.lightLevels[group]);
        ForGroup(group, [&](int light) { PaintLight(s, light, c, alpha); });
    }
}

void LightMouseSpots(LightState& s) {
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    // The count is capped at kMaxLights so spotState, lightLevels and lightHues are never indexed
    // past their size.
    const int n = std::min(s.LightCount(), kMaxLights);
    for (int i = 0; i < n; ++i) {
        uint8_t& level = s.lightLevels[i];
        // State 1 rises by 15 per step up to 255 and then turns to state 2, state 2 falls by 15
        // per step to 0, and any other state leaves the level alone. After TriggerAllSpots sets
        // 255 and state 1, the first step only flips to state 2, then 17 steps bring 255 down to
        // 0.
        if (s.spotState[i] == 1) {
            level = static_cast<uint8_t>(std::min(255, level + 15));
            if (level == 255) s.spotState[i] = 2;
        } else if (s.spotState[i] == 2) {
            level = static_cast<uint8_t>(std::max(0, level - 15));
        }
        PaintLight(s, i, HueColor(s, s.lightHues[i]), ScaleBy(brightness, level));
    }
}

void TriggerAllSpots(LightState& s) {
    std::lock_guard lock(s.lightLock);
    // Outside mode 6 a trigger is ignored, so other effects' levels are not overwritten.
    if (s.lightInfo.SelectItem != 6) return;
    const int n = std::min(s.LightCount(), kMaxLights);
    for (int i = 0; i < n; ++i) {
        s.spotState[i] = 1;
        s.lightLevels[i] = 255;
        // Each light gets its own random hue, which LightMouseSpots keeps until the next trigger.
        s.lightHues[i] = static_cast<uint8_t>(s.Random() % kWheelCycle);
    }
}

void LightPadWave(LightState& s) {
    Wave w = StartWave(s, 7, 7);
    for (int i = 0; i < s.LightCount(); ++i, w.Next())
        PaintLight(s, i, w.Color(), w.Alpha());
}

void LightPadMarquee(LightState& s) {
    const int units = std::min(s.LightCount(), kMaxLights);
    // Mode 6's decay curve, kColumns marquee cells and the Fx direction; every light is its own
    // unit.
    PadMarquee(s, 6, kColumns, s.lightInfo.Fx, units, [&](int i, bool leaderLit, uint8_t alpha) {
        PaintLight(s, i, MarqueeColor(s, leaderLit, PresentColor(s, i)), alpha);
    });
}

void LightPadPairs(LightState& s) {
    // Mode 7's decay curve, 8 cells, the opposite direction to Fx and seven units; both lights of
    // a pair take the colour read from the pair's first light.
    PadMarquee(s, 7, 8, !s.lightInfo.Fx, 7, [&](int i, bool leaderLit, uint8_t alpha) {
        const Rgb c = MarqueeColor(s, leaderLit, PresentColor(s, PadPairs[i][0]));
        PaintLight(s, PadPairs[i][0], c, alpha);
        PaintLight(s, PadPairs[i][1], c, alpha);
    });
}

}  // namespace tavro
