// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse's settings page operations (polling rate, DPI stages, pointer words) and its
// event codes.

#include <algorithm>

#include "core/devices/MouseModel.h"
#include "core/lighting/MouseEffects.h"
#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {
// Codes 1025 and 1026 both ask for a resync. 1027 makes the lights flare. HandleEventCode sends
// higher codes to OnDeviceEvent as profile events.
constexpr uint16_t kEventSync = 1025;         // read the mouse again
constexpr uint16_t kEventProfileSync = 1026;  // ... after a profile change on the mouse
constexpr uint16_t kEventSpots = 1027;        // the lights flare up

// Only 0 to kDpiStages-1 passes here. Most callers also check the index against dpiStages_, which
// can be shorter than kDpiStages.
bool ValidStage(int stage) {
    return stage >= 0 && stage < kDpiStages;
}
}  // namespace

// ---- Settings page ------------------------------------------------------------------------

int MouseModel::PollingRate() const {
    auto state = LockState();
    // The polling rate is the upper 16 bits of the third pointer word. A stored value at or above
    // kPollingRates reads as 0. For example, word 0x00030000 gives 3 when kPollingRates is above
    // 3.
    const int rate = int(mouseWords_[2] >> 16);
    return rate < kPollingRates ? rate : 0;
}

int MouseModel::SelectPollingRate(int rate) {
    // A rate out of range falls back to 0 instead of being refused.
    if (rate < 0 || rate >= kPollingRates) rate = 0;
    {
        auto state = LockState();
        // Only the upper half of word 2 is replaced and the low 16 bits are kept. For example,
        // 0x0002ABCD with rate 1 becomes 0x0001ABCD.
        SetMouseWords(mouseWords_[0], mouseWords_[1],
                      (mouseWords_[2] & 0xFFFF) | uint32_t(rate) << 16);
        SaveProfile();
    }
    // The state lock is released before the download, so the pad is written without it. The result
    // is DownloadCurrentSettings's.
    return DownloadCurrentSettings();
}

MouseSystemWords MouseModel::GetMouseWords() const {
    auto state = LockState();
    return mouseWords_;
}

void MouseModel::SetMouseWords(uint32_t word0, uint32_t word1, uint32_t word2) {
    auto state = LockState();
    mouseWords_ = {word0, word1, word2};
    // The words live both in mouseWords_ and in the profile; setting both here keeps the two
    // equal.
    profile_->SetMouseSystemStages(word0, word1, word2);
}

int MouseModel::GetPointerSetting(PointerSetting setting) const {
    return PointerValue(GetMouseWords(), setting);
}

int MouseModel::SetPointerSetting(PointerSetting setting, int value) {
    const PointerRange range = RangeOf(setting);
    // A value outside the setting's range returns 0 and changes nothing. A value in range rewrites
    // and saves the words but downloads nothing.
    if (value < range.min || value > range.max) return 0;
    auto state = LockState();
    const MouseSystemWords words = WithPointerValue(mouseWords_, setting, value);
    SetMouseWords(words[0], words[1], words[2]);
    SaveProfile();
    return 1;
}

std::vector<DpiStage> MouseModel::GetStageList() const {
    auto state = LockState();
    return dpiStages_;
}

void MouseModel::SetStageList(std::vector<DpiStage> list) {
    auto state = LockState();
    dpiStages_ = std::move(list);
    // As with the pointer words, the profile gets the same list so the two never differ.
    profile_->SetDpiStages(dpiStages_);
}

int MouseModel::StoreStages(std::vector<DpiStage> list) {
    {
        auto state = LockState();
        SetStageList(std::move(list));
        SaveProfile();
    }
    return DownloadCurrentSettings();
}

int MouseModel::ActiveDpiStage() const {
    auto state = LockState();
    return profile_->GetActiveStage();
}

int MouseModel::SelectDpiStage(int stage) {
    // The page offers only the enabled stages: the mouse must not switch to one that is off.
    {
        auto state = LockState();
        // The stage must be in range, present in the list and enabled. Otherwise 0 is returned and
        // the profile is untouched.
        if (!ValidStage(stage) || size_t(stage) >= dpiStages_.size() ||
            !dpiStages_[size_t(stage)].Active)
            return 0;
        profile_->SetActiveStage(stage);
        SaveProfile();
    }
    return DownloadCurrentSettings();
}

