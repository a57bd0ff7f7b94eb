// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/keys/KeyEditor.h"

#include <cctype>
#include <cstdlib>

#include "core/keys/KeyTables.h"

namespace tavro {

namespace {

// Modifier options 1-4 (Ctrl, Shift, Alt, Windows) as the modifier bits of a built code.
constexpr uint8_t kOptionModifier[5] = {0x00, 0x01, 0x02, 0x04, 0x08};

// The option a modifier row (0-7, left ones first) selects: 1 Ctrl, 2 Shift, 3 Alt, 4 Windows.
int OptionOfModifierRow(int row) {
    // Rows 0-3 map to options 1-4 through row + 1. Rows 4-7 (the right-hand modifiers) wrap
    // around: for row 4, (5 % 5) + (5 / 5) = 1, and for row 7, 3 + 1 = 4.
    return ((row + 1) % 5) + ((row + 1) / 5);
}

// The option of the lowest modifier bit set, left and right alike; 0 for none.
int OptionOfModifierBits(uint8_t bits) {
    // Each option checks its left bit and the same bit shifted up four places. For example, 0x20
    // gives option 2, and 0x05 gives option 1 because lower options are tried first.
    for (int option = 1; option <= 4; ++option)
        if (bits & (kOptionModifier[option] | (kOptionModifier[option] << 4))) return option;
    return 0;
}

template <size_t N>
int FindRow(const NamedCode (&rows)[N], AssignmentCode code) {
    // The index of the first row with the same bytes, or -1.
    for (size_t i = 0; i < N; ++i)
        if (rows[i].code.SameBytes(code)) return static_cast<int>(i);
    return -1;
}

// The code of a choice's selected row, or nothing when no row is selected.
template <size_t N>
std::optional<AssignmentCode> RowCode(const NamedCode (&rows)[N], int entry) {
    // -1 (nothing selected) or an out-of-range entry gives no code, so BuildCode keeps the stored
    // one.
    if (entry < 0 || entry >= static_cast<int>(N)) return std::nullopt;
    return rows[entry].code;
}

void SelectIfFound(int& choice, int row) {
    // A code with no row leaves the choice at its previous selection.
    if (row >= 0) choice = row;
}

std::string Decimal(int value) {
    return std::to_string(value);
}

const char* KeyNameOfUsage(uint8_t usage) {
    // Searches only after the modifier rows, and only plain keys (type key, high byte 0), by usage
    // in the low byte. An empty result clears the shown key text.
    for (int i = kModifierRows; i < kKeyTableRows; ++i) {
        const AssignmentCode c = kKeyTable[i].code;
        if (c.type == code_type::kKey && c.high == 0 && c.low == usage) return kKeyTable[i].name;
    }
    return "";
}

MotionSettings ReadMotion(int direction, const std::string& delay, const std::string& speed,
                          const std::string& count) {
    // Only the low 8 bits of the count are kept; "300" becomes 44.
    return {static_cast<int>(ReadDecimal(delay)), static_cast<int>(ReadDecimal(speed)), direction,
            static_cast<int>(ReadDecimal(count) & 0xFF)};
}

// The inverse of ReadMotion: the decoded settings are written back as edit text.
void ShowMotion(const MotionSettings& m, int& direction, std::string& delay, std::string& speed,
                std::string& count) {
    direction = m.direction;
    delay = Decimal(m.delay);
    speed = Decimal(m.speed);
    count = Decimal(m.count);
}

std::optional<AssignmentCode> BuildKeyboardKey(const KeyEditorState& s) {
    if (!s.capturedKey) {
        // A key of the picker takes the chosen modifier; a modifier, Fn or M key stands alone.
        AssignmentCode code = kKeyPicker[GetPickerKey(s)];
        if (code.type == code_type::kKey && code.low != 0 && s.modifierOption > 0)
            code.high = kOptionModifier[s.modifierOption];
        return code;
    }
    AssignmentCode code = *s.capturedKey;
    // A captured key takes the modifier chosen since; a captured modifier stands alone.
    if (code.low != 0 && s.modifierOption >= 0 &&
        s.modifierOption != OptionOfModifierBits(code.high))
        code.high = kOptionModifier[s.modifierOption];
    return code;
}

std::optional<AssignmentCode> BuildMacro(const KeyEditorState& s) {
    const int count = static_cast<int>(s.macroNames.size());
    // A macro index past the list counts as none.
    const int m = s.macro < count ? s.macro : -1;
    if (m < 0 || count == 0) return std::nullopt;
    if (s.macroRepeat == kMacroRepeatCountEntry)
        return AssignmentCode{code_type::kMacroRepeatCount, static_cast<uint8_t>(m),
                              static_cast<uint8_t>(ReadDecimal(s.macroCycle))};
    // Repeat modes 0-3 go in the low byte; any other entry keeps the stored code.
    if (s.macroRepeat < 0 || s.macroRepeat > 3) return std::nullopt;
    return AssignmentCode{code_type::kMacroRepeatMode, static_cast<uint8_t>(m),
                          static_cast<uint8_t>(s.macroRepeat)};
}

}  // namespace

long ReadDecimal(const std::string& text) {
    // Leading spaces are skipped before strtol. When strtol reads no digits (end == p) the result
    // is 0. Trailing text is ignored, so "12ms" reads 12.
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    return end == p ? 0 : value;
}

void ResetEditorValues(KeyEditorState& s) {
    // The swing and wheel edits, the key picker and the page are left as they are. A macro is
    // selected only when names exist.
    s.mouseButton = s.dpi = s.media = s.system = s.combination = s.gunKey = 0;
    s.macro = s.macroNames.empty() ? -1 : 0;
    s.macroRepeat = 0;
    s.fireInterval = "50";
    s.fireCount = "2";
    s.macroCycle = "1";
}

int FunctionIndexOf(const KeyEditorState& s, int function) {
    // The first entry with this function number, or -1.
    for (size_t i = 0; i < s.functionEntries.size(); ++i)
        if (s.functionEntries[i] == function) return static_cast<int>(i);
    return -1;
}

int FunctionOfEntry(const KeyEditorState& s, int entry) {
    if (entry < 0 || entry >= static_cast<int>(s.functionEntries.size())) return -1;
    return s.functionEntries[entry];
}

void SelectFunctionEntry(KeyEditorState& s, int entry) {
    s.functionEntry = entry;
    // An entry without a function gives page -1. The key page drops any capture and modifier, so
    // BuildKeyboardKey uses the picker row unchanged.
    s.page = FunctionOfEntry(s, entry);
    if (s.page == kFunctionKey) {
        s.keyTextId.clear();
        s.modifierOption = -1;
        s.capturedKey.reset();
    }
}

void ShowCode(KeyEditorState& s, AssignmentCode x) {
    using namespace code_type;
    // `x` is a copy. Marking it type 0 sends a code equal to the default to the factory page.
    if (x == DefaultCode(s.entry)) x.type = 0;
    // Types without a case keep -1 and hide the body below.
    int page = -1;
    switch (x.type) {
        case 0:
            page = kFunctionDefault;
            break;
        case kMouseButton:
            SelectIfFound(s.mouseButton, FindRow(kMouseButtonChoices, x));
            page = kFunctionMouseButton;
            break;
        case kSwing:
            ShowMotion(DecodeSwing(x), s.swingDirection, s.swingDelay, s.swingSpeed, s.swingCount);
            page = kFunctionSwing;
            break;
        case kWheel:
            ShowMotion(DecodeWheel(x), s.wheelDirection, s.wheelDelay, s.wheelSpeed, s.wheelCount);
            page = kFunctionWheel;
            break;
        case kDpi:
            SelectIfFound(s.dpi, FindRow(kDpiChoices, x));
            page = kFunctionDpi;
            break;
        case kRapidFire:
            // High byte is the interval, low byte the count, matching BuildCode.
            s.fireInterval = Decimal(x.high);
            s.fireCount = Decimal(x.low);
            page = kFunctionRapidFire;
            break;
        case kKey: {
            page = kFunctionKey;
            s.capturedKey.reset();
            int row = -1;
            // Stops at the first picker row with the same bytes.
            for (int i = 0; i < kKeyPickerRows && row < 0; ++i)
                if (kKeyPicker[i].SameBytes(x)) row = i;
            if (row >= 0) {
                s.pickerKey = row;
                s.modifierOption = 0;  // a picker row is a key alone
            } else {
                // No picker row: keep the code itself so that saving unchanged keeps it.
                s.capturedKey = x;
                // The modifier option and the key text come from the code's own bytes.
                s.modifierOption = OptionOfModifierBits(x.high);
                s.keyTextId = KeyNameOfUsage(x.low);
            }
            // A key code that is also a combination row opens the combination page instead, but
            // the key page's fields are still filled.
            const int combination = FindRow(kComboChoices, x);
            if (combination >= 0) {
                s.combination = combination;
                page = kFunctionCombination;
            }
            break;
        }
        case kMedia:
            SelectIfFound(s.media, FindRow(kMediaChoices, x));
            page = kFunctionMedia;
            break;
        case kSystem:
            SelectIfFound(s.system, FindRow(kSystemChoices, x));
            page = kFunctionSystem;
            break;
        case kMacroRepeatMode:
        case kMacroRepeatCount: {
            const bool known = x.high < s.macroNames.size();
            const bool repeatCount = x.type == kMacroRepeatCount;
            // An unknown macro index selects no macro. For repeat mode it also selects no repeat
            // entry; for repeat count the entry stays 4 but the count is hidden.
            s.macro = known ? x.high : -1;
            s.macroRepeat = repeatCount ? kMacroRepeatCountEntry : (known ? x.low : -1);
            s.macroCycleVisible = repeatCount && known;
            if (repeatCount) s.macroCycle = Decimal(x.low);
            page = kFunctionMacro;
            break;
        }
        case kGunKey:
            s.gunKey = x.high;
            page = kFunctionGunKey;
            break;
        case kSpecialFunction:
            // Special functions open the combination page without selecting a row.
            page = kFunctionCombination;
            break;
        default:
            break;
    }
    const int entry = page < 0 ? -1 : FunctionIndexOf(s, page);
    // A page the function choice does not offer hides the body and leaves functionEntry and page
    // untouched.
    if (entry < 0) {
        s.bodyVisible = false;
        return;
    }
    s.bodyVisible = true;
    s.functionEntry = entry;
    s.page = page;
}

void ShowKey(KeyEditorState& s, const KeyListEntry& entry) {
    s.entry = entry;
    ShowCode(s, CurrentCode(entry));
}

void ShowDefault(KeyEditorState& s) {
    ShowCode(s, DefaultCode(s.entry));
}

void ShowCurrent(KeyEditorState& s) {
    ShowCode(s, CurrentCode(s.entry));
}

void SetCurrentCode(KeyEditorState& s, AssignmentCode code) {
    tavro::SetCurrentCode(s.entry, code);
}

KeyListEntry BuildCode(KeyEditorState& s) {
    std::optional<AssignmentCode> code;
    // Dispatches on the selected entry's function, not on s.page. Entry -1 falls to the default
    // case.
    switch (FunctionOfEntry(s, s.functionEntry)) {
        case kFunctionMouseButton:
            code = RowCode(kMouseButtonChoices, s.mouseButton);
            break;
        case kFunctionDpi:
            code = RowCode(kDpiChoices, s.dpi);
            break;
        case kFunctionMedia:
            code = RowCode(kMediaChoices, s.media);
            break;
        case kFunctionSystem:
            code = RowCode(kSystemChoices, s.system);
            break;
        case kFunctionCombination:
            code = RowCode(kComboChoices, s.combination);
            break;
        case kFunctionSwing:
            code =
                EncodeSwing(ReadMotion(s.swingDirection, s.swingDelay, s.swingSpeed, s.swingCount));
            break;
        case kFunctionWheel:
            code =
                EncodeWheel(ReadMotion(s.wheelDirection, s.wheelDelay, s.wheelSpeed, s.wheelCount));
            break;
        case kFunctionRapidFire:
            code = AssignmentCode{code_type::kRapidFire,
                                  static_cast<uint8_t>(ReadDecimal(s.fireInterval)),
                                  static_cast<uint8_t>(ReadDecimal(s.fireCount))};
            break;
        case kFunctionKey:
            code = BuildKeyboardKey(s);
            break;
        case kFunctionMacro:
            code = BuildMacro(s);
            break;
        case kFunctionGunKey:
            // A gun key choice of -1 keeps the stored code.
            if (s.gunKey >= 0)
                code = AssignmentCode{code_type::kGunKey, static_cast<uint8_t>(s.gunKey), 0};
            break;
        default:  // the factory function, and entries without a function
            code = DefaultCode(s.entry);
            break;
    }
    // No code keeps the stored current code. A copy of the entry is returned.
    if (code) tavro::SetCurrentCode(s.entry, *code);
    return s.entry;
}

void SelectMacroRepeat(KeyEditorState& s, int entry) {
    s.macroRepeat = entry;
    s.macroCycleVisible = entry == kMacroRepeatCountEntry;
}

void SelectPickerKey(KeyEditorState& s, int row) {
    // Rows outside 0-125 become -1, and GetPickerKey then reads row 0. Dropping the capture lets
    // the picker row win in BuildKeyboardKey.
    s.pickerKey = (row >= 0 && row < kKeyPickerRows) ? row : -1;
    s.capturedKey.reset();
}

int GetPickerKey(const KeyEditorState& s) {
    return s.pickerKey < 0 ? 0 : s.pickerKey;
}

void SelectModifierOption(KeyEditorState& s, int option) {
    s.modifierOption = (option >= 0 && option <= 4) ? option : -1;
}

int GetModifierOption(const KeyEditorState& s) {
    return s.modifierOption;
}

void FillMacroNames(KeyEditorState& s, const std::vector<std::string>& names) {
    // Names are appended to any already held, and the macro selection is cleared.
    s.macroNames.insert(s.macroNames.end(), names.begin(), names.end());
    s.macro = -1;
}

void AddMacroName(KeyEditorState& s, const std::string& name) {
    s.macroNames.push_back(name);
}

void RemoveMacroName(KeyEditorState& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.macroNames.size())) return;
    s.macroNames.erase(s.macroNames.begin() + index);
    // Keeps the selection on the same name: with macro 3 selected, removing index 1 leaves macro
    // 2.
    if (s.macro == index)
        s.macro = -1;
    else if (s.macro > index)
        --s.macro;
}

