// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavro {

// Macro action types ("Type").
namespace macro_type {
inline constexpr int kMouseButton = 1;
inline constexpr int kMoveX = 4;  // "down" moves left, "up" right
inline constexpr int kMoveY = 5;  // "down" moves up, "up" down
inline constexpr int kModifier = 9;
inline constexpr int kKey = 10;
}  // namespace macro_type

inline constexpr uint16_t kMaxMacroDelay = 65535;
// Every macro pause, recorded, typed or read from a file, is held to what the device's event
// record carries (16 bits) here.
constexpr uint16_t ClampMacroDelay(uint64_t ms) {
    return static_cast<uint16_t>(ms > kMaxMacroDelay ? kMaxMacroDelay : ms);
}

// The number the leading digits of a text spell (0 without digits), saturating at 0xFFFFFFFF.
uint32_t LeadingDigits(const std::string& text);

// One macro action: a press or release (or a relative move) and the pause after it.
struct MacroEvent {
    std::string Action = "down";  // "down" or "up"
    int Type = 0;
    int Button = 0;
    // The pause in ms as the file holds it: a decimal string, or the integer 0 that a first
    // recorded action carries until the next save.
    Json::Value Delay = "0";

    bool IsDown() const { return Action == "down"; }
    // The pause as a number: strings read as decimal, values above 65535 count as 65535.
    uint16_t DelayMs() const;
    void SetDelay(uint32_t ms) { Delay = std::to_string(ClampMacroDelay(ms)); }

    Json::Value ToJson() const;
    static MacroEvent FromJson(const Json::Value& object);
    bool operator==(const MacroEvent&) const = default;
};

// Reads the "Events" array of a macro or fire-key document.
std::vector<MacroEvent> EventsOf(const Json::Value& document);
Json::Value EventsToJson(const std::vector<MacroEvent>& events);

// How an action is shown: the language key of its name (empty when it has none), whether it is
// a keyboard action, the style of its action label and that label's text (the distance of a
// move).
struct MacroEventView {
    std::string nameId;
    bool keyboard = false;
    std::string actionStyle;
    std::string actionText;
};
MacroEventView DescribeEvent(const MacroEvent& event);

// The mouse action table: recorded mouse messages, menu-inserted buttons and moves.
struct MouseActionRow {
    int message;  // the mouse message that records it, 0 for moves
    int button;
    int type;
    bool down;
    const char* name;
};
inline constexpr int kMouseActionRows = 15;
extern const MouseActionRow kMouseActions[kMouseActionRows];
MacroEvent EventOfMouseRow(int row);

}  // namespace tavro
