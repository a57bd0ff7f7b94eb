// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/keys/AssignmentCode.h"
#include "core/profiles/ProfileRecords.h"

namespace tavro {

// Function numbers: the pages of "function_switch_tablayout" and the user data of the entries
// of "keyset_function_combo".
enum KeyFunction : int {
    kFunctionDefault = 0,
    kFunctionMouseButton = 1,
    kFunctionSwing = 2,
    kFunctionWheel = 3,
    kFunctionDpi = 4,
    kFunctionRapidFire = 5,
    kFunctionKey = 6,
    kFunctionMedia = 7,
    kFunctionSystem = 8,
    kFunctionMacro = 9,
    kFunctionGunKey = 10,
    kFunctionCombination = 11,
};

// Entry of "keyset_macro_over_combo" that means "repeat a number of times" (0-3 are modes).
inline constexpr int kMacroRepeatCountEntry = 4;

// What the key assignment editor shows: the widget mirrors every field into its controls and
// writes user input back before calling the functions below. Choice entries are -1 when
// nothing is selected; edits hold their text.
struct KeyEditorState {
    // "keyset_function_combo": the function number of each entry (-1 for empty user data).
    std::vector<int> functionEntries;
    int functionEntry = -1;
    int page = kFunctionDefault;  // "function_switch_tablayout"
    bool bodyVisible = false;     // "keyset_layout"

    int mouseButton = 0;  // "keyset_mousekey_combo"
    int dpi = 0;          // "keyset_mousedpi_combo"
    int media = 0;        // "keyset_media_combo"
    int system = 0;       // "keyset_system_combo"
    int combination = 0;  // "keyset_combokey_combo"
    int gunKey = 0;       // "keyset_gunkey_combo"
    int swingDirection = 0;
    std::string swingDelay, swingSpeed, swingCount;
    int wheelDirection = 0;
    std::string wheelDelay, wheelSpeed, wheelCount;
    std::string fireInterval = "50", fireCount = "2";

    int pickerKey = -1;       // the selected option "keyboard_key_" + row
    int modifierOption = -1;  // the selected option "key_ComBox_check_" + 0-4 (0 = none)
    std::string keyTextId;    // language key shown in "keyset_keyboard_text_edit"
    // A key captured from the keyboard (or a keyboard code the picker has no row for); page 6
    // builds it, with the chosen modifier, instead of the picker row.
    std::optional<AssignmentCode> capturedKey;

    std::vector<std::string> macroNames;  // "keyset_macro_combo"
    int macro = -1;
    int macroRepeat = 0;  // "keyset_macro_over_combo"
    bool macroCycleVisible = false;
    std::string macroCycle = "1";

    // The selected key: current code (first half) and default code (second half).
    KeyListEntry entry;
};

// Choices back to entry 0, rapid fire 50 ms and 2 clicks, macro repeat count 1.
void ResetEditorValues(KeyEditorState& s);

// "keyset_function_combo" entry whose function number is `function`, or -1.
int FunctionIndexOf(const KeyEditorState& s, int function);
// Function number of an entry, or -1.
int FunctionOfEntry(const KeyEditorState& s, int entry);
// The user picked another function: its page is shown; the keyboard page starts a fresh capture.
void SelectFunctionEntry(KeyEditorState& s, int entry);

// Shows a code: fills the controls of its function and selects its page; a code equal to the
// key's default shows the factory page; a code without a page (or whose function the page does
// not offer) hides the editor body.
void ShowCode(KeyEditorState& s, AssignmentCode code);
void ShowKey(KeyEditorState& s, const KeyListEntry& entry);
void ShowDefault(KeyEditorState& s);
void ShowCurrent(KeyEditorState& s);
void SetCurrentCode(KeyEditorState& s, AssignmentCode code);  // without showing it
// Builds the code of the selected function from the controls, stores it as the current code
// and returns the key's entry. A function whose choice has nothing selected (a macro code
// without a macro, say) keeps the stored current code.
KeyListEntry BuildCode(KeyEditorState& s);

// The repeat choice of the macro page: entry 4 (a number of times) shows the count.
void SelectMacroRepeat(KeyEditorState& s, int entry);
// A picker row is a key alone until a modifier option (1-4) is chosen, which it then takes;
// modifiers, Fn and the M keys of the picker stand alone.
void SelectPickerKey(KeyEditorState& s, int row);          // none for rows outside 0-125
int GetPickerKey(const KeyEditorState& s);                 // 0 when none is selected
void SelectModifierOption(KeyEditorState& s, int option);  // none outside 0-4
int GetModifierOption(const KeyEditorState& s);

void FillMacroNames(KeyEditorState& s, const std::vector<std::string>& names);
void AddMacroName(KeyEditorState& s, const std::string& name);
void RemoveMacroName(KeyEditorState& s, int index);
void SetMacroName(KeyEditorState& s, int index, const std::string& name);

// A key event while capturing a single key (set-1 scan code and extended flag). A modifier
// selects its modifier option; another key becomes the current code with the chosen modifier
// and its name is shown. True when the code was taken: the caller then saves it as the
// "key_butt_keysave" button does. Keys outside the key table's scan-code rows are ignored.
bool CaptureKey(KeyEditorState& s, uint8_t scanCode, bool extended);

// Decimal text as the editor's edits read it: leading digits (with a sign), otherwise 0.
long ReadDecimal(const std::string& text);

}  // namespace tavro