int MouseModel::SetDpiStagePosition(int stage, int position) {
    if (!ValidStage(stage)) return 0;
    const int highest = GetDpiScale().SliderMax();
    // The position is clamped to 0 to SliderMax. When the scale reports no positive maximum,
    // 0xFFFF is the bound, the largest value DpiX can hold. For example, SliderMax 100 turns 150
    // into 100.
    position = std::clamp(position, 0, highest > 0 ? highest : 0xFFFF);
    std::vector<DpiStage> list = GetStageList();
    // Setting a stage past the end grows the list with default stages. Setting stage 3 on a
    // two-stage list adds stages 2 and 3.
    if (list.size() <= size_t(stage)) list.resize(size_t(stage) + 1);
    list[size_t(stage)].DpiX = uint16_t(position);
    return StoreStages(std::move(list));
}

int MouseModel::SetDpiStageColour(int stage, uint8_t red, uint8_t green, uint8_t blue) {
    if (!ValidStage(stage)) return 0;
    std::vector<DpiStage> list = GetStageList();
    if (list.size() <= size_t(stage)) list.resize(size_t(stage) + 1);
    DpiStage& s = list[size_t(stage)];
    s.Red = red;
    s.Green = green;
    s.Blue = blue;
    return StoreStages(std::move(list));
}

int MouseModel::SetDpiStageValue(int stage, int dpi) {
    // The DPI is turned into a slider position first, so it goes through the same clamp and store
    // as a position.
    return SetDpiStagePosition(stage, GetDpiScale().PositionOf(dpi));
}

bool MouseModel::CanDisableDpiStage(int stage) const {
    auto state = LockState();
    // A stage can be disabled only if it exists, is enabled and is not the active stage.
    if (!ValidStage(stage) || size_t(stage) >= dpiStages_.size() ||
        !dpiStages_[size_t(stage)].Active || stage == ActiveDpiStage())
        return false;
    // At least one other stage must stay enabled. For example, with stages 0 and 2 enabled and 0
    // active, stage 2 may be disabled (count 2 > 1) but stage 0 may not.
    const long enabled = std::count_if(dpiStages_.begin(), dpiStages_.end(),
                                       [](const DpiStage& s) { return s.Active != 0; });
    return enabled > 1;
}

int MouseModel::EnableDpiStage(int stage, bool on) {
    std::vector<DpiStage> list;
    {
        auto state = LockState();
        if (!ValidStage(stage) || size_t(stage) >= dpiStages_.size()) return 0;
        // Enabling needs no check. Disabling is refused when it would turn off the active stage or
        // the last enabled stage.
        if (!on && !CanDisableDpiStage(stage)) return 0;
        list = dpiStages_;
    }
    // The change is made on a copy outside the lock and then stored and downloaded like any other
    // stage edit.
    list[size_t(stage)].Active = on ? 1 : 0;
    return StoreStages(std::move(list));
}

int MouseModel::DpiOfStage(int stage) const {
    auto state = LockState();
    // A stage not in the list reads as 0 DPI.
    if (stage < 0 || size_t(stage) >= dpiStages_.size()) return 0;
    return GetDpiScale().DpiOf(dpiStages_[size_t(stage)].DpiX);
}

// ---- Events -------------------------------------------------------------------------------

void MouseModel::HandleEventCode(uint16_t code, int kind) {
    // Sync codes come first. For receiver kinds, every code above 1026 (1027 included) is a
    // profile event, so the flare is handled only on other kinds. There, codes above 1027 are
    // profile events; the rest are ignored.
    if (code == kEventSync || code == kEventProfileSync) {
        DebugLog("接收到自动添加设备的同步信息要求");
        NotifySyncRequested();
    } else if (IsReceiverKind(uint16_t(kind))) {
        if (code > kEventProfileSync) OnDeviceEvent(code);
    } else if (code == kEventSpots) {
        TriggerAllSpots();
    } else if (code > kEventSpots) {
        OnDeviceEvent(code);
    }
}

void MouseModel::OnDeviceEvent(uint16_t code) {
    int profile = 0, stage = 0;
    // Events are dropped while the command channel is closed or when the code does not parse as a
    // profile event.
    if (!commandChannel.open.load() || !ParseProfileEvent(code, profile, stage)) return;
    {
        std::lock_guard lock(recordMutex_);
        activeProfile_ = uint8_t(profile);
        // A negative stage means the event carried none, so byte 12 keeps its value.
        if (stage >= 0) deviceRecord_[12] = uint8_t(stage);  // the active DPI stage
    }
    // The page refreshes on its own thread (the listener calls RefreshPage there).
    NotifyActiveProfile(profile);
}

void MouseModel::TriggerAllSpots() {
    // The qualified name calls the free function in the namespace with this model's light state,
    // not this member again.
    tavro::TriggerAllSpots(light_);
}

}  // namespace tavro
