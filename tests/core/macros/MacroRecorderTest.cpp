// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/macros/MacroRecorder.h"

using namespace tavro;

namespace {

// Scan codes fed to the recorder; the rows show them recorded as button 4 for kA, 5 for kB, 27 for
// kX, 28 for kY and 0x3E for kF5.
constexpr uint8_t kA = 0x1E, kB = 0x30, kX = 0x2D, kY = 0x15, kF5 = 0x3F;

// A recorder on a clock the test moves.
class Recorder : public ::testing::Test {
  protected:
    // The clock returns the fixture's now, so a case moves time by changing now between calls.
    Recorder() : recorder([this] { return now; }) {}

    bool Key(int message, uint8_t scan, RecordPlacement p = RecordPlacement::Append,
             bool extended = false) {
        // Returns whether the call added or changed a row.
        return recorder.RecordKey(list, p, message, scan, extended);
    }
    bool Press(uint8_t scan, RecordPlacement p = RecordPlacement::Append) {
        return Key(kMsgKeyDown, scan, p);
    }
    bool Release(uint8_t scan, RecordPlacement p = RecordPlacement::Append) {
        return Key(kMsgKeyUp, scan, p);
    }
    bool Mouse(int message, RecordPlacement p = RecordPlacement::Append, int x = 500, int y = 500,
               uint32_t data = 0) {
        return recorder.RecordMouse(list, p, message, x, y, data);
    }
    // Rows as "Button down/up delay".
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (const auto& r : list.Rows()) {
            // String delays print as they are; an integer delay prints "#" and its first
            // character, so the integer 0 ("#0") is told apart from the string "0".
            const std::string delay = r.event.Delay.isString()
                                          ? r.event.Delay.asString()
                                          : "#" + r.event.Delay.toStyledString().substr(0, 1);
            out.push_back(std::to_string(r.event.Button) + (r.event.IsDown() ? " down " : " up ") +
                          delay);
        }
        return out;
    }
    // Start is called without clearing the list, so rows from earlier starts stay unless Load
    // replaces them.
    void StartOn(std::vector<MacroEvent> events, int selected, int mode, uint32_t fixed = 50) {
        list.Load(events);
        list.Select(selected);
        recorder.Start(mode, fixed);
    }
    static std::vector<MacroEvent> Existing(int n) {
        std::vector<MacroEvent> events;
        for (int i = 0; i < n; ++i)
            events.push_back({"down", 10, 100 + i, "9"});
        return events;
    }

    uint32_t now = 1000;
    MacroActionList list;
    MacroRecorder recorder;
};

}  // namespace

TEST_F(Recorder, HeldKeysAndInterleavedKeys) {
    recorder.Start(kTimeZero, 50);
    EXPECT_TRUE(Press(kA));
    EXPECT_EQ(Rows(), std::vector<std::string>{"4 down #0"});  // the integer 0 of a first action
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(Press(kA));  // the key repeats while held
    EXPECT_TRUE(Release(kA));
    EXPECT_EQ(list.Size(), 2);

    list.Load({});
    EXPECT_TRUE(Press(kA));
    EXPECT_TRUE(Press(kB));
    EXPECT_TRUE(Release(kA));
    EXPECT_TRUE(Release(kB));
    EXPECT_TRUE(Press(kB));  // B's release cleared the memory
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"4 down 0", "5 down 0", "4 up 0", "5 up 0", "5 down 0"}));
    // The selection follows the last appended row.
    EXPECT_EQ(list.Selected(), 4);

    // Modifiers record as type 9 with their bit; keys outside the table are dropped.
    list.Load({});
    EXPECT_TRUE(Key(kMsgSysKeyDown, 0x38, RecordPlacement::Append, true));  // right Alt
    EXPECT_EQ(list.Rows()[0].event.Type, macro_type::kModifier);
    EXPECT_EQ(list.Rows()[0].event.Button, 0x40);
    EXPECT_FALSE(Press(0x00));
    EXPECT_TRUE(Key(kMsgKeyDown, 0x45, RecordPlacement::Append, true));  // Num Lock is recorded
    // Num Lock with the extended flag is expected as button 0x53.
    EXPECT_EQ(list.Rows()[1].event.Button, 0x53);
}

