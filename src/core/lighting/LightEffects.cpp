// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/LightEffects.h"

#include <algorithm>

namespace tavro {

namespace {

// Sets every entry of lightColors, key lights and others alike, to one colour and alpha.
void FillAll(LightState& s, Rgb c, uint8_t alpha) {
    for (LightColor& light : s.lightColors)
        light = {c.r, c.g, c.b, alpha};
}

// The four-colour effects index their table with counters that other effects share; a counter
// left larger by another effect starts the table again instead of reading past it.
uint8_t FourColorIndex(uint8_t counter) {
    return counter < 4 ? counter : 0;
}

// Toggles a blink state once its speed's half-period has passed since the last toggle.
bool ToggleBlink(uint32_t now, uint32_t& last, uint8_t& on, uint8_t speed) {
    // now - last is unsigned, so the interval stays right when the tick counter wraps. The
    // BlinkPeriods entry times 100 is the half-period in ticks: an entry of 5 toggles after 500
    // ticks. It returns true only on the pass that toggles, so callers change colour once per
    // toggle, on and off alike.
    if (now - last < uint32_t(BlinkPeriods[ClampLevel(speed)]) * 100u) return false;
    on = !on;
    last = now;
    return true;
}

// The next hue of a cycle of 192, as the counters of the per-light and program effects step.
uint8_t NextHue(uint8_t hue, int step) {
    // A step past the cycle restarts at 0 instead of carrying: kWheelCycle - 2 plus 14 gives 0,
    // not 12.
    const int next = hue + step;
    return next >= kWheelCycle ? 0 : static_cast<uint8_t>(next);
}

}  // namespace

Wave StartWave(bool multi, Rgb single, uint8_t brightness, uint8_t direction, uint8_t& phase,
               int wheelStep, int curveStep, int startOffset) {
    // phase is the caller's counter, taken by reference, so the wave's start moves one step per
    // call in the given direction and persists between passes. The cycle is kWheelCycle for wheel
    // colours and 96 for the single-colour curve, each with its own step; index starts at phase
    // plus startOffset, modulo the cycle.
    Wave w;
    w.multi = multi;
    w.cycle = multi ? kWheelCycle : 96;
    w.step = multi ? wheelStep : curveStep;
    w.single = single;
    w.brightness = brightness;
    phase = AdvancePhase(direction, static_cast<uint8_t>(w.cycle), phase, 1);
    w.index = (phase + startOffset) % w.cycle;
    return w;
}

Wave StartWave(LightState& s, int wheelStep, int curveStep, int startOffset) {
    // Takes colour choice, brightness and direction from lightInfo and keeps the phase in
    // effectPhase.
    const LightRecord& info = s.lightInfo;
    return StartWave(info.MultiColor != 0, SingleColor(info), BrightnessOf(info.Light), info.Fx,
                     s.effectPhase, wheelStep, curveStep, startOffset);
}

// Forward adds step and restarts at 0 once the result reaches limit. Backward subtracts in
// uint8_t, where going below 0 wraps to a value of at least limit, which becomes limit - step.
// With limit 128 and step 1, forward 127 goes to 0 and backward 0 goes to 127. The wrap test
// relies on phase starting below limit.
uint8_t AdvancePhase(uint8_t direction, uint8_t limit, uint8_t phase, uint8_t step) {
    if (direction != 0) {
        const uint8_t next = static_cast<uint8_t>(phase + step);
        return next < limit ? next : 0;
    }
    const uint8_t next = static_cast<uint8_t>(phase - step);
    return next < limit ? next : static_cast<uint8_t>(limit - step);
}

void DecayLevel(LightState& s, int index, uint8_t curve) {
    // Indexes outside lightLevels' range are ignored.
    if (index < 0 || index >= kMaxLights) return;
    struct Rule {
        int atLeast;
        int minus;
    };
    // Thresholds are inclusive; "above 16" and "above 0" are written as at least 17 and 1.
    static constexpr Rule kCurve0[] = {{128, 40}, {64, 30}, {32, 15}, {17, 8}, {1, 1}};
    static constexpr Rule kCurve29[] = {{144, 45}, {128, 40}, {112, 35}, {96, 30}, {80, 25},
                                        {64, 20},  {32, 10},  {17, 5},   {1, 1}};
    static constexpr Rule kOther[] = {{128, 40}, {64, 30}, {32, 10}, {17, 8}, {1, 1}};
    // Curves 0 and 29 have their own tables; every other curve value shares kOther, so curves such
    // as 9, 16 or 22 all decay alike.
    std::span<const Rule> rules = curve == 0    ? std::span<const Rule>(kCurve0)
                                  : curve == 29 ? std::span<const Rule>(kCurve29)
                                                : std::span<const Rule>(kOther);
    uint8_t& level = s.lightLevels[index];
    // Rules run from the highest threshold down and only the first match applies: with kOther a
    // level of 100 drops 30 to 70, 20 drops 8 to 12, and 0 stays 0.
    for (const Rule& rule : rules) {
        if (level >= rule.atLeast) {
            level = static_cast<uint8_t>(std::max(0, level - rule.minus));
            return;
        }
    }
}

// Lights each of the first nine positions whose marquee cell is set; positions with a clear cell
// keep their level.
void SeedMarquee(LightState& s) {
    for (int i = 0; i < 9; ++i) {
        if (s.marquee[i] != 0) s.lightLevels[i] = 255;
    }
}

void RotateMarquee(LightState& s, uint8_t direction, int count) {
    // count is limited to 0..kColumns, and fewer than two cells cannot rotate. A nonzero direction
    // moves the last of the first count cells to the front, zero moves the first to the end: a, b,
    // c becomes c, a, b or b, c, a.
    count = std::clamp(count, 0, kColumns);
    if (count < 2) return;
    uint8_t* cells = s.marquee;
    if (direction != 0) {
        std::rotate(cells, cells + count - 1, cells + count);
    } else {
        std::rotate(cells, cells + 1, cells + count);
    }
}

void LightBreathCycle(LightState& s) {
    const LightRecord& info = s.lightInfo;
    // Each time the phase wraps to 0 the hue moves 16, and past 192 it restarts, so it cycles
    // through 0, 16, ..., 192. With direction 0 the phase also passes 0 once per breath.
    s.effectPhase = AdvancePhase(info.Fx, 128, s.effectPhase, 1);
    if (s.effectPhase == 0) {
        s.effectStep = static_cast<uint8_t>(s.effectStep + 16);
        if (s.effectStep > 192) s.effectStep = 0;
    }
    FillAll(s, HueColor(s, s.effectStep),
            ScaleBy(BreathCurve[s.effectPhase], BrightnessOf(info.Light)));
}

void LightBreathFourColor(LightState& s) {
    const LightRecord& info = s.lightInfo;
    // A counter left at 4 or more by another effect restarts at colour 0 before use; the next
    // colour comes each time the breath returns to phase 0.
    s.effectStep = FourColorIndex(s.effectStep);
    s.effectPhase = AdvancePhase(info.Fx, 128, s.effectPhase, 1);
    if (s.effectPhase == 0) s.effectStep = FourColorIndex(s.effectStep + 1);
    FillAll(s, FourColors[s.effectStep],
            ScaleBy(BreathCurve[s.effectPhase], BrightnessOf(info.Light)));
}

void LightStatic(LightState& s) {
    FillAll(s, SingleColor(s.lightInfo), BrightnessOf(s.lightInfo.Light));
}

void LightSpectrumCycle(LightState& s) {
    s.effectPhase = AdvancePhase(s.lightInfo.Fx, kWheelCycle, s.effectPhase, 1);
    FillAll(s, ColorWheel[s.effectPhase], BrightnessOf(s.lightInfo.Light));
}

void LightBlinkCycle(LightState& s, uint32_t now) {
    const LightRecord& info = s.lightInfo;
    // Each toggle, to on or to off, moves the hue 16, so successive lit halves differ by 32; in
    // the off half every light is cleared.
    if (ToggleBlink(now, s.lastBlinkTick, s.blinkOn, info.Speed)) {
        s.effectPhase = static_cast<uint8_t>(s.effectPhase + 16);
        if (s.effectPhase >= kWheelCycle) s.effectPhase = 0;
    }
    if (s.blinkOn) {
        FillAll(s, HueColor(s, s.effectPhase), BrightnessOf(info.Light));
    } else {
        LightOff(s);
    }
}

void LightBlinkFourColor(LightState& s, uint32_t now) {
    const LightRecord& info = s.lightInfo;
    // Same counter guard as LightBreathFourColor. Because the colour also advances on the toggle
    // to off, the lit halves alternate between two of the four colours.
    s.effectPhase = FourColorIndex(s.effectPhase);
    if (ToggleBlink(now, s.lastBlinkTick, s.blinkOn, info.Speed)) {
        s.effectPhase = FourColorIndex(s.effectPhase + 1);
    }
    if (s.blinkOn) {
        FillAll(s, FourColors[s.effectPhase], BrightnessOf(info.Light));
    } else {
        LightOff(s);
    }
}

void LightOff(LightState& s) {
    std::fill(s.lightColors.begin(), s.lightColors.end(), LightColor{});
}

void ResetPerLightCounters(LightState& s, uint32_t now) {
    // blinkTick starts at now, so a new blink waits a full half-period before its first toggle;
    // the other counters start from their defaults.
    for (PerLightCounters& c : s.perLight)
        c = PerLightCounters{.blinkTick = now};
}

void RunPerLightEngine(LightState& s, uint32_t now) {
    std::lock_guard lock(s.effectLock);
    // Bounded by whichever is smallest of the light list, LightCount and kMaxLights. Lights not
    // Present, or with SelectItem 0, keep the colour they already have.
    const int n = std::min({static_cast<int>(s.lightList.size()), s.LightCount(), kMaxLights});
    for (int i = 0; i < n; ++i) {
        const LightRecord& e = s.lightList[i];
        if (!e.Present) continue;
        PerLightCounters& c = s.perLight[i];
        const uint8_t brightness = BrightnessOf(e.Light);
        const uint8_t speed = ClampLevel(e.Speed);
        const Rgb own = {e.Red, e.Green, e.Blue};
        switch (e.SelectItem) {
            case 0:
                break;
            case 2:  // blink
                // The hue moves 14 per toggle and shows only under MultiColor.
                if (ToggleBlink(now, c.blinkTick, c.blinkOn, speed)) c.hue = NextHue(c.hue, 14);
                if (c.blinkOn) {
                    PaintLight(s, i, e.MultiColor ? ColorWheel[c.hue] : own, brightness);
                } else {
                    PaintLight(s, i, {}, 0);
                }
                break;
            case 3:  // colour cycle
                // The hue moves 1 every BlinkPeriods[speed] passes.
                if (++c.cycle >= BlinkPeriods[speed]) {
                    c.cycle = 0;
                    c.hue = NextHue(c.hue, 1);
                }
                PaintLight(s, i, ColorWheel[c.hue], brightness);
                break;
            default:  // breathing
                // Breath grows by speed + 4 per pass, and a new breath starts past 127 with the
                // next hue: at speed 0 a breath takes 32 passes.
                c.breath = static_cast<uint8_t>(c.breath + speed + 4);
                if (c.breath > 127) {
                    c.breath = 0;
                    c.hue = NextHue(c.hue, 1);
                }
                PaintLight(s, i, e.MultiColor ? ColorWheel[c.hue] : own,
                           ScaleBy(BreathCurve[c.breath], brightness));
                break;
        }
    }
}

void PlayProgram(LightState& s, uint32_t now) {
    std::lock_guard lock(s.programLock);
    // programLength is cut to the program's size; an empty program turns every light off.
    const int length = std::min(s.programLength, static_cast<int>(s.lightProgram.size()));
    if (length <= 0) {
        LightOff(s);
        return;
    }
    // A step index out of range, including one pushed past the end by the advance below, restarts
    // at step 0.
    if (s.programStep >= length || s.programStep < 0) s.programStep = 0;
    const LightEffectStep step = s.lightProgram[s.programStep];
    ProgramPlayerState& p = s.player;
    // Counters restart whenever the step changes, so each step starts its timing and animation
    // fresh.
    if (p.lastStep != s.programStep) {
        p = ProgramPlayerState{.lastStep = s.programStep, .stepStart = now, .blinkTick = now};
    }

    const uint8_t speed = ClampLevel(step.Speed);
    const uint8_t brightness = BrightnessOf(step.Brightness);
    const Rgb own = {step.Red, step.Green, step.Blue};
    // The effect is drawn only once every period passes, and in between the lights keep their
    // colours; mode 5 takes its period from StepTicks.
    const uint8_t period = step.Mode == 5 ? StepTicks[0][speed] : BlinkPeriods[speed];
    if (++p.passes >= period) {
        p.passes = 0;
        switch (step.Mode) {
            case 0:  // breathing of every light
                p.phase = AdvancePhase(1, 128, p.phase, 1);
                if (p.phase == 0) p.hue = NextHue(p.hue, 16);
                FillAll(s, step.MultiColor ? ColorWheel[p.hue] : own,
                        ScaleBy(BreathCurve[p.phase], brightness));
                break;
            case 1:  // static colour
                FillAll(s, own, brightness);
                break;
            case 2:  // blinking
                if (ToggleBlink(now, p.blinkTick, p.blinkOn, speed)) p.hue = NextHue(p.hue, 14);
                if (p.blinkOn) {
                    FillAll(s, step.MultiColor ? ColorWheel[p.hue] : own, brightness);
                } else {
                    LightOff(s);
                }
                break;
            case 4: {  // wave along the lights
                Wave w = StartWave(step.MultiColor != 0, own, brightness, step.Direction, p.phase,
                                   12, 6, 0);
                // The wave moves 12 per light on the wheel or 6 on the curve, over every light
                // that LightCount gives.
                for (int i = 0; i < s.LightCount(); ++i, w.Next()) {
                    PaintLight(s, i, w.Color(), w.Alpha());
                }
                break;
            }
            case 5:  // one wheel colour for every light, cycling
                p.hue = NextHue(p.hue, 1);
                FillAll(s, ColorWheel[p.hue], brightness);
                break;
            default:
                break;
        }
    }
    // Time is measured from the step's start with unsigned subtraction; modes not handled above
    // draw nothing but still advance once Time has passed.
    if (now - p.stepStart >= step.Time) ++s.programStep;  // wraps at the next pass
}

}  // namespace tavro
