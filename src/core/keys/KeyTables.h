// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "core/keys/AssignmentCode.h"

namespace tavro {

// A choice row: the code it gives and the language key of its name.
struct NamedCode {
    AssignmentCode code;
    const char* name;
};

// The choices of the key assignment editor; a choice control's entry i selects row i.
extern const NamedCode kMouseButtonChoices[5];  // "keyset_mousekey_combo"
extern const NamedCode kDpiChoices[3];          // "keyset_mousedpi_combo"
extern const NamedCode kMediaChoices[18];       // "keyset_media_combo"
extern const NamedCode kSystemChoices[3];       // "keyset_system_combo"
extern const NamedCode kComboChoices[11];       // "keyset_combokey_combo", all with Right Ctrl
extern const char* const kGunKeyNames[4];       // gun keys 0-3 (code 72 n 00)

// The key picker: row i is the option "keyboard_key_" + i.
inline constexpr int kKeyPickerRows = 126;
extern const AssignmentCode kKeyPicker[kKeyPickerRows];

// The key table: the keys and other single codes a keyboard sends, with their names. Rows
// 0-112 carry the key's set-1 scan code and extended flag; rows 0-7 are the modifiers.
struct KeyTableRow {
    AssignmentCode code;
    const char* name;
    uint8_t scan;
    uint8_t extended;
};
inline constexpr int kKeyTableRows = 142;
inline constexpr int kScanCodeRows = 113;
inline constexpr int kModifierRows = 8;
extern const KeyTableRow kKeyTable[kKeyTableRows];
// The first of rows 0-112 with this scan code and extended flag, or -1.
int FindKeyRowByScan(uint8_t scan, bool extended);

// Factory assignment of each keyboard key position (positions 126-169 hold 20 00 00); a key
// position finds its slot in the keyboard's own key table by it.
inline constexpr int kKeyboardKeyCount = 170;
extern const AssignmentCode DefaultKeyCodes[kKeyboardKeyCount];
// The mouse's key positions: factory assignment and the language key of the position's name.
inline constexpr int kMouseKeyCount = 11;
extern const AssignmentCode MouseKeyCodes[kMouseKeyCount];
extern const char* const MouseKeyNames[kMouseKeyCount];

}  // namespace tavro
