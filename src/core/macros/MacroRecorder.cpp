// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/macros/MacroRecorder.h"

#include "core/keys/KeyTables.h"
#include "core/platform/Time.h"

namespace tavro {

// An empty tick source falls back to the platform tick count, so a caller can pass its own clock.
MacroRecorder::MacroRecorder(TickSource tick)
    : tick_(tick ? std::move(tick) : TickSource([] { return TickCount(); })) {}

void MacroRecorder::Start(int timeMode, uint32_t fixedDelay) {
    timeMode_ = timeMode;
    fixedDelay_ = fixedDelay;
    // Measured delays count from this tick, so Start must come before the first recorded action of
    // a recording.
    lastTick_ = tick_();
}

uint32_t MacroRecorder::NextDelay() {
    switch (timeMode_) {
        case kTimeMeasured: {
            const uint32_t now = tick_();
            // Unsigned subtraction survives a wrap of the tick count: lastTick_ 0xFFFFFFFE and now
            // 5 give an elapsed time of 7.
            const uint32_t elapsed = now - lastTick_;  // wraps like the tick count
            lastTick_ = now;
            return ClampMacroDelay(elapsed);
        }
        case kTimeFixed:
            return fixedDelay_;
        default:
            return 0;
    }
}

bool MacroRecorder::Place(MacroActionList& list, RecordPlacement placement,
                          const MacroEvent& recorded) {
    if (placement == RecordPlacement::Replace) return Replace(list, recorded);
    const int s = list.Selected();
    // Before and After need a selection; Append works on an unselected list.
    if (placement != RecordPlacement::Append && s < 0) return false;
    if (list.Size() >= MacroActionList::kMaxRows) return false;
    // The clock advances only for an action that will be placed, so a rejected one leaves its time
    // counted toward the next.
    const uint32_t d = NextDelay();

    int place = list.Size();
    int previous = place - 1;  // the row that takes d
    if (placement == RecordPlacement::Before) {
        place = s;
        previous = s - 1;
    } else if (placement == RecordPlacement::After) {
        place = s + 1;
        previous = s;
    }
    MacroEvent event = recorded;
    // The new action's own pause is unknown until the next action arrives, so it gets a
    // placeholder: the integer 0 when it becomes the first row, the fixed delay in fixed mode, and
    // "0" otherwise.
    if (list.Size() == 0 || (placement == RecordPlacement::Before && s == 0))
        event.Delay = 0;  // a first action carries the integer 0 until it is saved
    else
        event.SetDelay(timeMode_ == kTimeFixed ? fixedDelay_ : 0);
    list.InsertRow(place, event);
    // The measured pause belongs to the action before the new one. For example, After with s=2
    // inserts at 3 and gives row 2 the pause, while Append on four rows inserts at 4 and gives row
    // 3 the pause.
    if (hasPrevious_ && previous >= 0) list.SetRowDelay(previous, d);
    hasPrevious_ = true;
    // For Before, s+1 is the originally selected row pushed down, so further Before recordings
    // land in order ahead of it.
    list.Select(placement == RecordPlacement::Append ? list.Size() - 1 : s + 1);
    return true;
}

bool MacroRecorder::Replace(MacroActionList& list, const MacroEvent& recorded) {
    const int s = list.Selected();
    if (s < 0) return false;
    // No delay is taken here, so the clock keeps counting from the last placed action.
    MacroEvent event = list.Rows()[s].event;  // its action and delay stay
    event.Type = recorded.Type;
    event.Button = recorded.Button;
    list.SetRowEvent(s, event);
    return true;
}

bool MacroRecorder::RecordKey(MacroActionList& list, RecordPlacement placement, int message,
                              uint8_t scan, bool extended) {
    // This check comes before the repeat memory is touched, so a rejected event is not remembered.
    if (placement == RecordPlacement::Replace && list.Selected() < 0) return false;
    KeyMemory& memory = keyMemory_[static_cast<int>(placement)];
    const bool down = message == kMsgKeyDown || message == kMsgSysKeyDown;
    // Each placement keeps its own memory. Only releasing the remembered key clears it; releasing
    // another key leaves it set.
    const bool same = memory.scan == scan && memory.extended == extended;
    if (down) {
        if (same) return false;  // a held key repeats its press
        memory = {scan, extended};
    } else if (same) {
        memory = {};
    }
    const int row = FindKeyRowByScan(scan, extended);
    if (row < 0) return false;
    const AssignmentCode code = kKeyTable[row].code;
    MacroEvent event;
    event.Action = down ? "down" : "up";
    // A key with a low code byte records as a key, one with only a high byte as a modifier, and
    // one with neither is not recorded.
    if (code.low != 0) {
        event.Type = macro_type::kKey;
        event.Button = code.low;
    } else if (code.high != 0) {
        event.Type = macro_type::kModifier;
        event.Button = code.high;
    } else {
        return false;
    }
    return Place(list, placement, event);
}

bool MacroRecorder::RecordMouse(MacroActionList& list, RecordPlacement placement, int message,
                                int x, int y, uint32_t mouseData) {
    if (placement == RecordPlacement::Replace && list.Selected() < 0) return false;
    int row = -1;
    // X button messages pick their row by the button in mouseData's high word; other messages are
    // looked up in the first six table rows.
    if (message == 0x020B || message == 0x020C) {
        const uint32_t xButton = mouseData >> 16;
        if (xButton == 2) row = message == 0x020B ? 6 : 7;
        if (xButton == 1) row = message == 0x020B ? 8 : 9;
    } else {
        for (int i = 0; i < 6 && row < 0; ++i)
            if (kMouseActions[i].message == message) row = i;
    }
    if (row < 0) return false;
    int& memory = mouseMemory_[static_cast<int>(placement)];
    if (memory == message) return false;
    memory = message;
    // The message is remembered before this check, so a left click on the stop button still counts
    // as the last message even though it is not recorded.
    if ((message == 0x0201 || message == 0x0202) && stopButton_.Contains(x, y)) return false;
    return Place(list, placement, EventOfMouseRow(row));
}

}  // namespace tavro
