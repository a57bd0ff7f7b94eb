// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/LightState.h"

#include <algorithm>
#include <cstring>

#include "core/lighting/LightEffects.h"

namespace tavro {

// Every key position starts with slot 255 (no slot) until SetKeySlotMap supplies a map, and the
// constructor sizes the colours and the list through SetLightCount.
LightState::LightState(int lightCount) {
    std::memset(keySlotMap, 255, sizeof keySlotMap);
    SetLightCount(lightCount);
}

void LightState::SetLightCount(int count) {
    // A negative count becomes 0 and one above kMaxLights becomes kMaxLights, so the fixed
    // per-light arrays (perLight, lightLevels and the others) are never indexed past their end.
    count = std::clamp(count, 0, kMaxLights);
    // scoped_lock takes both locks together with deadlock avoidance, so the colours and the light
    // list are resized as one step and always have the same length.
    std::scoped_lock lock(lightLock, effectLock);
    lightColors.assign(count, LightColor{});
    lightList.assign(count, LightRecord{});
}

void LightState::SetLightInfo(const LightRecord& record) {
    {
        std::lock_guard lock(lightLock);
        lightInfo = record;
    }
    // The event is set only after the new record is in place and the lock is released, so a light
    // thread that wakes on it reads the new settings.
    demandChanged.Set();
}

LightRecord LightState::GetLightInfo() const {
    std::lock_guard lock(lightLock);
    return lightInfo;
}

void LightState::SetAudioLightInfo(const AudioLightRecord& record) {
    std::lock_guard lock(lightLock);
    audioLightInfo = record;
}

AudioLightRecord LightState::GetAudioLightInfo() const {
    std::lock_guard lock(lightLock);
    return audioLightInfo;
}

void LightState::SetDeviceLight(const DeviceLight& light) {
    {
        std::lock_guard lock(lightLock);
        deviceLight = light;
    }
    // As in SetLightInfo: a light thread sleeping for want of a user re-checks demand once the new
    // mode is stored.
    demandChanged.Set();
}

DeviceLight LightState::GetDeviceLight() const {
    std::lock_guard lock(lightLock);
    return deviceLight;
}

void LightState::SetLightColor(int index, uint32_t packed) {
    std::lock_guard lock(lightLock);
    if (index >= 0 && index < LightCount()) lightColors[index] = UnpackColor(packed);
}

uint32_t LightState::GetLightColor(int index) const {
    std::lock_guard lock(lightLock);
    if (index < 0 || index >= LightCount()) return 0;
    return PackColor(lightColors[index]);
}

void LightState::FillColor(uint32_t packed) {
    std::lock_guard lock(lightLock);
    std::fill(lightColors.begin(), lightColors.end(), UnpackColor(packed));
}

size_t LightState::CopyColors(std::span<LightColor> out) const {
    std::lock_guard lock(lightLock);
    // Copies the shorter of the two lengths: a 10-entry span against 104 lights copies 10 and
    // returns 10.
    const size_t n = std::min(out.size(), lightColors.size());
    std::copy_n(lightColors.begin(), n, out.begin());
    return n;
}

void LightState::SetColors(std::span<const LightColor> colors) {
    std::lock_guard lock(lightLock);
    const size_t n = std::min(colors.size(), lightColors.size());
    std::copy_n(colors.begin(), n, lightColors.begin());
}

void LightState::SetLightList(std::vector<LightRecord> list, uint32_t now) {
    // Only effectLock is needed here: lightList and the per-light counters belong to it, and
    // ResetPerLightCounters expects it to be held.
    std::lock_guard lock(effectLock);
    // The list always has one entry per light, so the engine never indexes past the colours.
    list.resize(lightColors.size());
    lightList = std::move(list);
    ResetPerLightCounters(*this, now);
}

std::vector<LightRecord> LightState::GetLightList() const {
    std::lock_guard lock(effectLock);
    return lightList;
}

void LightState::SetLightProgram(std::vector<LightEffectStep> program) {
    std::lock_guard lock(programLock);
    lightProgram = std::move(program);
    // programStep and the player counters restart, so the player sees lastStep -1 and begins the
    // new program's first step afresh.
    programLength = static_cast<int>(lightProgram.size());
    programStep = 0;
    player = ProgramPlayerState{};
}

std::vector<LightEffectStep> LightState::GetLightProgram() const {
    std::lock_guard lock(programLock);
    return lightProgram;
}

void LightState::SetKeySlotMap(std::span<const uint8_t> slots) {
    std::lock_guard lock(lightLock);
    // All slots go back to 255 first, so positions beyond the given span map to no slot.
    std::memset(keySlotMap, 255, sizeof keySlotMap);
    std::copy_n(slots.begin(), std::min<size_t>(slots.size(), kMaxLights), keySlotMap);
}

void LightState::ClearLevels() {
    std::lock_guard lock(lightLock);
    std::memset(lightLevels, 0, sizeof lightLevels);
    std::memset(marquee, 0, sizeof marquee);
}

void LightState::ResetMarquee() {
    std::lock_guard lock(lightLock);
    // lightLock is recursive, so ClearLevels can take it again while this call already holds it.
    ClearLevels();
    marquee[0] = 1;
}

void LightState::SeedRandom(uint32_t seed) {
    std::lock_guard lock(lightLock);
    // An xorshift state of zero would stay zero on every step, so a zero seed is replaced by the
    // default state.
    randomState_ = seed != 0 ? seed : 0x2545F491u;
}

uint32_t LightState::Random() {
    // xorshift32: cheap, allocation-free and good enough for picking hues and stars.
    uint32_t x = randomState_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState_ = x;
    // Drops the low 8 bits, so results range over 0 to 16777215.
    return x >> 8;
}

}  // namespace tavro
