// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard's event codes and its status.

#include "core/devices/KeyboardModel.h"
#include "core/lighting/KeyboardEffects.h"
#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {
constexpr uint16_t kEventSync = 1025;         // read the keyboard again
constexpr uint16_t kEventProfileSync = 1026;  // ... after a profile change on the keyboard
constexpr uint16_t kEventKeepAlive = 1028;
constexpr uint16_t kEventKeyDown = 1280;  // + key-table slot
constexpr uint16_t kEventKeyUp = 1536;    // + key-table slot
constexpr uint16_t kEventKeyEnd = 1792;
}  // namespace

void KeyboardModel::HandleEventCode(uint16_t code, int) {
    if (code == kEventSync || code == kEventProfileSync) {
        if (code == kEventProfileSync) pendingEvent_ = kEventProfileSync;
        DebugLog("接收到自动添加设备的同步信息要求");
        NotifySyncRequested();
    } else if (code == kEventKeepAlive) {
        ++keepAliveEvents_;
    } else if (code >= kEventKeyDown && code < kEventKeyUp) {
        OnKeyEvent(code - kEventKeyDown, 1);
    } else if (code >= kEventKeyUp && code < kEventKeyEnd) {
        OnKeyEvent(code - kEventKeyUp, 2);
    } else if (code > kEventProfileSync) {
        OnDeviceEvent(code);
    }
}

void KeyboardModel::OnDeviceEvent(uint16_t code) {
    int profile = 0, value = 0;
    if (!commandChannel.open.load() || !ParseProfileEvent(code, profile, value)) return;
    {
        std::lock_guard lock(recordMutex_);
        activeProfile_ = uint8_t(profile);
        if (value >= 0) deviceRecord_[17] = uint8_t(value);
    }
    // The page refreshes on its own thread (the listener calls RefreshPage there).
    NotifyActiveProfile(profile);
}

void KeyboardModel::OnKeyEvent(int keyCode, int action) {
    tavro::OnKeyEvent(light_, keyCode, action);
}

void KeyboardModel::PollStatus() {
    ReadStatusBlock();
}

}  // namespace tavro
