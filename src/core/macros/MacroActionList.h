// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/macros/MacroEvent.h"

namespace tavro {

// One row of the macro editor's action list: the action and the text of its delay edit.
struct MacroActionRow {
    MacroEvent event;
    std::string delayText;
};

// The selected macro's actions as the macro editor shows them, with its selection. The widget
// mirrors Rows() and Selected(); the operations return 1 when they changed something, 0 when
// there was nothing to do.
class MacroActionList {
  public:
    static constexpr int kMaxRows = 4000;  // recording stops adding rows here

    void Load(const std::vector<MacroEvent>& events);  // nothing selected
    const std::vector<MacroActionRow>& Rows() const { return rows_; }
    int Size() const { return static_cast<int>(rows_.size()); }
    int Selected() const { return selected_; }
    void Select(int row);  // rows outside the list select nothing

    // The user typed into a row's delay edit.
    void SetDelayText(int row, const std::string& text);
    // The actions to save: every delay edit becomes a plain number ("" is 0, "007" is 7, at
    // most 65535), shown and stored in its action as a decimal string.
    std::vector<MacroEvent> NormaliseDelays();

    int MoveActionUp();
    int MoveActionDown();
    int MoveActionToTop();
    int MoveActionToBottom();
    int DeleteAction();  // the neighbour that takes its place is selected
    int DeleteAllActions();

    // Inserts a row after the selected one (it becomes selected); without a selection after
    // row 0 and in an empty list as row 0, both leaving nothing selected. Returns the new
    // row's place.
    int InsertAction(const MacroEvent& event);
    // A mouse button action from the mouse action table by message (0x0201-0x0208,
    // 0x020B/0x020C with variant 0 forward, 1 back), with the fixed delay. -1 for other
    // messages.
    int InsertMouseAction(int message, int variant, uint32_t fixedDelay);
    // A command of the action menu ("left_down", "back_up", "middle_click", ...; any case); a
    // click inserts the press and then the release right after it. 0 for unknown commands.
    int InsertMenuCommand(const std::string& command, uint32_t fixedDelay);
    // A move: direction 0 left, 1 right, 2 up, 3 down; the distance text is kept in 8 bits.
    int InsertMoveAction(int direction, const std::string& distanceText, uint32_t fixedDelay);

    // Used by the recorder.
    void InsertRow(int place, const MacroEvent& event);
    void SetRowDelay(int row, uint32_t ms);  // the action and its edit
    void SetRowEvent(int row, const MacroEvent& event);

  private:
    std::vector<MacroActionRow> rows_;
    int selected_ = -1;
};

// Reading "macro_fixed_time_edit": leading digits as an unsigned number (0 without digits).
// When it differs from the current fixed delay it becomes the fixed delay, capped at 65535,
// and the edit shows it.
struct FixedDelayRead {
    uint32_t delay;
    std::string text;  // what the edit shows afterwards
};
FixedDelayRead ReadFixedDelay(const std::string& text, uint32_t current);

}  // namespace tavro
