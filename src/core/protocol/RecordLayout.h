// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>

// Where each field sits in the blocks the devices keep: the information block and the profile
// records of the keyboard, the mouse and the mouse pad. The encoders and decoders of the device
// models, tavroctl info and the virtual devices all place and find the fields by these names.
// 16-bit fields are little-endian.

namespace tavro {

namespace info_block {
inline constexpr size_t kDeviceType = 0;
inline constexpr size_t kFirmware = 1;  // 16 bits
inline constexpr size_t kProfiles = 4;
inline constexpr size_t kKeySlots = 5;
inline constexpr size_t kMacroUnits = 6;  // macro memory in units of kMacroUnitBytes
inline constexpr size_t kMacroUnitBytes = 128;
inline constexpr size_t kLightTables = 7;
// The mouse's sensor and DPI scale.
inline constexpr size_t kSensor = 9;        // 16 bits
inline constexpr size_t kDpiStep = 11;      // DPI per slider position
inline constexpr size_t kMaxPosition = 12;  // 16 bits: the slider's highest position
inline constexpr size_t kBaseDpi = 14;      // 16 bits: DPI at position 0
inline constexpr size_t kProtocolRevision = 32;
}  // namespace info_block

// What every profile record starts with: a byte of the download, then the light.
namespace profile_record {
inline constexpr size_t kByte0 = 0;  // the active profile when read
inline constexpr size_t kLight = 1;  // the eight bytes below
inline constexpr size_t kLightMode = 1;
inline constexpr size_t kBrightness = 2;
inline constexpr size_t kSpeed = 3;  // counted downwards: 4 - speed
inline constexpr size_t kDirection = 4;
inline constexpr size_t kMultiColour = 5;
inline constexpr size_t kRed = 6;
inline constexpr size_t kGreen = 7;
inline constexpr size_t kBlue = 8;
inline constexpr size_t kLightSize = 8;
}  // namespace profile_record

namespace keyboard_record {
inline constexpr size_t kStride = 42;        // profile p's record at p x 42, packed
inline constexpr size_t kSleepMinutes = 13;  // 16 bits, 0xFFFF never
inline constexpr size_t kCleared = 16;       // zero in every record the program keeps or sends
inline constexpr size_t kValue = 17;         // set by the keyboard's profile-change keys
inline constexpr size_t kZoneMode = 18;
inline constexpr size_t kWFlag = 19;
inline constexpr size_t kKey6Flag = 20;
inline constexpr size_t kWinFlag = 21;
inline constexpr size_t kPollingRate = 22;
inline constexpr size_t kCustomGroup = 25;
}  // namespace keyboard_record

namespace mouse_record {
inline constexpr size_t kStride = 128;  // profile p's record at p x 128
inline constexpr size_t kCleared = 9;   // zero in every record the program keeps
inline constexpr size_t kPollingRate = 11;
inline constexpr size_t kActiveStage = 12;
inline constexpr size_t kStages = 14;  // five stages of the layout below
inline constexpr size_t kStageSize = 9;
inline constexpr size_t kStageEnabled = 0;
inline constexpr size_t kStageXY = 1;
inline constexpr size_t kStageX = 2;       // 16 bits
inline constexpr size_t kStageY = 4;       // 16 bits
inline constexpr size_t kStageColour = 6;  // red, green, blue
inline constexpr size_t kByte59 = 59;
inline constexpr size_t kScreenWidth = 60;   // 16 bits
inline constexpr size_t kScreenHeight = 62;  // 16 bits
inline constexpr size_t kCorrectionMinSq = 64;
inline constexpr size_t kCorrectionThreshold = 65;
}  // namespace mouse_record

namespace pad_record {
inline constexpr size_t kStride = 64;          // written at p x 64
inline constexpr size_t kReadBackStride = 42;  // read back at p x 42
}  // namespace pad_record

}  // namespace tavro
