// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/macros/MacroEvent.h"

namespace tavro {

// The macro block a keyboard or mouse stores its macros in, and the mouse's fire-key block,
// share one layout (16-bit values little-endian): 0x55AA, total length, record count, ten zero
// bytes, a table of record offsets, then per record its event count, two zero bytes and four
// bytes per event: delay (ms), type with bit 7 set for a press, button.
inline constexpr uint16_t kEventBlockMagic = 0x55AA;
inline constexpr size_t kEventBlockMaxLength = 0xFFFF;  // lengths and offsets are 16-bit

size_t EventBlockLength(const std::vector<size_t>& eventCounts);  // 16 + 6n + 4 x events
void EncodeEvent(const MacroEvent& event, uint8_t out[4]);
// The block of these records, in order; empty when it would be longer than 65535 bytes.
std::vector<uint8_t> BuildEventBlock(const std::vector<std::vector<MacroEvent>>& records);

// How far a block of `length` bytes exceeds a macro memory of `capacity` bytes: the excess in
// units of 4 bytes, plus 1; 0 when it fits.
int MacroBlockExcess(size_t length, size_t capacity);

// The macro block of a download: the macros at `indexes` of the list in `folder` (a macro
// without a file, or an index outside the list, is a record without events). Results: 0 with
// the block (empty when the folder has no macros, nothing to send); k > 0 when the block does
// not fit `capacity` (nothing built); -1 when it cannot be built.
int BuildMacroBlock(const std::string& folder, const std::vector<int>& indexes, size_t capacity,
                    std::vector<uint8_t>& block);

// The fire-key block of the four guns "ShootData_0.Shoot" to "ShootData_3.Shoot" in `folder`
// (a missing file is a gun without events). False when it cannot be built.
inline constexpr int kFireKeyGuns = 4;
std::string FireKeyFileName(int gun);
bool BuildFireKeyBlock(const std::string& folder, std::vector<uint8_t>& block);

}  // namespace tavro
