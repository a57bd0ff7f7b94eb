// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "core/devices/DeviceModel.h"
#include "core/devices/MouseData.h"
#include "core/lighting/LightStepper.h"
#include "core/lighting/LightThread.h"

namespace tavro {

// The lit mouse pad (device kind 3): light positions but no keys, macros or system settings.
// Its light settings come from the profile and go to the pad as a 21-byte record; its light
// thread animates the lights; its cable event interface asks for resynchronisation.
class MousePadModel : public DeviceModel {
  public:
    // `ticks` drives the light effects (a test moves it by hand); it must outlive the model.
    explicit MousePadModel(std::shared_ptr<HidBackend> backend = nullptr,
                           const TickSource& ticks = SystemTicks());
    ~MousePadModel() override;
    // The light thread as well.
    void Shutdown() override;

    // ---- Connection ----
    // ReadDevice, RefreshPage, then the light thread.
    void OnConnected() override;
    // The information block, the pad's record (ReadDeviceState) and the profile, whose light
    // settings then replace the record's. 1 when the pad was read.
    int ReadDevice() override;
    // CMD_BEGIN, the information block, CMD_END. 1 when read.
    int ReadPadInfo();
    // The active profile's record as the pad holds it: what the pad runs. The profile and the
    // light settings are not changed. 1 when read, 0 when the pad cannot be read (nothing
    // changes then).
    int ReadDeviceState();
    void OnSyncRequest() override;                                   // ReadDeviceState, RefreshPage
    int KeepAliveEvents() const { return keepAliveEvents_.load(); }  // code 1028

    // ---- Profile ----
    int LoadProfile() override;
    // The profile's light settings into the light state and the record (mode, brightness,
    // speed, multicolour, colour; the direction stays); the effect is not restarted.
    int ApplyProfile() override;
    // As every device, with the macro names of "kesto_macro.config".
    void LoadNameLists() override;

    // ---- Download ----
    // The 21-byte record at profileIndex x 64: the mode as its code and the speed flipped in
    // the copy sent; the record kept here stays as the light thread needs it. The other
    // arguments are not used. 1 when the pad took it.
    int DownloadSettings(int profileIndex, int byte0, int a, int b, int c) override;

    // ---- What the pad reported ----
    int ActiveProfile() const override;
    // The record as kept: byte 0 the active profile, 1-8 the light (mode index, speed 0-4),
    // 9-20 as read from the pad.
    PadRecord Record() const;

    // ---- Lighting ----
    void StartLightThread();
    void StopLightThread();
    bool LightThreadRunning() const { return lightThread_.Running(); }
    // One pass of the light thread on the calling thread (tools, tests).
    void RunLightPass() { lightStepper_.Pass(); }

  protected:
    void HandleEventCode(uint16_t code, int kind) override;

  private:
    void SetRecord(const PadRecord& record);

    CBasicProfiledata* profile_;  // owned by the base
    const TickSource& ticks_;
    std::atomic<int> keepAliveEvents_{0};

    mutable std::mutex recordMutex_;
    PadRecord record_{};

    PadLightStepper lightStepper_;
    LightThread lightThread_;
};

}  // namespace tavro
