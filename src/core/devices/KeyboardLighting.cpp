// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard's light thread, live light frames and per-key colours.

#include <atomic>

#include "core/devices/KeyboardModel.h"
#include "core/lighting/MusicEffects.h"

namespace tavro {

namespace {
constexpr int kLightTableStride = 512;
constexpr auto kFrameBackoff = std::chrono::milliseconds(200);  // after a frame that failed
constexpr int kCustomKeyLights = 126;  // lights the custom colour buttons fill

std::atomic<int> lastSwatchNumber{0};

bool IsBlack(const LightColor& c) {
    return c.r == 0 && c.g == 0 && c.b == 0;
}
}  // namespace

void KeyboardModel::StartLightThread() {
    lightThread_.Start(KeepAlive());
}

void KeyboardModel::StopLightThread() {
    lightThread_.Stop();
}

void KeyboardModel::FeedAudioLevels(const int32_t* levels, size_t count) {
    tavro::FeedAudioLevels(light_, levels, count);
}

LightFrame KeyboardModel::CurrentLightFrame() const {
    return BuildLightFrame(LightColors(), Maps());
}

bool KeyboardModel::StreamsLights() const {
    if (!light_.lightControlEnabled.load()) return false;
    const int mode = light_.GetLightInfo().SelectItem;
    return mode == kPcDrivenModeMusic || mode == kPcDrivenModeScreen;
}

bool KeyboardModel::PlaysMusic() const {
    return light_.lightControlEnabled.load() &&
           light_.GetLightInfo().SelectItem == kPcDrivenModeMusic;
}

void KeyboardModel::PaintLights() {
    if (!StreamsLights()) return;
    // A failed frame is followed by a pause of the stream, not by a pause of the caller.
    const auto now = std::chrono::steady_clock::now();
    if (now < frameBackoffUntil_) return;
    const LightFrame frame = CurrentLightFrame();
    if (CMD_LIGHT_FRAME(commandChannel, frame.data(), frame.size()) != RESULT_OK)
        frameBackoffUntil_ = now + kFrameBackoff;
}

int KeyboardModel::LastSwatchNumber() {
    return lastSwatchNumber.load();
}

void KeyboardModel::SetLastSwatchNumber(int number) {
    lastSwatchNumber = number;
}

void KeyboardModel::SetSwatchFinder(SwatchFinder finder) {
    auto state = LockState();
    findSwatch_ = std::move(finder);
}

int KeyboardModel::FindSwatch(const LightColor& c) const {
    auto state = LockState();
    return findSwatch_ ? findSwatch_(c.r, c.g, c.b) : 0;
}

void KeyboardModel::SelectCustomGroup(int group) {
    auto state = LockState();
    profile_->SetCustomGroup(group);
    {
        std::lock_guard lock(recordMutex_);
        deviceCustomGroup_ = uint8_t(group);
    }
    SaveProfile();
}

void KeyboardModel::LoadCustomGroupColors() {
    {
        auto state = LockState();
        light_.SetColors(
            ToLightColors(profile_->GetCustomColors(profile_->GetCustomGroup(), GetLightCount())));
    }
    FillSwatchTable();
}

void KeyboardModel::FillCustomColors(bool on, int selectedGroup) {
    const LightRecord info = light_.GetLightInfo();
    std::vector<LightColor> colors = LightColors();
    for (size_t i = 0; i < colors.size() && i < size_t(kCustomKeyLights); ++i) {
        colors[i].r = on ? info.Red : 0;
        colors[i].g = on ? info.Green : 0;
        colors[i].b = on ? info.Blue : 0;
    }
    light_.SetColors(colors);
    if (!on)
        SetLastSwatchNumber(0);
    else if (LastSwatchNumber() == 0)
        SetLastSwatchNumber(FindSwatch({info.Red, info.Green, info.Blue, 0}) + 1);
    FillSwatchTable();
    if (selectedGroup != -1) {
        auto state = LockState();
        profile_->SetCustomColors(ToCustomColors(colors), selectedGroup);
        SaveProfile();
    }
}

int KeyboardModel::FillSwatchTable() {
    const LightRecord info = light_.GetLightInfo();
    if (info.SelectItem != kPerKeyColourMode) return 0;
    const uint8_t swatch = uint8_t(LastSwatchNumber() & 0x0F);
    SwatchTable table;
    table.fill(uint8_t(swatch | swatch << 4));
    return CMD_WRITE_LIGHT_TABLE(commandChannel, table.data(), table.size(), info.CustomGroup,
                                 kLightTableStride) == RESULT_OK
               ? 1
               : 0;
}

int KeyboardModel::ClickCustomKey(int light, int selectedGroup) {
    const LightRecord info = light_.GetLightInfo();
    if (info.SelectItem != kPerKeyColourMode || light < 0 || light >= GetLightCount()) return 0;
    std::vector<LightColor> colors = LightColors();
    LightColor& clicked = colors[size_t(light)];
    clicked.r = info.Red;
    clicked.g = info.Green;
    clicked.b = info.Blue;
    light_.SetColors(colors);
    SetLastSwatchNumber(FindSwatch(clicked) + 1);
    if (selectedGroup == -1) return 1;
    {
        auto state = LockState();
        profile_->SetCustomColors(ToCustomColors(colors), selectedGroup);
        SaveProfile();
    }

    const KeyMaps maps = Maps();
    SwatchTable table{};
    for (size_t i = 0; i < colors.size() && i < size_t(kKeyboardKeyCount); ++i) {
        const uint8_t p = maps.led[i];
        if (p == kNoSlot) continue;
        uint8_t nibble = IsBlack(colors[i]) ? 0 : uint8_t(FindSwatch(colors[i]) + 1);
        if (int(i) == light) nibble |= uint8_t(LastSwatchNumber());
        SetSwatchNibble(table, p, nibble);
    }
    return CMD_WRITE_LIGHT_TABLE(commandChannel, table.data(), table.size(), info.CustomGroup,
                                 kLightTableStride) == RESULT_OK
               ? 1
               : 0;
}

int KeyboardModel::DownloadCustomColors() {
    const LightRecord info = light_.GetLightInfo();
    {
        auto state = LockState();
        light_.SetColors(
            ToLightColors(profile_->GetCustomColors(info.CustomGroup, GetLightCount())));
    }
    const LightFrame frame = CurrentLightFrame();
    return CMD_WRITE_LIGHT_TABLE(commandChannel, frame.data(), frame.size(), info.CustomGroup,
                                 kLightTableStride) == RESULT_OK
               ? 1
               : 0;
}

}  // namespace tavro
