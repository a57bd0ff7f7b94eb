// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "core/lighting/LightState.h"
#include "core/lighting/LightStepper.h"

namespace tavro::test {

// A tick source the test moves by hand; 16 ms is one tick of the system clock.
class FakeTicks final : public TickSource {
  public:
    uint32_t Now() const override { return now; }
    void Tick(uint32_t ms = 16) { now += ms; }
    uint32_t now = 1000;
};

inline LightRecord Settings(uint8_t mode, uint8_t light, uint8_t speed, uint8_t fx, uint8_t multi,
                            Rgb color = {10, 20, 30}) {
    LightRecord r;
    r.SelectItem = mode;
    r.Light = light;
    r.Speed = speed;
    r.Fx = fx;
    r.MultiColor = multi;
    r.Red = color.r;
    r.Green = color.g;
    r.Blue = color.b;
    return r;
}

inline LightColor Lit(Rgb c, uint8_t alpha) {
    return {c.r, c.g, c.b, alpha};
}

}  // namespace tavro::test
