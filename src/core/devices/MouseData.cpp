// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/MouseData.h"

#include <algorithm>

namespace tavro {

namespace {

constexpr int kTwoRateKnee = 48;  // the two-rate sensor's last position of the fine step
constexpr int kTwoRateStep = 200;

void Put16(uint8_t* at, unsigned value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

uint16_t Get16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

}  // namespace

std::array<uint8_t, kMouseKeyCount> BuildMouseKeySlots(const uint8_t* table, int slotCount) {
    std::array<uint8_t, kMouseKeyCount> slots;
    slots.fill(kMouseNoSlot);
    slotCount = std::clamp(slotCount, 0, kMouseMaxSlots);
    for (int k = 0; k < kMouseKeyCount; ++k) {
        const AssignmentCode& code = MouseKeyCodes[k];
        for (int s = 0; s < slotCount; ++s) {
            const uint8_t* slot = table + 3 * s;
            if (slot[0] == code.type && slot[1] == code.high && slot[2] == code.low) {
                slots[size_t(k)] = uint8_t(s);
                break;
            }
        }
    }
    return slots;
}

uint8_t ModeCodeOf(int modeIndex, const std::vector<int>& modeCodes) {
    if (modeIndex >= 0 && size_t(modeIndex) < modeCodes.size())
        return uint8_t(modeCodes[size_t(modeIndex)]);
    return uint8_t(modeIndex);
}

MouseRecord EncodeMouseRecord(const MouseRecordInput& in) {
    MouseRecord r{};
    const LightRecord& l = in.light;
    r[0] = in.byte0;
    // The user's own effects play on the PC; the mouse runs its first mode meanwhile.
    r[1] = ModeCodeOf(l.SelectItem >= kMouseCustomModeBase ? 0 : l.SelectItem, in.modeCodes);
    r[2] = l.Light;
    r[3] = FlipSpeed(l.Speed);
    r[4] = l.Fx;
    r[5] = l.MultiColor;
    r[6] = l.Red;
    r[7] = l.Green;
    r[8] = l.Blue;
    r[11] = uint8_t(in.words[2] >> 16);
    r[12] = uint8_t(in.activeStage);
    for (size_t i = 0; i < in.stages.size() && i < size_t(kDpiStages); ++i) {
        const DpiStage& s = in.stages[i];
        uint8_t* at = &r[14 + 9 * i];
        at[0] = s.Active;
        at[1] = s.XY;
        Put16(at + 2, s.DpiX);
        Put16(at + 4, s.DpiY);
        at[6] = s.Red;
        at[7] = s.Green;
        at[8] = s.Blue;
    }
    r[59] = in.byte59;
    Put16(&r[60], in.width);
    Put16(&r[62], in.height);
    for (const CorrectPreset& p : in.presets) {
        if (!p.Select) continue;
        r[64] = p.MinSq;
        r[65] = p.PixThresh;
        break;
    }
    return r;
}

DeviceLight RecordLight(const uint8_t* record) {
    return {record[1], record[2], record[3], record[4], record[5], record[6], record[7], record[8]};
}

void PutRecordLight(uint8_t* record, const DeviceLight& light) {
    const uint8_t bytes[8] = {light.mode,       light.brightness, light.speed, light.direction,
                              light.multiColor, light.red,        light.green, light.blue};
    std::copy(std::begin(bytes), std::end(bytes), record + 1);
}

PadRecord EncodePadRecord(const PadRecord& record, const std::vector<int>& modeCodes) {
    PadRecord sent = record;
    sent[1] = ModeCodeOf(record[1], modeCodes);
    sent[3] = FlipSpeed(record[3]);
    return sent;
}

DpiScale DpiScale::FromInfo(const std::array<uint8_t, kDeviceInfoSize>& info) {
    DpiScale s;
    s.sensor = Get16(&info[9]);
    s.step = info[11];
    s.maxPosition = Get16(&info[12]);
    s.base = Get16(&info[14]);
    return s;
}

int DpiScale::DpiOf(int position) const {
    if (sensor == kTwoRateSensor && position > kTwoRateKnee)
        return step * kTwoRateKnee + (position - kTwoRateKnee) * kTwoRateStep + base;
    return position * step + base;
}

int DpiScale::PositionOf(int dpi) const {
    // A step of 0 (an information block never read, or a mouse that reports none) has nothing
    // to divide by: every value is the base.
    if (step == 0) return 0;
    dpi = std::max(dpi, int(base));
    const int knee = DpiOf(kTwoRateKnee);
    int position = sensor == kTwoRateSensor && dpi > knee
                       ? (dpi - knee) / kTwoRateStep + kTwoRateKnee
                       : (dpi - base) / step;
    if (maxPosition > 0) position = std::min(position, int(maxPosition));
    return position;
}

namespace {
// Where each setting lives: word, and the bit its 16-bit half starts at.
struct PointerPlace {
    size_t word;
    int shift;
};
PointerPlace PlaceOf(PointerSetting setting) {
    switch (setting) {
        case PointerSetting::Speed:
            return {0, 16};
        case PointerSetting::DoubleClick:
            return {0, 0};
        case PointerSetting::Precision:
            return {1, 0};
        case PointerSetting::ScrollPage:
            return {1, 16};
        case PointerSetting::WheelLines:
            break;
    }
    return {2, 0};
}
}  // namespace

PointerRange RangeOf(PointerSetting setting) {
    switch (setting) {
        case PointerSetting::Speed:
            return {1, 20};
        case PointerSetting::Precision:
        case PointerSetting::ScrollPage:
            return {0, 1};
        case PointerSetting::WheelLines:
            return {1, 100};
        case PointerSetting::DoubleClick:
            break;
    }
    return {200, 900};
}

const char* NameOf(PointerSetting setting) {
    switch (setting) {
        case PointerSetting::Speed:
            return "speed";
        case PointerSetting::Precision:
            return "precision";
        case PointerSetting::ScrollPage:
            return "scroll-page";
        case PointerSetting::WheelLines:
            return "wheel-lines";
        case PointerSetting::DoubleClick:
            break;
    }
    return "double-click";
}

int PointerValue(const MouseSystemWords& words, PointerSetting setting) {
    const PointerPlace at = PlaceOf(setting);
    return int(words[at.word] >> at.shift & 0xFFFF);
}

MouseSystemWords WithPointerValue(MouseSystemWords words, PointerSetting setting, int value) {
    const PointerPlace at = PlaceOf(setting);
    const uint32_t mask = 0xFFFFu << at.shift;
    words[at.word] = (words[at.word] & ~mask) | (uint32_t(value) & 0xFFFF) << at.shift;
    return words;
}

}  // namespace tavro
