// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/GameLighting.h"

#include "core/devices/DeviceModel.h"
#include "core/platform/Diagnostics.h"
#include "gui/devices/DevicePage.h"
#include "gui/lighting/LightControl.h"
#include "gui/lighting/LightController.h"

namespace tavro {

void GameLighting::OnGameEvent(CTalvenUSBDevice* page, int64_t action, int64_t mode) {
    DebugLogf("game event %lld 0x%llx", static_cast<long long>(action),
              static_cast<unsigned long long>(mode));
    // Pages without a model and actions outside 0-2 change nothing, not even the kept lighting.
    if (!page || !page->Model() || action < 0 || action > 2) return;
    DeviceModel& device = *page->Model();
    // The lighting from before the game comes back when the game lighting ends; a game event
    // during the game lighting keeps that first one.
    if (device_ != &device) {
        // A game on another device first gives the earlier device its own lighting back.
        End(nullptr);
        device_ = &device;
        before_ = device.GetLightInfo();
    }
    const auto m = uint32_t(mode);
    // Example: mode 0x04030201 with action 0 gives item 1, brightness 2, speed 3, fx 4; actions 1
    // and 2 take only the low byte.
    auto edit = [action, m](LightRecord& r) {
        r.SelectItem = uint8_t(m);
        if (action == 0) {
            r.Light = uint8_t(m >> 8);
            r.Speed = uint8_t(m >> 16);
            r.Fx = uint8_t(m >> 24);
        }
    };
    LightRecord shown = device.GetLightInfo();
    edit(shown);
    if (CLightControlUI* editor = page->LightItem()) editor->ApplyLightRecord(shown);
    // The editor is set directly; the device itself changes through PostLightEdit with the same
    // edit.
    PostLightEdit(device, edit, true, false);
}

void GameLighting::End(CTalvenUSBDevice* pageOfDevice) {
    if (!device_) return;
    DeviceModel& device = *device_;
    const LightRecord before = before_;
    // Cleared before posting, so a later game event records the device's lighting anew.
    device_ = nullptr;
    PostLightEdit(
        device, [before](LightRecord& r) { r = before; }, true, true);
    // The editor is updated only when the given page still shows the restored device.
    if (pageOfDevice && pageOfDevice->Model() == &device)
        if (CLightControlUI* editor = pageOfDevice->LightItem()) editor->ApplyLightRecord(before);
}

}  // namespace tavro
