// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <functional>

#include "core/macros/MacroActionList.h"

namespace tavro {

// Where recorded actions go: appended, before or after the selected action, or replacing the
// selected action's key or button.
enum class RecordPlacement { Append = 0, Before = 1, After = 2, Replace = 3 };

// How recorded actions get their delays: 1 the measured time to the next action, 2 the fixed
// delay, 3 none.
enum RecordTimeMode : int { kTimeMeasured = 1, kTimeFixed = 2, kTimeZero = 3 };

// Keyboard and mouse messages of recorded input events.
inline constexpr int kMsgKeyDown = 256;
inline constexpr int kMsgKeyUp = 257;
inline constexpr int kMsgSysKeyDown = 260;
inline constexpr int kMsgSysKeyUp = 261;

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The macro recorder: turns input events into actions of a macro's action list. Each handler
// (four placements for keys, four for the mouse) drops a repeat of its last event: a held key
// repeats its press, and a mouse message equal to the previous one is dropped. The memories last
// as long as the recorder, across recordings.
class MacroRecorder {
  public:
    using TickSource = std::function<uint32_t()>;
    explicit MacroRecorder(TickSource tick = {});

    // A recording starts: measured delays count from now.
    void Start(int timeMode, uint32_t fixedDelay);
    int TimeMode() const { return timeMode_; }
    // Screen rectangle of the stop button: the click that ends a recording is not recorded.
    void SetStopButtonRect(const ScreenRect& rect) { stopButton_ = rect; }
    // Set by the first action the recorder places, never cleared: from then on each placed
    // action gives its delay to the action before it.
    bool HasPrevious() const { return hasPrevious_; }

    // A key message (256/260 press, 257/261 release) with its set-1 scan code. True when the
    // list changed.
    bool RecordKey(MacroActionList& list, RecordPlacement placement, int message, uint8_t scan,
                   bool extended);
    // A mouse button message (0x0201-0x0208, 0x020B/0x020C) at a screen position; the high 16
    // bits of mouseData give the X button (1 back, 2 forward).
    bool RecordMouse(MacroActionList& list, RecordPlacement placement, int message, int x, int y,
                     uint32_t mouseData);

  private:
    struct KeyMemory {
        uint8_t scan = 0;
        bool extended = false;
    };
    bool Place(MacroActionList& list, RecordPlacement placement, const MacroEvent& event);
    bool Replace(MacroActionList& list, const MacroEvent& event);
    uint32_t NextDelay();

    TickSource tick_;
    int timeMode_ = kTimeMeasured;
    uint32_t fixedDelay_ = 50;
    uint32_t lastTick_ = 0;
    bool hasPrevious_ = false;
    KeyMemory keyMemory_[4];
    int mouseMemory_[4] = {0, 0, 0, 0};
    ScreenRect stopButton_;
};

}  // namespace tavro
