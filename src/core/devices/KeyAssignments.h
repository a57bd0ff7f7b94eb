// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/profiles/ProfileRecords.h"

// What the keyboard's and the mouse's key-table downloads share: key position k of a key list
// has the slot slots[k] in the device's own key table, or `noSlot` when the device has none.

namespace tavro {

// The macros the key list refers to, once each in order of first use along the key positions
// that have a slot; indexes not below `macroCount` (macros that vanished) are left out.
std::vector<int> UsedMacroList(std::span<const uint8_t> slots, uint8_t noSlot,
                               const std::vector<KeyListEntry>& keys, size_t macroCount);

// Keys assigned to a macro at or past `macroCount` (macros that vanished) take their default
// assignment. True when any key changed.
bool ResetVanishedMacros(std::vector<KeyListEntry>& keys, size_t macroCount);

// Writes every key position that has a slot below `slotCount` into `table` (three bytes per
// slot). A macro assignment refers to the macro's position in the macro block (UsedMacroList
// order); one on a vanished macro is written as the key's default.
void FillKeyTable(std::span<uint8_t> table, std::span<const uint8_t> slots, uint8_t noSlot,
                  size_t slotCount, std::vector<KeyListEntry> keys, size_t macroCount);

// A mouse must keep a left button: the keys whose code presses it (mouse button code with the
// left button bit) are its left buttons.
bool IsLeftButtonCode(uint32_t code);
// True when key `position` is the only left button of the list.
bool IsOnlyLeftButton(const std::vector<KeyListEntry>& keys, int position);
// True when giving key `position` the code `code` would take the list's last left button away.
bool TakesLastLeftButton(const std::vector<KeyListEntry>& keys, int position, uint32_t code);

}  // namespace tavro
