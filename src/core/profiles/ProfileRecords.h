// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavro {

// Packs an assignment's three bytes into the integer a key list stores:
// (type << 16) | (high << 8) | low.
constexpr uint32_t PackAssignment(uint8_t type, uint8_t high, uint8_t low) {
    return (uint32_t{type} << 16) | (uint32_t{high} << 8) | low;
}

// One key position of a "KeyList": its current and its factory assignment. The device code
// moves an entry as three 32-bit words, so the layout (two 6-byte halves) is fixed.
struct KeyListEntry {
    uint16_t Position = 0;
    uint8_t Type = 0;
    uint8_t High = 0;
    uint8_t Low = 0;
    uint8_t pad0 = 0;
    uint16_t DefaultPosition = 0;
    uint8_t DefaultType = 0;
    uint8_t DefaultHigh = 0;
    uint8_t DefaultLow = 0;
    uint8_t pad1 = 0;

    static KeyListEntry Make(uint16_t position, uint32_t code, uint32_t defaultCode) {
        KeyListEntry e;
        e.Position = e.DefaultPosition = position;
        e.SetCode(code);
        e.DefaultType = static_cast<uint8_t>(defaultCode >> 16);
        e.DefaultHigh = static_cast<uint8_t>(defaultCode >> 8);
        e.DefaultLow = static_cast<uint8_t>(defaultCode);
        return e;
    }
    uint32_t Code() const { return PackAssignment(Type, High, Low); }
    uint32_t DefaultCode() const { return PackAssignment(DefaultType, DefaultHigh, DefaultLow); }
    void SetCode(uint32_t code) {
        Type = static_cast<uint8_t>(code >> 16);
        High = static_cast<uint8_t>(code >> 8);
        Low = static_cast<uint8_t>(code);
    }
    bool IsDefault() const { return Code() == DefaultCode(); }
    // The current half becomes a copy of the default half.
    void RestoreDefault() {
        Position = DefaultPosition;
        SetCode(DefaultCode());
    }
    bool operator==(const KeyListEntry&) const = default;
};
static_assert(sizeof(KeyListEntry) == 12);

// One colour of a custom per-key colour group ("LightColorInfo").
struct CustomColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Alpha = 0;
    bool operator==(const CustomColor&) const = default;
};

// One mouse DPI stage ("StageDPIs"); the X and Y values are slider positions, not DPI.
struct DpiStage {
    uint8_t Active = 0;  // stage enabled
    uint8_t XY = 0;      // separate X and Y resolutions
    uint16_t DpiX = 0;
    uint16_t DpiY = 0;
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    bool operator==(const DpiStage&) const = default;
};

// One mouse correction preset ("CorrectInfo").
struct CorrectPreset {
    uint8_t PixThresh = 0;
    uint8_t MinSq = 0;
    uint8_t Select = 0;
    std::string Name;
    bool operator==(const CorrectPreset&) const = default;
};

// Keyboard "SystemStages" as four words: Repeat | RepeatDelay << 16, Key6Flag | PollingRate << 16,
// WFlag | WinFlag << 16, Sleep.
using KeyboardSystemWords = std::array<uint32_t, 4>;
// Mouse "SystemStages" and "ReportStages": DoubleClickTime | MouseSpeed << 16,
// PointerPrecision | ScorllPage << 16, WheelScorlllinse | report stage << 16.
using MouseSystemWords = std::array<uint32_t, 3>;
// Headset "SystemSetStages", in the order of kHeadsetSettingKeys.
using HeadsetSettings = std::array<int32_t, 8>;

inline constexpr int kEqBandCount = 10;
using EqBands = std::array<int32_t, kEqBandCount>;

}  // namespace tavro
