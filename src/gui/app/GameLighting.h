// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "core/lighting/LightRecord.h"

namespace tavro {

class CTalvenUSBDevice;
class DeviceModel;

// The lighting games ask for ("Game_Start", "Game_End", "Game_Kill", "Game_Death"): for a while
// the selected device runs the mode the game names; then it gets back the lighting it had
// before the first of these events.
class GameLighting {
  public:
    // A game event for the selected device's page (nothing when null or the action is not
    // 0-2). Action 0 takes mode, brightness, speed and direction from the four bytes of `mode`,
    // actions 1 and 2 only the mode. The change is not saved in the profile.
    void OnGameEvent(CTalvenUSBDevice* page, int64_t action, int64_t mode);
    // The game lighting is over: the device and its page's editor get back the lighting from
    // before, saved.
    void End(CTalvenUSBDevice* pageOfDevice);
    // The device whose lighting a game replaced (null when none).
    DeviceModel* Device() const { return device_; }

  private:
    DeviceModel* device_ = nullptr;
    LightRecord before_;
};

}  // namespace tavro
