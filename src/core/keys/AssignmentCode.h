// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "core/profiles/ProfileRecords.h"

namespace tavro {

// What a key does: three bytes (type, high, low), sent to a device in this order and stored in
// profiles as the integer (type << 16) | (high << 8) | low.
struct AssignmentCode {
    uint8_t type = 0;
    uint8_t high = 0;
    uint8_t low = 0;

    constexpr uint32_t Value() const { return PackAssignment(type, high, low); }
    static constexpr AssignmentCode FromValue(uint32_t v) {
        return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v)};
    }
    constexpr bool SameBytes(const AssignmentCode& o) const {  // high and low only
        return high == o.high && low == o.low;
    }
    bool operator==(const AssignmentCode&) const = default;
};

inline AssignmentCode CurrentCode(const KeyListEntry& e) {
    return {e.Type, e.High, e.Low};
}
inline AssignmentCode DefaultCode(const KeyListEntry& e) {
    return {e.DefaultType, e.DefaultHigh, e.DefaultLow};
}
inline void SetCurrentCode(KeyListEntry& e, AssignmentCode c) {
    e.Type = c.type;
    e.High = c.high;
    e.Low = c.low;
}

// Assignment types.
namespace code_type {
inline constexpr uint8_t kMouseButton = 0x10;
inline constexpr uint8_t kSwing = 0x11;
inline constexpr uint8_t kWheel = 0x12;
inline constexpr uint8_t kDpi = 0x13;
inline constexpr uint8_t kRapidFire = 0x14;
inline constexpr uint8_t kDpiShift = 0x16;
inline constexpr uint8_t kKey = 0x20;
inline constexpr uint8_t kEditShortcut = 0x22;
inline constexpr uint8_t kShowWindow = 0x23;
inline constexpr uint8_t kMedia = 0x30;
inline constexpr uint8_t kSystem = 0x40;
inline constexpr uint8_t kMacroRepeatMode = 0x70;
inline constexpr uint8_t kMacroRepeatCount = 0x71;
inline constexpr uint8_t kGunKey = 0x72;
inline constexpr uint8_t kSpecial = 0xA0;
inline constexpr uint8_t kSpecialFunction = 0xB0;
inline constexpr uint8_t kMKey = 0xD0;
}  // namespace code_type

inline bool IsMacroCode(uint8_t type) {
    return type == code_type::kMacroRepeatMode || type == code_type::kMacroRepeatCount;
}

// Swing (0x11) and wheel (0x12): high = (delay << 4) | speed, each 0-15. The swing keeps its
// count in bits 0-6 with the direction in bit 7; the wheel stores a downward count as its
// negation, so that count 1 down is 0xFF.
struct MotionSettings {
    int delay = 0;
    int speed = 0;
    int direction = 0;  // 0 left or up, 1 right or down
    int count = 0;
    bool operator==(const MotionSettings&) const = default;
};
AssignmentCode EncodeSwing(const MotionSettings& s);
AssignmentCode EncodeWheel(const MotionSettings& s);
MotionSettings DecodeSwing(AssignmentCode c);
MotionSettings DecodeWheel(AssignmentCode c);

}  // namespace tavro
