// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard's light thread, live light frames and per-key colours.

#include <atomic>

#include "core/devices/KeyboardModel.h"
#include "core/lighting/MusicEffects.h"

namespace tavro {

namespace {
// Passed as the stride argument of each light-table write below.
constexpr int kLightTableStride = 512;
constexpr auto kFrameBackoff = std::chrono::milliseconds(200);  // after a frame that failed
constexpr int kCustomKeyLights = 126;  // lights the custom colour buttons fill

// Namespace-scope and atomic, so it is shared by every KeyboardModel in the process and can be
// read and set from any thread.
std::atomic<int> lastSwatchNumber{0};

// Alpha is ignored: a black colour is dark whatever its alpha.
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
    // Built from the light state's current colours and the key maps, scaled by alpha as in
    // BuildLightFrame.
    return BuildLightFrame(LightColors(), Maps());
}

bool KeyboardModel::StreamsLights() const {
    // Streaming needs both light control enabled and one of the two PC-driven modes.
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
    // During the 200 ms after a failed send, calls return without sending. A successful send
    // leaves the deadline alone, since it already lies in the past.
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

// The finder is copied under the state lock and called after the lock is released, so a finder
// runs without holding it. Without a finder, the built-in thirteen colours are searched.
int KeyboardModel::FindSwatch(const LightColor& c) const {
    SwatchFinder finder;
    {
        auto state = LockState();
        finder = findSwatch_;
    }
    return finder ? finder(c.r, c.g, c.b) : FindSwatchOf(kSwatchColours, c.r, c.g, c.b);
}

int KeyboardModel::SendSwatchTable(std::span<const LightColor> colors, int group) {
    // Each key light shows its colour's swatch number, 0 when dark.
    const KeyMaps maps = Maps();
    SwatchTable table{};
    for (size_t i = 0; i < colors.size() && i < size_t(kKeyboardKeyCount); ++i) {
        const uint8_t p = maps.led[i];
        if (p == kNoSlot) continue;
        // Nibble 0 means dark and n + 1 means swatch n. Example: a colour equal to
        // kSwatchColours[2] writes 3. A light position past the table's 128 is ignored by
        // SetSwatchNibble.
        SetSwatchNibble(table, p, IsBlack(colors[i]) ? 0 : uint8_t(FindSwatch(colors[i]) + 1));
    }
    return CMD_WRITE_LIGHT_TABLE(commandChannel, table.data(), table.size(), uint32_t(group),
                                 kLightTableStride) == RESULT_OK
               ? 1
               : 0;
}

// The state lock is taken before recordMutex_, so the profile's group and the group kept for the
// device change together before the profile is saved.
void KeyboardModel::SelectCustomGroup(int group) {
    auto state = LockState();
    profile_->SetCustomGroup(group);
    {
        std::lock_guard lock(recordMutex_);
        deviceCustomGroup_ = uint8_t(group);
    }
    SaveProfile();
}

int KeyboardModel::LoadCustomGroupColors() {
    {
        auto state = LockState();
        light_.SetColors(
            ToLightColors(profile_->GetCustomColors(profile_->GetCustomGroup(), GetLightCount())));
    }
    // FillSwatchTable sends only in per-key colour mode with the device open, so the result is 0
    // otherwise even though the colours were loaded.
    return FillSwatchTable();
}

int KeyboardModel::ChooseCustomGroup(int group) {
    // Groups outside 0-7 change nothing.
    if (group < 0 || group >= kCustomGroups) return 0;
    {
        auto state = LockState();
        SelectCustomGroup(group);
        LightRecord info = light_.GetLightInfo();
        info.CustomGroup = uint8_t(group);
        SetLightInfo(info);
        SaveProfile();
    }
    // With the device closed the result is 0, even though the profile and the light state already
    // hold the new group.
    const int sent = IsOpen() ? DownloadCurrentSettings() : 0;
    LoadCustomGroupColors();
    return sent;
}

void KeyboardModel::FillCustomColors(bool on, int selectedGroup) {
    const LightRecord info = light_.GetLightInfo();
    std::vector<LightColor> colors = LightColors();
    // Only the first 126 lights are filled. Each light keeps its alpha.
    for (size_t i = 0; i < colors.size() && i < size_t(kCustomKeyLights); ++i) {
        colors[i].r = on ? info.Red : 0;
        colors[i].g = on ? info.Green : 0;
        colors[i].b = on ? info.Blue : 0;
    }
    light_.SetColors(colors);
    // The last swatch number is cleared when the fill is switched off; when switched on, it is set
    // only if none is recorded yet.
    if (!on)
        SetLastSwatchNumber(0);
    else if (LastSwatchNumber() == 0)
        SetLastSwatchNumber(FindSwatch({info.Red, info.Green, info.Blue, 0}) + 1);
    // A group of -1 paints the light state without saving to the profile.
    if (selectedGroup != -1) {
        auto state = LockState();
        profile_->SetCustomColors(ToCustomColors(colors), selectedGroup);
        SaveProfile();
    }
    FillSwatchTable();
}

int KeyboardModel::FillSwatchTable() {
    const LightRecord info = light_.GetLightInfo();
    if (info.SelectItem != kPerKeyColourMode || !IsOpen()) return 0;
    return SendSwatchTable(LightColors(), info.CustomGroup);
}

int KeyboardModel::ClickCustomKeys(const std::vector<int>& lights, int selectedGroup) {
    const LightRecord info = light_.GetLightInfo();
    if (info.SelectItem != kPerKeyColourMode) return 0;
    std::vector<LightColor> colors = LightColors();
    const LightColor colour{info.Red, info.Green, info.Blue, 0};
    bool painted = false;
    for (int light : lights) {
        // Lights outside the colour list are skipped. The result is 0 if none was painted, and
        // then nothing changes.
        if (light < 0 || size_t(light) >= colors.size()) continue;
        LightColor& c = colors[size_t(light)];
        c = {colour.r, colour.g, colour.b, c.a};  // its brightness stays
        painted = true;
    }
    if (!painted) return 0;
    light_.SetColors(colors);
    SetLastSwatchNumber(FindSwatch(colour) + 1);
    // With no group selected the colours are only shown, not saved or sent.
    if (selectedGroup == -1) return 1;
    {
        auto state = LockState();
        profile_->SetCustomColors(ToCustomColors(colors), selectedGroup);
        SaveProfile();
    }
    // A closed device still counts as success here, unlike PaintCustomKeys which returns 0.
    return IsOpen() ? SendSwatchTable(colors, info.CustomGroup) : 1;
}

int KeyboardModel::PaintCustomKeys(const std::vector<int>& lights, LightColor colour, int group) {
    // -1 marks an invalid group, which differs from 0 for a closed device or a failed send.
    if (group < 0 || group >= kCustomGroups) return -1;
    std::vector<LightColor> colors;
    {
        auto state = LockState();
        colors = ToLightColors(profile_->GetCustomColors(group, GetLightCount()));
        for (int light : lights) {
            if (light < 0 || size_t(light) >= colors.size()) continue;
            // A key given a colour is shown at full strength, whatever its group held.
            colors[size_t(light)] = {colour.r, colour.g, colour.b, 255};
        }
        profile_->SetCustomColors(ToCustomColors(colors), group);
        SaveProfile();
    }
    const LightRecord info = light_.GetLightInfo();
    // The shown colours change only when the painted group is the one displayed in per-key colour
    // mode. Other groups are updated in the profile alone.
    if (info.SelectItem == kPerKeyColourMode && info.CustomGroup == group) light_.SetColors(colors);
    return IsOpen() ? SendSwatchTable(colors, group) : 0;
}

int KeyboardModel::DownloadCustomColors() {
    const LightRecord info = light_.GetLightInfo();
    {
        auto state = LockState();
        light_.SetColors(
            ToLightColors(profile_->GetCustomColors(info.CustomGroup, GetLightCount())));
    }
    // The full 342-byte colour frame is written through the light-table command, not the 64-byte
    // swatch table.
    const LightFrame frame = CurrentLightFrame();
    return CMD_WRITE_LIGHT_TABLE(commandChannel, frame.data(), frame.size(), info.CustomGroup,
                                 kLightTableStride) == RESULT_OK
               ? 1
               : 0;
}

}  // namespace tavro