TEST_F(Recorder, DelaysByTimeMode) {
    struct Case {
        int mode;
        std::vector<std::string> rows;
    } cases[] = {
        {kTimeMeasured, {"4 down 120", "4 up 0"}},
        {kTimeFixed, {"4 down 50", "4 up 50"}},
        {kTimeZero, {"4 down 0", "4 up 0"}},
    };
    // Each row's delay is the time until the next event, written when that event arrives: in
    // measured mode the press gets the 120 ms up to its release and the last row keeps 0; the 30
    // ms before the first press is not recorded.
    for (const Case& c : cases) {
        StartOn({}, -1, c.mode);
        now += 30;
        ASSERT_TRUE(Press(kA));
        now += 120;
        ASSERT_TRUE(Release(kA));
        EXPECT_EQ(Rows(), c.rows) << c.mode;
    }
}

TEST_F(Recorder, LongPausesAreCappedAndTheClockMayWrap) {
    StartOn({}, -1, kTimeMeasured);
    ASSERT_TRUE(Press(kA));
    now += 2 * 60 * 1000;
    ASSERT_TRUE(Release(kA));
    // Two minutes is 120000 ms, above the 16-bit delay, so the press row gets 65535.
    EXPECT_EQ(list.Rows()[0].event.Delay, "65535");

    now = 0xFFFFFFF0u;
    recorder.Start(kTimeMeasured, 50);
    ASSERT_TRUE(Press(kB));
    now = 0x10;  // the tick count wrapped: 32 ms later
    ASSERT_TRUE(Release(kB));
    // Unsigned subtraction across the wrap: 0x10 + (0x100000000 - 0xFFFFFFF0) = 16 + 16 = 32; it
    // lands on row 2 because the first two rows are kept.
    EXPECT_EQ(list.Rows()[2].event.Delay, "32");
}

TEST_F(Recorder, InsertingBeforeTheSelection) {
    StartOn({}, -1, kTimeZero);
    ASSERT_TRUE(Press(kA));  // an earlier insertion: the has-previous value is set
    StartOn(Existing(4), 2, kTimeZero);
    for (uint8_t key : {kX, kY}) {
        ASSERT_TRUE(Press(key, RecordPlacement::Before));
        ASSERT_TRUE(Release(key, RecordPlacement::Before));
    }
    // With has-previous set, the row just before the insertion point (101) gets the new delay,
    // here 0 in zero mode; rows after the insertion keep theirs.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"100 down 9", "101 down 0", "27 down 0", "27 up 0",
                                        "28 down 0", "28 up 0", "102 down 9", "103 down 9"}));
    EXPECT_EQ(list.Selected(), 6);  // the row that was selected

    // Before row 0 the new first action carries the integer 0.
    StartOn(Existing(2), 0, kTimeFixed, 40);
    ASSERT_TRUE(Press(kA, RecordPlacement::Before));
    EXPECT_EQ(Rows()[0], "4 down #0");
    EXPECT_EQ(list.Selected(), 1);
}

TEST_F(Recorder, InsertingAfterTheSelectionMeasuresFromTheStart) {
    StartOn({}, -1, kTimeZero);
    ASSERT_TRUE(Press(kA));
    StartOn(Existing(4), 2, kTimeMeasured);
    now += 700;
    ASSERT_TRUE(Press(kX, RecordPlacement::After));
    now += 40;
    ASSERT_TRUE(Release(kX, RecordPlacement::After));
    // The selected row 102 gets the 700 ms since Start, the new press gets 40, the last new row
    // gets 0, and row 103 keeps its delay.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"100 down 9", "101 down 9", "102 down 700",
                                                "27 down 40", "27 up 0", "103 down 9"}));
    EXPECT_EQ(list.Selected(), 4);

    // Nothing selected: before and after record nothing.
    list.Select(-1);
    EXPECT_FALSE(Press(kY, RecordPlacement::Before));
    EXPECT_FALSE(Mouse(0x0201, RecordPlacement::After));
}