void SetMacroName(KeyEditorState& s, int index, const std::string& name) {
    // Empty names are refused.
    if (index < 0 || index >= static_cast<int>(s.macroNames.size()) || name.empty()) return;
    s.macroNames[index] = name;
}

bool CaptureKey(KeyEditorState& s, uint8_t scanCode, bool extended) {
    // Only key-type rows with a scan code are taken; anything else leaves the state unchanged.
    const int row = FindKeyRowByScan(scanCode, extended);
    if (row < 0 || kKeyTable[row].code.type != code_type::kKey) return false;
    const AssignmentCode key = kKeyTable[row].code;
    // A modifier row becomes the captured code itself and sets its option; the key text is
    // cleared.
    if (row < kModifierRows) {
        SelectModifierOption(s, OptionOfModifierRow(row));
        s.keyTextId.clear();
        s.capturedKey = key;
    } else {
        // With no option chosen the key goes without a modifier. Otherwise it takes the option's
        // left-hand bit, so option 2 gives high 0x02.
        if (s.modifierOption < 0) SelectModifierOption(s, 0);
        s.capturedKey = AssignmentCode{key.type, kOptionModifier[s.modifierOption], key.low};
        s.keyTextId = kKeyTable[row].name;
    }
    // The capture is stored as the current code at once.
    SetCurrentCode(s, *s.capturedKey);
    return true;
}

}  // namespace tavro
