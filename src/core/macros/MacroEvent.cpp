// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/macros/MacroEvent.h"

#include <cctype>

#include "core/keys/KeyTables.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

// Rows 0-9 are the buttons, a press then a release for each. The two X rows share messages and
// differ only in button. Rows 10-13 are the moves and row 14 is the cursor. Other code finds rows
// by these positions: the first ten, 10 + direction, and 10..13.
const MouseActionRow kMouseActions[kMouseActionRows] = {
    {0x0201, 0x01, macro_type::kMouseButton, true, "mouse_key_left"},
    {0x0202, 0x01, macro_type::kMouseButton, false, "mouse_key_left"},
    {0x0204, 0x02, macro_type::kMouseButton, true, "mouse_key_right"},
    {0x0205, 0x02, macro_type::kMouseButton, false, "mouse_key_right"},
    {0x0207, 0x04, macro_type::kMouseButton, true, "mouse_key_middle"},
    {0x0208, 0x04, macro_type::kMouseButton, false, "mouse_key_middle"},
    {0x020B, 0x10, macro_type::kMouseButton, true, "mouse_key_forward"},
    {0x020C, 0x10, macro_type::kMouseButton, false, "mouse_key_forward"},
    {0x020B, 0x08, macro_type::kMouseButton, true, "mouse_key_back"},
    {0x020C, 0x08, macro_type::kMouseButton, false, "mouse_key_back"},
    {0, 0, macro_type::kMoveX, true, "mouse_move_to_left_text"},
    {0, 0, macro_type::kMoveX, false, "mouse_move_to_right_text"},
    {0, 0, macro_type::kMoveY, true, "mouse_move_to_up_text"},
    {0, 0, macro_type::kMoveY, false, "mouse_move_to_down_text"},
    {0x020A, 0, 0, false, "mouse_cursor_text"},
};

// Stops at the first non-digit, so "12ab" gives 12 and text starting with a non-digit gives 0. It
// saturates at 0xFFFFFFFF.
uint32_t LeadingDigits(const std::string& text) {
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so the value is below 2^32 before the next multiply and
        // uint64_t cannot overflow.
        if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

// A string delay is read by its leading digits. A numeric delay below 0 counts as 0. Either way
// the result is clamped by ClampMacroDelay.
uint16_t MacroEvent::DelayMs() const {
    uint64_t value = 0;
    if (Delay.isString()) {
        value = LeadingDigits(Delay.asString());
    } else {
        const int64_t n = JsonInt(Delay);
        value = n < 0 ? 0 : static_cast<uint64_t>(n);
    }
    return ClampMacroDelay(value);
}

Json::Value MacroEvent::ToJson() const {
    Json::Value e(Json::objectValue);
    e["Action"] = Action;
    e["Type"] = Type;
    e["Button"] = Button;
    // Stored as-is, string or number, so a loaded event saves in the same form.
    e["Delay"] = Delay;
    return e;
}

MacroEvent MacroEvent::FromJson(const Json::Value& object) {
    MacroEvent e;
    e.Action = JsonString(object, "Action");
    e.Type = static_cast<int>(JsonInt(object, "Type"));
    e.Button = static_cast<int>(JsonInt(object, "Button"));
    const Json::Value& delay = JsonMember(object, "Delay");
    // A string delay is kept as a string. Anything else becomes a 64-bit integer through JsonInt.
    e.Delay = delay.isString() ? delay : Json::Value(static_cast<Json::Int64>(JsonInt(delay)));
    return e;
}

std::vector<MacroEvent> EventsOf(const Json::Value& document) {
    std::vector<MacroEvent> events;
    const Json::Value& list = JsonMember(document, "Events");
    // A missing or non-array "Events" member yields no events.
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i)
        events.push_back(MacroEvent::FromJson(list[i]));
    return events;
}

Json::Value EventsToJson(const std::vector<MacroEvent>& events) {
    Json::Value list(Json::arrayValue);
    for (const MacroEvent& e : events)
        list.append(e.ToJson());
    return list;
}

MacroEvent EventOfMouseRow(int row) {
    MacroEvent e;
    // An out-of-range row gives a default-constructed event.
    if (row < 0 || row >= kMouseActionRows) return e;
    e.Action = kMouseActions[row].down ? "down" : "up";
    e.Type = kMouseActions[row].type;
    e.Button = kMouseActions[row].button;
    return e;
}

MacroEventView DescribeEvent(const MacroEvent& event) {
    MacroEventView v;
    const char* pressStyle = event.IsDown() ? "macro_label_down_style" : "macro_label_up_style";
    switch (event.Type) {
        case macro_type::kKey:
            v.keyboard = true;
            v.actionStyle = pressStyle;
            // Starts after the modifier rows and takes the first plain key whose low byte equals
            // Button.
            for (int i = kModifierRows; i < kKeyTableRows && v.nameId.empty(); ++i) {
                const AssignmentCode c = kKeyTable[i].code;
                if (c.type == code_type::kKey && c.high == 0 && c.low == event.Button)
                    v.nameId = kKeyTable[i].name;
            }
            break;
        case macro_type::kModifier:
            v.keyboard = true;
            v.actionStyle = pressStyle;
            for (int i = 0; i < kModifierRows && v.nameId.empty(); ++i)
                if (kKeyTable[i].code.high == event.Button) v.nameId = kKeyTable[i].name;
            break;
        case macro_type::kMouseButton:
            v.actionStyle = pressStyle;
            // Press and release rows share a name, so the first button match is enough.
            for (int i = 0; i < 10 && v.nameId.empty(); ++i)
                if (kMouseActions[i].button == event.Button) v.nameId = kMouseActions[i].name;
            break;
        case macro_type::kMoveX:
        case macro_type::kMoveY:
            v.actionStyle = "macro_label_text_style";
            // For a move, Button holds the distance. The name comes from the axis and press flag:
            // a kMoveY release gives "mouse_move_to_down_text".
            v.actionText = std::to_string(event.Button);
            for (int i = 10; i < 14; ++i)
                if (kMouseActions[i].type == event.Type && kMouseActions[i].down == event.IsDown())
                    v.nameId = kMouseActions[i].name;
            break;
        default:  // other mouse actions have no name
            v.actionStyle = "macro_label_text_style";
            break;
    }
    return v;
}

}  // namespace tavro
