// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What the virtual devices are made of: their report descriptors and factory memory.

#include <array>
#include <cstdint>
#include <vector>

namespace tavro {

// Interface 1 of every configurable device: key bitmap (report 1), system control (2), the
// event collection with one 16-bit consumer-page value (3), and the command collection, vendor
// page 0xFF1C usage 0x92, 63 data bytes each way (4).
extern const std::vector<uint8_t> kSimCommandInterfaceDescriptor;
// Interface 0 of the keyboard and the mouse pad: a boot keyboard.
extern const std::vector<uint8_t> kSimBootKeyboardDescriptor;
// Interface 0 of the mouse: five buttons, 16-bit X and Y, wheel.
extern const std::vector<uint8_t> kSimMouseDescriptor;
// The headset's only HID interface: consumer volume and mute keys, unnumbered.
extern const std::vector<uint8_t> kSimHeadsetDescriptor;

// Report IDs of interface 1.
inline constexpr uint8_t kSimEventReportId = 3;
inline constexpr uint8_t kSimCommandReportId = 4;

// The keyboard's default assignment of key positions 0-125 (type, high, low); the keyboard's
// factory key table holds these codes in its own slot order.
extern const std::array<std::array<uint8_t, 3>, 126> kSimKeyboardKeyCodes;
// The keyboard's key matrix: slot s (6 rows of 19) holds the key position
// kSimKeyboardSlotKeys[s], or -1 for an empty slot (code 20 00 00, no light).
inline constexpr int kSimKeyboardSlots = 114;
extern const std::array<int16_t, kSimKeyboardSlots> kSimKeyboardSlotKeys;
// The mouse's default assignment of its 11 key positions, and the slot order of its table.
extern const std::array<std::array<uint8_t, 3>, 11> kSimMouseKeyCodes;
extern const std::array<uint8_t, 11> kSimMouseSlotKeys;

}  // namespace tavro
