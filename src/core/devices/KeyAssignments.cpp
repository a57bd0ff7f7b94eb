// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/KeyAssignments.h"

#include <algorithm>

#include "core/keys/AssignmentCode.h"

namespace tavro {

namespace {
// Position of a macro in `used`, appended when it is not there yet.
uint8_t UsedPosition(std::vector<int>& used, int macro) {
    // Linear search, so a macro keeps the position of its first use. Example: used = {4, 9}: macro
    // 9 gives 1; macro 2 is appended and gives 2.
    auto it = std::find(used.begin(), used.end(), macro);
    if (it == used.end()) {
        used.push_back(macro);
        it = used.end() - 1;
    }
    return static_cast<uint8_t>(it - used.begin());
}
}  // namespace

std::vector<int> UsedMacroList(std::span<const uint8_t> slots, uint8_t noSlot,
                               const std::vector<KeyListEntry>& keys, size_t macroCount) {
    std::vector<int> used;
    // The loop stops at the shorter of the two lists, so key positions past the slot list are
    // never counted.
    for (size_t k = 0; k < slots.size() && k < keys.size(); ++k) {
        if (slots[k] == noSlot) continue;
        const KeyListEntry& e = keys[k];
        // A macro index at or past `macroCount` is skipped here rather than reset;
        // ResetVanishedMacros does the reset.
        if (IsMacroCode(e.Type) && e.High < macroCount) UsedPosition(used, e.High);
    }
    return used;
}

bool ResetVanishedMacros(std::vector<KeyListEntry>& keys, size_t macroCount) {
    bool changed = false;
    for (KeyListEntry& e : keys) {
        if (IsMacroCode(e.Type) && e.High >= macroCount) {
            e.RestoreDefault();
            changed = true;
        }
    }
    return changed;
}

// `keys` is taken by value because macro entries are rewritten in place, and the caller's list
// must stay as it was.
void FillKeyTable(std::span<uint8_t> table, std::span<const uint8_t> slots, uint8_t noSlot,
                  size_t slotCount, std::vector<KeyListEntry> keys, size_t macroCount) {
    std::vector<int> used;
    for (size_t k = 0; k < slots.size() && k < keys.size(); ++k) {
        const uint8_t s = slots[k];
        // A key is skipped if it has no slot, if its slot is past `slotCount`, or if the slot's
        // three bytes would fall outside `table`. A slot that passes can be written without
        // further checks.
        if (s == noSlot || s >= slotCount || 3 * size_t(s) + 2 >= table.size()) continue;
        KeyListEntry& e = keys[k];
        if (IsMacroCode(e.Type)) {
            if (e.High < macroCount)
                e.High = UsedPosition(used, e.High);
            else
                e.RestoreDefault();  // no key may refer to a macro the device does not get
        }
        table[3 * size_t(s)] = e.Type;
        table[3 * size_t(s) + 1] = e.High;
        table[3 * size_t(s) + 2] = e.Low;
    }
}

bool IsLeftButtonCode(uint32_t code) {
    const AssignmentCode c = AssignmentCode::FromValue(code);
    // Only bit 0x01 of the high byte is tested, so a mouse-button code that presses other buttons
    // together with left still counts as a left button.
    return c.type == code_type::kMouseButton && (c.high & 0x01);
}

bool IsOnlyLeftButton(const std::vector<KeyListEntry>& keys, int position) {
    // An out-of-range position is never the only left button.
    if (position < 0 || size_t(position) >= keys.size()) return false;
    if (!IsLeftButtonCode(keys[size_t(position)].Code())) return false;
    for (size_t k = 0; k < keys.size(); ++k)
        if (int(k) != position && IsLeftButtonCode(keys[k].Code())) return false;
    return true;
}

bool TakesLastLeftButton(const std::vector<KeyListEntry>& keys, int position, uint32_t code) {
    // Example: the list's only left button at position 0 being given a keyboard code gives true.
    // Giving it another left-button code gives false.
    return IsOnlyLeftButton(keys, position) && !IsLeftButtonCode(code);
}

}  // namespace tavro
