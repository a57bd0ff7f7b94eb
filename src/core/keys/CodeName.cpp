// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/keys/CodeName.h"

#include <iterator>

#include "core/keys/KeyTables.h"

namespace tavro {

namespace {

// Returns the name of the first row that matches, or null when none does. With `highOnly` only the
// high bytes are compared, so the type and low byte of the code are ignored; otherwise rows are
// compared with SameBytes.
template <size_t N>
const char* FindName(const NamedCode (&rows)[N], AssignmentCode code, bool highOnly) {
    for (const NamedCode& r : rows) {
        if (highOnly ? r.code.high == code.high : r.code.SameBytes(code)) return r.name;
    }
    return nullptr;
}

// Keyboard keys: a row with the same bytes, or the rows of the modifier and the key joined.
std::string KeyName(AssignmentCode code, const TranslateFn& tr) {
    // An exact row wins before any joining, so a code the table lists as a whole gets that single
    // name.
    for (const KeyTableRow& row : kKeyTable)
        if (row.code.SameBytes(code)) return tr(row.name);
    // A code with zero high and low bytes and no exact row reads as "nothing".
    if (code.high == 0 && code.low == 0) return tr("com_key_nothing");
    std::string text;
    // Joining walks the whole table in order, so names join in table order. A row of the same type
    // adds its name when its high byte equals the code's (the modifier) or its low byte equals the
    // code's (the key).
    for (const KeyTableRow& row : kKeyTable) {
        if (row.code.type != code.type) continue;
        // A zero byte names nothing (it would match every key); 0x10 is the Right Ctrl of the
        // key combinations, which are named as a whole below.
        const bool byHigh = code.high != 0 && code.high != 0x10 && row.code.high == code.high;
        const bool byLow = code.low != 0 && row.code.low == code.low;
        if (!byHigh && !byLow) continue;
        if (!text.empty()) text += "+";
        text += tr(row.name);
    }
    // A joined code that is also a key combination takes the combination's own name instead. An
    // empty text (no row matched) stays empty and CodeName turns it into no name.
    if (!text.empty()) {
        if (const char* combo = FindName(kComboChoices, code, false)) text = tr(combo);
    }
    return text;
}

// A null language key means the lookup found no row, so the caption keeps its previous text.
std::optional<std::string> Named(const char* key, const TranslateFn& tr) {
    if (!key) return std::nullopt;
    return tr(key);
}

}  // namespace

std::optional<std::string> CodeName(AssignmentCode code, bool keyboardPage,
                                    const std::vector<std::string>& macroNames,
                                    const TranslateFn& translate) {
    using namespace code_type;
    switch (code.type) {
        // Type 0 is named like a keyboard key.
        case 0x00:
        case kKey: {
            std::string text = KeyName(code, translate);
            if (text.empty()) return std::nullopt;
            return text;
        }
        case kMouseButton:
            // Mouse buttons and DPI match on the high byte alone, so any low byte gives the same
            // name.
            return Named(FindName(kMouseButtonChoices, code, true), translate);
        case kDpi:
            return Named(FindName(kDpiChoices, code, true), translate);
        case kMedia:
            return Named(FindName(kMediaChoices, code, false), translate);
        case kSystem:
            return Named(FindName(kSystemChoices, code, false), translate);
        case kEditShortcut:
            // Shortcuts 0-8 carry the names of the first nine key combinations.
            if (code.high != 0 || code.low > 8) return std::nullopt;
            // Low bytes 0-8 stay inside the eleven rows of kComboChoices.
            return translate(kComboChoices[code.low].name);
        case kSwing:
            // Bit 7 of the low byte picks the direction; the other bits do not change the name.
            return translate((code.low & 0x80) ? "mouse_key_right_Swing" : "mouse_key_left_Swing");
        case kWheel:
            return translate((code.low & 0x80) ? "mouse_key_down_Swing" : "mouse_key_up_Swing");
        case kRapidFire:
            return translate("mouse_key_fire_key");
        case kDpiShift:
            return translate("mouse_key_DPI_shift");
        case kShowWindow:
            if (code.high != 0 || code.low != 0) return std::nullopt;
            return translate("show_window");
        case kMacroRepeatMode:
        case kMacroRepeatCount:
            // The high byte indexes the device's macro list. An index past its end gives no name,
            // and the name is returned untranslated.
            if (code.high >= macroNames.size()) return std::nullopt;
            return macroNames[code.high];
        // These types are deliberately left without a name.
        case 0x15:
        case 0x21:
        case 0x50:
        case 0x60:
        case kSpecialFunction:
        case 0xC0:
            return std::nullopt;
        default:
            break;
    }
    // Types the switch did not handle: special codes, and M keys only on a keyboard page. High
    // bytes 0x00 and 0x02 have fixed names; any other code needs a row equal to it under `==`.
    if (code.type == kSpecial || (keyboardPage && code.type == kMKey)) {
        if (code.high == 0x00) return translate("com_key_nothing");
        if (code.high == 0x02) return translate("mouse_key_smart_key");
        for (const KeyTableRow& row : kKeyTable)
            if (row.code == code) return translate(row.name);
        return std::nullopt;
    }
    // Gun keys are named by the high byte, which must be 0-3.
    if (!keyboardPage && code.type == kGunKey) {
        if (code.high >= std::size(kGunKeyNames)) return std::nullopt;
        return translate(kGunKeyNames[code.high]);
    }
    // Any other type gets the fixed kUnnamedCodeText, which is not translated.
    return std::string(kUnnamedCodeText);
}

}  // namespace tavro
