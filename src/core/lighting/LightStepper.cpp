// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/LightStepper.h"

#include <algorithm>

#include "core/lighting/KeyboardEffects.h"
#include "core/lighting/LightEffects.h"
#include "core/lighting/MouseEffects.h"
#include "core/lighting/MusicEffects.h"
#include "core/platform/Time.h"

namespace tavro {

namespace {

// The real tick source: the platform's TickCount milliseconds.
class SystemTickSource final : public TickSource {
  public:
    uint32_t Now() const override { return TickCount(); }
};

using StepRoutine = void (*)(LightState&, uint32_t now);
// Adapts an effect that ignores time to the StepRoutine signature, so timed and untimed effects
// share one table; only the blink effects receive `now`.
template <void (*Effect)(LightState&)>
void Untimed(LightState& s, uint32_t) {
    Effect(s);
}

// Step routine by light mode; null where the mode plays the custom program.
constexpr StepRoutine kKeyboardSteps[31] = {
    nullptr,                         // 0: program
    Untimed<LightColumnWave>,        // 1
    Untimed<LightColumnFlow>,        // 2
    Untimed<LightSnakeWave>,         // 3
    Untimed<LightSpectrumCycle>,     // 4
    Untimed<KeyboardBreathCycle>,    // 5
    Untimed<KeyboardStatic>,         // 6
    Untimed<LightSpots>,             // 7
    Untimed<LightRippleHue>,         // 8
    Untimed<LightRipple>,            // 9
    Untimed<LightStars>,             // 10
    Untimed<LightRainbowFlow>,       // 11
    Untimed<LightRowWave>,           // 12
    Untimed<LightRippleBounce>,      // 13
    Untimed<LightTwinkle>,           // 14
    Untimed<LightTwinkleFast>,       // 15
    Untimed<LightRippleLoop>,        // 16
    Untimed<LightZoneColor>,         // 17
    Untimed<LightRings>,             // 18
    Untimed<ApplyCustomBrightness>,  // 19
    Untimed<LightOff>,               // 20
    Untimed<LightSnakeFill>,         // 21
    Untimed<LightIntro>,             // 22
    LightBlinkCycle,                 // 23
    Untimed<LightRain>,              // 24
    Untimed<LightSpots>,             // 25
    Untimed<LightBreathFourColor>,   // 26
    LightBlinkFourColor,             // 27
    nullptr,                         // 28: program
    Untimed<LightMusic>,             // 29
    Untimed<ApplyBrightness>,        // 30
};

constexpr StepRoutine kMouseSteps[11] = {
    Untimed<LightMouseWave>,        // 0
    Untimed<LightSpectrumCycle>,    // 1
    Untimed<LightBreathCycle>,      // 2
    Untimed<LightStatic>,           // 3
    LightBlinkCycle,                // 4
    Untimed<LightMouseMarquee>,     // 5
    Untimed<LightMouseSpots>,       // 6
    Untimed<LightBreathFourColor>,  // 7
    LightBlinkFourColor,            // 8
    nullptr,                        // 9: program
    Untimed<LightOff>,              // 10
};

constexpr StepRoutine kPadSteps[9] = {
    Untimed<LightPadWave>,        // 0
    Untimed<LightSpectrumCycle>,  // 1
    Untimed<LightBreathCycle>,    // 2
    Untimed<LightStatic>,         // 3
    LightBlinkCycle,              // 4
    nullptr,                      // 5: program
    Untimed<LightPadMarquee>,     // 6
    Untimed<LightPadPairs>,       // 7
    Untimed<LightOff>,            // 8
};

// A mode past the table's end yields null, so unknown modes fall through to the custom program
// player.
template <size_t N>
StepRoutine RoutineOf(const StepRoutine (&table)[N], uint8_t mode) {
    return mode < N ? table[mode] : nullptr;
}

}  // namespace

// A single function-local instance, built on first use and shared by every stepper.
const TickSource& SystemTicks() {
    static const SystemTickSource ticks;
    return ticks;
}

void LightStepper::CatchUp() {
    const uint32_t now = ticks_.Now();
    // Ticks are 15.625 ms apart: tick i before `now` was at now - i x 15.625 ms.
    const uint64_t elapsed = uint32_t(now - lastPass_);
    // elapsed x 64 / 1000, rounded, is the tick count: 47 ms gives (3008 + 500) / 1000 = 3, then
    // passes at now - 31 and now - 16 (from (i x 1000 + 32) / 64 for i = 2 and 1), and the last
    // one at now.
    const auto ticks = int(std::min<uint64_t>((elapsed * 64 + 500) / 1000, kMaxCatchUpTicks));
    // Older ticks run first, oldest first, through RunPass, which leaves lastPass_ alone.
    for (int i = ticks - 1; i >= 1; --i)
        RunPass(now - uint32_t((uint64_t(i) * 1000 + 32) / 64));
    // Under about 8 ms the tick count rounds to 0: nothing runs and lastPass_ stays put, so the
    // elapsed time keeps adding up until a later call.
    if (ticks > 0) PassAt(now);
}

// ---- Keyboard ----

KeyboardLightStepper::KeyboardLightStepper(LightState& state, const TickSource& ticks)
    : LightStepper(ticks), s_(state), counter_(ticks.Now()) {}

void KeyboardLightStepper::RunPass(uint32_t now) {
    // Held for the whole pass: the step routines and the per-light engine expect the caller to
    // hold lightLock.
    std::lock_guard lock(s_.lightLock);
    counter_.Observe(now);
    const uint8_t mode = s_.deviceLight.mode;
    const uint8_t speed = ClampLevel(s_.deviceLight.speed);
    if (const StepRoutine step = RoutineOf(kKeyboardSteps, mode)) {
        // The four-colour modes run on the timing of their one-colour relatives.
        const uint8_t row = mode == 26 ? 5 : mode == 27 ? 23 : mode;
        const bool due =
            mode == 29 ? counter_.count() >= 2 : counter_.count() > StepTicks[row - 1][speed];
        if (due) {
            step(s_, now);
            // The count is cleared only after a step, so ticks add up across passes until the mode
            // is due.
            counter_.Reset();
            ++stepsRun_;
        }
    } else {
        // The program player runs on every pass and does its own timing from `now`.
        PlayProgram(s_, now);
        ++stepsRun_;
    }
    // The per-light engine runs on every pass, whether or not the mode's step was due.
    RunPerLightEngine(s_, now);
}

// ---- Mouse ----

MouseLightStepper::MouseLightStepper(LightState& state, const TickSource& ticks)
    : LightStepper(ticks), s_(state), counter_(ticks.Now()) {
    s_.ResetMarquee();
}

void MouseLightStepper::RunPass(uint32_t now) {
    std::lock_guard lock(s_.lightLock);
    counter_.Observe(now);
    const uint8_t mode = s_.deviceLight.mode;
    const StepRoutine step = RoutineOf(kMouseSteps, mode);
    if (!step) {
        PlayProgram(s_, now);
        ++stepsRun_;
    } else if (counter_.count() >= MouseStepTicks[mode][ClampLevel(s_.deviceLight.speed)]) {
        step(s_, now);
        counter_.Reset();
        ++stepsRun_;
    }
}

// ---- Mouse pad ----

PadLightStepper::PadLightStepper(LightState& state, const TickSource& ticks)
    : LightStepper(ticks), s_(state) {
    // Without a first cell the pad's marquee modes would never light anything.
    s_.ResetMarquee();
}

void PadLightStepper::RunPass(uint32_t now) {
    std::lock_guard lock(s_.lightLock);
    // Passes, not tick changes, are counted, so the pad's step rate follows how often Pass or
    // CatchUp runs.
    ++passes_;
    const StepRoutine step = RoutineOf(kPadSteps, s_.deviceLight.mode);
    if (!step) {
        PlayProgram(s_, now);
        ++stepsRun_;
    } else if (passes_ >= BlinkPeriods[ClampLevel(s_.deviceLight.speed)]) {
        step(s_, now);
        passes_ = 0;
        ++stepsRun_;
    }
    // As on the keyboard, the per-light entries animate on every pass.
    RunPerLightEngine(s_, now);
}

}  // namespace tavro
