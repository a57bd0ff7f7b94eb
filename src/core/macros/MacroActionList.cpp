// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/macros/MacroActionList.h"

#include <utility>

#include "core/keys/KeyEditor.h"
#include "core/platform/Text.h"

namespace tavro {

namespace {

// The delay text starts as the clamped number from DelayMs, so a stored "007" shows as "7".
MacroActionRow RowOf(const MacroEvent& event) {
    return {event, std::to_string(event.DelayMs())};
}

}  // namespace

// Replaces every row. The selection is cleared even if it was valid.
void MacroActionList::Load(const std::vector<MacroEvent>& events) {
    rows_.clear();
    for (const MacroEvent& e : events)
        rows_.push_back(RowOf(e));
    selected_ = -1;
}

void MacroActionList::Select(int row) {
    selected_ = (row >= 0 && row < Size()) ? row : -1;
}

// Only stores the text. It is parsed when NormaliseDelays runs.
void MacroActionList::SetDelayText(int row, const std::string& text) {
    if (row >= 0 && row < Size()) rows_[row].delayText = text;
}

std::vector<MacroEvent> MacroActionList::NormaliseDelays() {
    std::vector<MacroEvent> events;
    for (MacroActionRow& row : rows_) {
        // Leading digits of whatever was typed: "12ms" becomes 12, and text with no leading digit
        // becomes 0.
        row.event.SetDelay(LeadingDigits(row.delayText));
        // Read back from the stored Delay, so the edit shows exactly what will be saved.
        row.delayText = row.event.Delay.asString();
        events.push_back(row.event);
    }
    return events;
}

// Nothing happens with no selection or with the first row selected. The selection follows the
// moved row.
int MacroActionList::MoveActionUp() {
    if (selected_ <= 0) return 0;
    std::swap(rows_[selected_], rows_[selected_ - 1]);
    --selected_;
    return 1;
}

// Nothing happens with no selection or with the last row selected.
int MacroActionList::MoveActionDown() {
    if (selected_ < 0 || selected_ + 1 >= Size()) return 0;
    std::swap(rows_[selected_], rows_[selected_ + 1]);
    ++selected_;
    return 1;
}

// Erase-then-insert keeps the other rows in order. For example, A B C with C selected becomes C A
// B.
int MacroActionList::MoveActionToTop() {
    if (selected_ <= 0) return 0;
    MacroActionRow row = std::move(rows_[selected_]);
    rows_.erase(rows_.begin() + selected_);
    rows_.insert(rows_.begin(), std::move(row));
    selected_ = 0;
    return 1;
}

// For example, A B C with A selected becomes B C A, and row 2 is selected.
int MacroActionList::MoveActionToBottom() {
    if (selected_ < 0 || selected_ + 1 >= Size()) return 0;
    MacroActionRow row = std::move(rows_[selected_]);
    rows_.erase(rows_.begin() + selected_);
    rows_.push_back(std::move(row));
    selected_ = Size() - 1;
    return 1;
}

int MacroActionList::DeleteAction() {
    if (selected_ < 0) return 0;
    rows_.erase(rows_.begin() + selected_);
    // The next row slides into the freed index. After deleting the last row the selection moves
    // back one, and in a now-empty list it becomes -1.
    if (selected_ >= Size()) selected_ = Size() - 1;
    return 1;
}

// Returns 0 for a list that was already empty.
int MacroActionList::DeleteAllActions() {
    const bool had = !rows_.empty();
    rows_.clear();
    selected_ = -1;
    return had ? 1 : 0;
}

// The place is clamped into 0..Size(). The selection is not adjusted, so callers that insert above
// it must fix it themselves.
void MacroActionList::InsertRow(int place, const MacroEvent& event) {
    if (place < 0) place = 0;
    if (place > Size()) place = Size();
    rows_.insert(rows_.begin() + place, RowOf(event));
}

void MacroActionList::SetRowDelay(int row, uint32_t ms) {
    if (row < 0 || row >= Size()) return;
    rows_[row].event.SetDelay(ms);
    // The edit text is rebuilt from DelayMs, so it shows the value as stored and clamped.
    rows_[row].delayText = std::to_string(rows_[row].event.DelayMs());
}

void MacroActionList::SetRowEvent(int row, const MacroEvent& event) {
    // The whole row is rebuilt, so text typed into its delay edit is discarded.
    if (row >= 0 && row < Size()) rows_[row] = RowOf(event);
}

int MacroActionList::InsertAction(const MacroEvent& event) {
    const int had = selected_;
    selected_ = -1;
    // For example, with row 2 selected the new row goes to 3 and becomes selected. In a non-empty
    // list with no selection it goes to 1, and the selection stays -1.
    const int place = had >= 0 ? had + 1 : (rows_.empty() ? 0 : 1);
    InsertRow(place, event);
    if (had >= 0) selected_ = place;
    return place;
}

int MacroActionList::InsertMouseAction(int message, int variant, uint32_t fixedDelay) {
    int row = -1;
    // Only the ten button rows are searched. The loop stops at the first row that fits.
    for (int i = 0; i < 10 && row < 0; ++i) {
        if (kMouseActions[i].message != message) continue;
        // The X button messages have two rows each: forward first, then back.
        const bool xButton = message == 0x020B || message == 0x020C;
        // For the X messages, variant 1 takes the row with button 0x08 and variant 0 takes the
        // other one.
        if (!xButton || (variant == 1) == (kMouseActions[i].button == 0x08)) row = i;
    }
    // An unknown message inserts nothing.
    if (row < 0) return -1;
    MacroEvent event = EventOfMouseRow(row);
    event.SetDelay(fixedDelay);
    return InsertAction(event);
}

// Each name is tried with "_down", "_up" and "_click", ignoring case. The first match returns.
int MacroActionList::InsertMenuCommand(const std::string& command, uint32_t fixedDelay) {
    struct Button {
        const char* name;
        int down;
        int up;
        int variant;
    };
    static const Button kButtons[] = {{"left", 0x0201, 0x0202, 0},
                                      {"right", 0x0204, 0x0205, 0},
                                      {"middle", 0x0207, 0x0208, 0},
                                      {"forward", 0x020B, 0x020C, 0},
                                      {"back", 0x020B, 0x020C, 1}};
    for (const Button& b : kButtons) {
        const std::string name = b.name;
        if (EqualsIgnoreCase(command, name + "_down"))
            return InsertMouseAction(b.down, b.variant, fixedDelay) >= 0 ? 1 : 0;
        if (EqualsIgnoreCase(command, name + "_up"))
            return InsertMouseAction(b.up, b.variant, fixedDelay) >= 0 ? 1 : 0;
        if (EqualsIgnoreCase(command, name + "_click")) {
            // The release goes right after the press, whatever the selection.
            const int place = InsertMouseAction(b.down, b.variant, fixedDelay);
            // InsertMouseAction has already moved any selection onto the press, so had is -1 only
            // when nothing was selected.
            const int had = selected_;
            // A copy of the press with only Action changed, so Type, Button and delay match.
            MacroEvent up = rows_[place].event;
            up.Action = "up";
            InsertRow(place + 1, up);
            // With a selection, the release becomes selected so that a further insert lands after
            // the pair.
            if (had >= 0) selected_ = place + 1;
            return 1;
        }
    }
    return 0;
}

int MacroActionList::InsertMoveAction(int direction, const std::string& distanceText,
                                      uint32_t fixedDelay) {
    if (direction < 0 || direction > 3) return -1;
    // Table rows 10-13 hold the moves in direction order. Left and up are marked as presses, right
    // and down as releases, and Action records that.
    const MouseActionRow& row = kMouseActions[10 + direction];
    MacroEvent event;
    event.Action = row.down ? "down" : "up";
    event.Type = row.type;
    // Only the low 8 bits are kept: a distance read as 300 is stored as 44.
    event.Button = static_cast<int>(ReadDecimal(distanceText) & 0xFF);
    event.SetDelay(fixedDelay);
    return InsertAction(event);
}

FixedDelayRead ReadFixedDelay(const std::string& text, uint32_t current) {
    const uint32_t value = LeadingDigits(text);
    // An unchanged value keeps the text exactly as typed, for example "12abc" with a current delay
    // of 12.
    if (value == current) return {current, text};
    const uint32_t delay = ClampMacroDelay(value);
    return {delay, std::to_string(delay)};
}

}  // namespace tavro
