// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "core/lighting/LightState.h"

// The step scheduling of the device kinds' light threads. A stepper does one pass of its light
// thread per call: it counts the tick, runs the current mode's step routine when it is due and
// then the per-light engine. Driven by a tick source, so a test can run an effect frame by frame.

namespace tavro {

class TickSource {
  public:
    virtual ~TickSource() = default;
    // Milliseconds, advancing in ticks of 15.625 ms.
    virtual uint32_t Now() const = 0;
};

// TickCount(): the tick source of the real light threads.
const TickSource& SystemTicks();

class LightStepper {
  public:
    explicit LightStepper(const TickSource& ticks) : ticks_(ticks), lastPass_(ticks.Now()) {}
    virtual ~LightStepper() = default;
    // One pass of the light thread at the tick source's time; takes the state's lightLock.
    void Pass() { PassAt(ticks_.Now()); }
    // The passes a thread woken at every tick would have made since the previous pass, one per
    // tick, at most a second of them; none within the same tick. For a light thread that is
    // woken only when somebody asks for a frame: the frame is what the ticks would have shown.
    void CatchUp();
    // Step routines run so far (the program player's passes included).
    uint64_t StepsRun() const { return stepsRun_; }

    static constexpr int kMaxCatchUpTicks = 64;

  protected:
    // One pass at tick time `now` (milliseconds).
    virtual void RunPass(uint32_t now) = 0;

    const TickSource& ticks_;
    uint64_t stepsRun_ = 0;

  private:
    void PassAt(uint32_t now) {
        RunPass(now);
        lastPass_ = now;
    }
    uint32_t lastPass_;
};

// Counts changes of the tick count, as the keyboard's and the mouse's threads do; a change of
// exactly 1 ms is not a tick.
class TickCounter {
  public:
    explicit TickCounter(uint32_t start) : last_(start) {}
    void Observe(uint32_t now) {
        if (now != last_ && now - last_ != 1) {
            last_ = now;
            ++count_;
        }
    }
    uint32_t count() const { return count_; }
    void Reset() { count_ = 0; }

  private:
    uint32_t last_;
    uint32_t count_ = 0;
};

// Keyboard: modes 1-30 by deviceLight.mode. StepTicks counts the ticks between two steps, so a
// mode steps on the tick after them (mode 30: every tick at speeds 1-4, every second at speed 0);
// music (29) steps every second tick; modes 0, 28 and above 30 play the custom program on every
// pass.
class KeyboardLightStepper : public LightStepper {
  public:
    KeyboardLightStepper(LightState& state, const TickSource& ticks);

  protected:
    void RunPass(uint32_t now) override;

  private:
    LightState& s_;
    TickCounter counter_;
};

// Mouse: modes 0-10 by deviceLight.mode (the mouse record's byte 1), a step once
// MouseStepTicks ticks have been counted; mode 9 and modes above 10 play the custom program on
// every pass. The mouse has no per-light engine. Starts the marquee pattern (ResetMarquee); the
// mouse model resets it again whenever its mode changes.
class MouseLightStepper : public LightStepper {
  public:
    MouseLightStepper(LightState& state, const TickSource& ticks);

  protected:
    void RunPass(uint32_t now) override;

  private:
    LightState& s_;
    TickCounter counter_;
};

// Mouse pad: counts passes rather than ticks; a step once BlinkPeriods[speed] passes have been
// counted; mode 5 and unknown modes play the custom program on every pass. Starts the marquee
// pattern (ResetMarquee).
class PadLightStepper : public LightStepper {
  public:
    PadLightStepper(LightState& state, const TickSource& ticks);

  protected:
    void RunPass(uint32_t now) override;

  private:
    LightState& s_;
    uint32_t passes_ = 0;
};

}  // namespace tavro