TEST_F(Recorder, TheFirstInsertionEverGivesNoDelayBack) {
    StartOn(Existing(2), 1, kTimeMeasured);
    now += 300;
    ASSERT_TRUE(Press(kX, RecordPlacement::After));
    // With no earlier insertion, the selected row keeps its delay, and afterwards HasPrevious is
    // set.
    EXPECT_EQ(list.Rows()[1].event.Delay, "9");
    EXPECT_TRUE(recorder.HasPrevious());
}

TEST_F(Recorder, ReplacingKeepsActionAndDelay) {
    StartOn({{"up", 10, 4, "77"}, {"down", 1, 1, "5"}}, 0, kTimeZero);
    ASSERT_TRUE(Press(kF5, RecordPlacement::Replace));
    // Replace swaps only Type and Button: the row keeps its up action and delay 77.
    EXPECT_EQ(list.Rows()[0].event, (MacroEvent{"up", 10, 0x3E, "77"}));
    // The release writes over the same row, so the row count stays 2.
    EXPECT_TRUE(Release(kF5, RecordPlacement::Replace));  // the release replaces it again
    EXPECT_EQ(list.Size(), 2);

    list.Select(1);
    ASSERT_TRUE(Mouse(0x0204, RecordPlacement::Replace));
    EXPECT_EQ(list.Rows()[1].event, (MacroEvent{"down", 1, 0x02, "5"}));
    ASSERT_TRUE(Press(0x1D, RecordPlacement::Replace));  // a key onto a mouse row
    // A key over a mouse row becomes a type 9 row with button 0x01, still keeping action and
    // delay.
    EXPECT_EQ(list.Rows()[1].event, (MacroEvent{"down", 9, 0x01, "5"}));

    list.Select(-1);
    EXPECT_FALSE(Press(kB, RecordPlacement::Replace));
}

TEST_F(Recorder, MouseButtonsAndTheStopButton) {
    recorder.SetStopButtonRect({100, 100, 180, 130});
    StartOn({}, -1, kTimeZero);
    // The left press and release inside the stop rectangle are not recorded.
    EXPECT_FALSE(Mouse(0x0201, RecordPlacement::Append, 120, 110));  // the click that stops
    EXPECT_FALSE(Mouse(0x0202, RecordPlacement::Append, 120, 110));
    EXPECT_TRUE(Mouse(0x0201, RecordPlacement::Append, 300, 110));  // elsewhere
    // The same message twice in a row is dropped.
    EXPECT_FALSE(Mouse(0x0201));                                    // the same message again
    EXPECT_TRUE(Mouse(0x0202));
    EXPECT_TRUE(Mouse(0x0204, RecordPlacement::Append, 120, 110));  // only the left button stops
    EXPECT_TRUE(Mouse(0x020B, RecordPlacement::Append, 0, 0, 2u << 16));
    EXPECT_TRUE(Mouse(0x020C, RecordPlacement::Append, 0, 0, 1u << 16));
    // The high 16 bits of data choose the button: 2 is recorded as 16 and 1 as 8, while 3 records
    // nothing.
    EXPECT_FALSE(Mouse(0x020B, RecordPlacement::Append, 0, 0, 3u << 16));
    EXPECT_FALSE(Mouse(0x020A));  // the wheel is not recorded
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"1 down 0", "1 up 0", "2 down 0", "16 down 0", "8 up 0"}));
    EXPECT_EQ(list.Rows()[0].event.Type, macro_type::kMouseButton);
}

TEST_F(Recorder, FourThousandRowsAtMost) {
    // A list already at kMaxRows rows refuses the press and stays the same size.
    std::vector<MacroEvent> events(MacroActionList::kMaxRows, MacroEvent{"down", 10, 4, "1"});
    StartOn(events, -1, kTimeMeasured);
    now += 80;
    EXPECT_FALSE(Press(kA));
    EXPECT_EQ(list.Size(), MacroActionList::kMaxRows);
    list.DeleteAllActions();
    // After clearing, A's release is still recorded although its press was refused.
    EXPECT_TRUE(Release(kA));
}
