// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/MouseData.h"

#include <algorithm>

#include "core/protocol/RecordLayout.h"

namespace tavro {

namespace {

// Up to this position each step adds the scale's own step; beyond it each step adds kTwoRateStep.
constexpr int kTwoRateKnee = 48;  // the two-rate sensor's last position of the fine step
constexpr int kTwoRateStep = 200;

// Values are stored low byte first: 0x1234 becomes 0x34 then 0x12. Get16 reads the same order
// back.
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
    // Keys with no matching slot keep kMouseNoSlot.
    slots.fill(kMouseNoSlot);
    // A negative count searches nothing, and a count above kMouseMaxSlots is cut to it. The table
    // must hold 3 bytes per searched slot.
    slotCount = std::clamp(slotCount, 0, kMouseMaxSlots);
    for (int k = 0; k < kMouseKeyCount; ++k) {
        const AssignmentCode& code = MouseKeyCodes[k];
        for (int s = 0; s < slotCount; ++s) {
            const uint8_t* slot = table + 3 * s;
            // A slot matches only when its type, high and low bytes all equal the key's code. The
            // first match wins.
            if (slot[0] == code.type && slot[1] == code.high && slot[2] == code.low) {
                slots[size_t(k)] = uint8_t(s);
                break;
            }
        }
    }
    return slots;
}

uint8_t ModeCodeOf(int modeIndex, const std::vector<int>& modeCodes) {
    // An index inside the list maps to its code, and anything else passes through as the code
    // itself. With codes {5, 7}, index 1 gives 7 and index 9 gives 9.
    if (modeIndex >= 0 && size_t(modeIndex) < modeCodes.size())
        return uint8_t(modeCodes[size_t(modeIndex)]);
    return uint8_t(modeIndex);
}

MouseRecord EncodeMouseRecord(const MouseRecordInput& in) {
    // The record is zero-initialised, so bytes not set below are sent as 0.
    MouseRecord r{};
    const LightRecord& l = in.light;
    using namespace mouse_record;
    r[profile_record::kByte0] = in.byte0;
    // The user's own effects play on the PC; the mouse runs its first mode meanwhile.
    r[profile_record::kLightMode] =
        ModeCodeOf(l.SelectItem >= kMouseCustomModeBase ? 0 : l.SelectItem, in.modeCodes);
    r[profile_record::kBrightness] = l.Light;
    r[profile_record::kSpeed] = FlipSpeed(l.Speed);
    r[profile_record::kDirection] = l.Fx;
    r[profile_record::kMultiColour] = l.MultiColor;
    r[profile_record::kRed] = l.Red;
    r[profile_record::kGreen] = l.Green;
    r[profile_record::kBlue] = l.Blue;
    // The polling rate is the low byte of the upper half of the third word: 0x00030000 gives 3.
    r[kPollingRate] = uint8_t(in.words[2] >> 16);
    r[kActiveStage] = uint8_t(in.activeStage);
    // At most kDpiStages stages are written, and missing stages stay zero.
    for (size_t i = 0; i < in.stages.size() && i < size_t(kDpiStages); ++i) {
        const DpiStage& s = in.stages[i];
        uint8_t* at = &r[kStages + kStageSize * i];
        at[kStageEnabled] = s.Active;
        at[kStageXY] = s.XY;
        Put16(at + kStageX, s.DpiX);
        Put16(at + kStageY, s.DpiY);
        at[kStageColour] = s.Red;
        at[kStageColour + 1] = s.Green;
        at[kStageColour + 2] = s.Blue;
    }
    r[kByte59] = in.byte59;
    Put16(&r[kScreenWidth], in.width);
    Put16(&r[kScreenHeight], in.height);
    // Only the first selected preset is written. With none selected, both bytes stay 0.
    for (const CorrectPreset& p : in.presets) {
        if (!p.Select) continue;
        r[kCorrectionMinSq] = p.MinSq;
        r[kCorrectionThreshold] = p.PixThresh;
        break;
    }
    return r;
}

DeviceLight RecordLight(const uint8_t* record) {
    using namespace profile_record;
    return {record[kLightMode],   record[kBrightness], record[kSpeed], record[kDirection],
            record[kMultiColour], record[kRed],        record[kGreen], record[kBlue]};
}

void PutRecordLight(uint8_t* record, const DeviceLight& light) {
    const uint8_t bytes[8] = {light.mode,       light.brightness, light.speed, light.direction,
                              light.multiColor, light.red,        light.green, light.blue};
    // This check ensures the eight bytes fill exactly the record's light area.
    static_assert(sizeof bytes == profile_record::kLightSize);
    std::copy(std::begin(bytes), std::end(bytes), record + profile_record::kLight);
}

PadRecord EncodePadRecord(const PadRecord& record, const std::vector<int>& modeCodes) {
    // Only the mode and speed bytes differ from the stored record.
    PadRecord sent = record;
    sent[profile_record::kLightMode] = ModeCodeOf(record[profile_record::kLightMode], modeCodes);
    sent[profile_record::kSpeed] = FlipSpeed(record[profile_record::kSpeed]);
    return sent;
}

DpiScale DpiScale::FromInfo(const std::array<uint8_t, kDeviceInfoSize>& info) {
    DpiScale s;
    s.sensor = Get16(&info[info_block::kSensor]);
    s.step = info[info_block::kDpiStep];
    s.maxPosition = Get16(&info[info_block::kMaxPosition]);
    s.base = Get16(&info[info_block::kBaseDpi]);
    return s;
}

int DpiScale::DpiOf(int position) const {
    // With step 50 and base 100, position 60 on the two-rate sensor gives 50×48 + 12×200 + 100 =
    // 4900. Any other sensor gives 60×50 + 100 = 3100.
    if (sensor == kTwoRateSensor && position > kTwoRateKnee)
        return step * kTwoRateKnee + (position - kTwoRateKnee) * kTwoRateStep + base;
    return position * step + base;
}

int DpiScale::PositionOf(int dpi) const {
    // A step of 0 (an information block never read, or a mouse that reports none) has nothing
    // to divide by: every value is the base.
    if (step == 0) return 0;
    // A DPI below base is raised to it and so gives position 0.
    dpi = std::max(dpi, int(base));
    const int knee = DpiOf(kTwoRateKnee);
    // This inverts DpiOf and rounds down. With the numbers above, the knee is 2500, and 4900 gives
    // (4900 − 2500)/200 + 48 = 60.
    int position = sensor == kTwoRateSensor && dpi > knee
                       ? (dpi - knee) / kTwoRateStep + kTwoRateKnee
                       : (dpi - base) / step;
    // A maxPosition of 0 leaves the position uncapped.
    if (maxPosition > 0) position = std::min(position, int(maxPosition));
    return position;
}

namespace {
// Where each setting lives: word, and the bit its 16-bit half starts at.
struct PointerPlace {
    size_t word;
    int shift;
};
// Each setting takes a 16-bit half of one of three words. WheelLines, and any value outside the
// enum, land in the low half of the third word.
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
    // DoubleClick and any unlisted value get 200 to 900.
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
    // Any value outside the enum is also named double-click.
    return "double-click";
}

int PointerValue(const MouseSystemWords& words, PointerSetting setting) {
    const PointerPlace at = PlaceOf(setting);
    // With word 0 = 0x000A01F4, Speed reads 10 and DoubleClick reads 500.
    return int(words[at.word] >> at.shift & 0xFFFF);
}

MouseSystemWords WithPointerValue(MouseSystemWords words, PointerSetting setting, int value) {
    const PointerPlace at = PlaceOf(setting);
    const uint32_t mask = 0xFFFFu << at.shift;
    // The mask clears only the setting's half, and the value is cut to 16 bits before the shift,
    // so 0x12345 is stored as 0x2345. It is not checked against RangeOf.
    words[at.word] = (words[at.word] & ~mask) | (uint32_t(value) & 0xFFFF) << at.shift;
    return words;
}

}  // namespace tavro
