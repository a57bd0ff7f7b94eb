// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/macros/MacroActionList.h"

using namespace tavro;

namespace {

// Builds a key-type row whose Delay keeps the given text as is, so cases can feed out-of-range or
// non-numeric delays that the list must handle itself.
MacroEvent Key(int usage, const char* action = "down", const char* delay = "10") {
    MacroEvent e;
    e.Action = action;
    e.Type = macro_type::kKey;
    e.Button = usage;
    e.Delay = delay;
    return e;
}

// Collects each row's Button in row order, so a whole reordering is checked with one vector
// comparison.
std::vector<int> Buttons(const MacroActionList& list) {
    std::vector<int> out;
    for (const auto& r : list.Rows())
        out.push_back(r.event.Button);
    return out;
}

// Buttons 1 to 4 make each row's position easy to trace; every move case starts from a fresh copy
// so no case sees another's changes.
MacroActionList FourRows() {
    MacroActionList list;
    list.Load({Key(1), Key(2), Key(3), Key(4)});
    return list;
}

}  // namespace

TEST(MacroActionList, DelayEditsAreSavedAsPlainNumbers) {
    MacroActionList list;
    // 70000 does not fit the 16-bit delay, so the row's shown text is expected to be capped at
    // load even before any edit.
    list.Load({Key(1, "down", "70000"), Key(2), Key(3), Key(4)});
    EXPECT_EQ(list.Rows()[0].delayText, "65535");  // shown capped
    list.SetDelayText(1, "");
    list.SetDelayText(2, "007");
    list.SetDelayText(3, "999999");
    // NormaliseDelays is expected to turn each delay text into a plain number, writing it back to
    // both the shown text and the stored event and returning the events: empty becomes 0, "007"
    // becomes 7, and anything above 65535 becomes 65535.
    const auto events = list.NormaliseDelays();
    const char* expected[] = {"65535", "0", "7", "65535"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].Delay, expected[i]) << i;
        EXPECT_EQ(list.Rows()[i].delayText, expected[i]) << i;
        EXPECT_EQ(list.Rows()[i].event.Delay, expected[i]) << i;
    }
}

TEST(MacroActionList, MovesAndTheirLimits) {
    struct Case {
        const char* name;
        int selected;
        // Pointer to a no-argument member returning int, so each case names which list operation
        // it calls; the result is 1 when the list changed and 0 when a move at an edge or with no
        // selection is refused.
        int (MacroActionList::*move)();
        std::vector<int> order;
        int selectedAfter;
        int result;
    } cases[] = {
        {"up", 2, &MacroActionList::MoveActionUp, {1, 3, 2, 4}, 1, 1},
        {"down", 1, &MacroActionList::MoveActionDown, {1, 3, 2, 4}, 2, 1},
        {"top", 2, &MacroActionList::MoveActionToTop, {3, 1, 2, 4}, 0, 1},
        {"bottom", 1, &MacroActionList::MoveActionToBottom, {1, 3, 4, 2}, 3, 1},
        {"first up", 0, &MacroActionList::MoveActionUp, {1, 2, 3, 4}, 0, 0},
        {"first to top", 0, &MacroActionList::MoveActionToTop, {1, 2, 3, 4}, 0, 0},
        {"last down", 3, &MacroActionList::MoveActionDown, {1, 2, 3, 4}, 3, 0},
        {"last to bottom", 3, &MacroActionList::MoveActionToBottom, {1, 2, 3, 4}, 3, 0},
        {"none selected", -1, &MacroActionList::MoveActionDown, {1, 2, 3, 4}, -1, 0},
        {"delete", 1, &MacroActionList::DeleteAction, {1, 3, 4}, 1, 1},
        {"delete last", 3, &MacroActionList::DeleteAction, {1, 2, 3}, 2, 1},
        {"delete all", 2, &MacroActionList::DeleteAllActions, {}, -1, 1},
    };
    for (const Case& c : cases) {
        MacroActionList list = FourRows();
        list.Select(c.selected);
        // Trace for "top": selection 2 holds button 3, so the order becomes 3,1,2,4 and the
        // selection follows the row to 0; deleting the last row moves the selection to the new
        // last row, and deleting all leaves -1.
        EXPECT_EQ((list.*c.move)(), c.result) << c.name;
        EXPECT_EQ(Buttons(list), c.order) << c.name;
        EXPECT_EQ(list.Selected(), c.selectedAfter) << c.name;
    }
}

TEST(MacroActionList, MenuInsertions) {
    MacroActionList list;
    // The mixed-case command name is still accepted; a click adds a type 1 press and release that
    // both carry the given delay, and inserting does not create a selection.
    ASSERT_EQ(list.InsertMenuCommand("LEFT_click", 50), 1);
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list.Rows()[0].event, (MacroEvent{"down", 1, 0x01, "50"}));
    EXPECT_EQ(list.Rows()[1].event, (MacroEvent{"up", 1, 0x01, "50"}));
    EXPECT_EQ(list.Rows()[1].delayText, "50");
    EXPECT_EQ(list.Selected(), -1);

    // Without a selection a click still goes in as press then release, after row 0.
    ASSERT_EQ(list.InsertMenuCommand("back_click", 20), 1);
    // The rows are now left press, back press, back release, left release.
    EXPECT_EQ(list.Rows()[1].event, (MacroEvent{"down", 1, 0x08, "20"}));
    EXPECT_EQ(list.Rows()[2].event, (MacroEvent{"up", 1, 0x08, "20"}));

    // With a selection: after it, and the new row is selected.
    list.Select(0);
    // A command ending in "_up" adds only the release row, right after the selected row 0, and the
    // selection moves onto it.
    ASSERT_EQ(list.InsertMenuCommand("forward_up", 5), 1);
    EXPECT_EQ(list.Rows()[1].event, (MacroEvent{"up", 1, 0x10, "5"}));
    EXPECT_EQ(list.Selected(), 1);
    // From selection 1 the click fills rows 2 and 3, and the selection ends on the release, so
    // repeated insertions keep moving forward.
    ASSERT_EQ(list.InsertMenuCommand("right_click", 5), 1);
    EXPECT_EQ(list.Rows()[2].event.Button, 0x02);
    EXPECT_TRUE(list.Rows()[2].event.IsDown());
    EXPECT_FALSE(list.Rows()[3].event.IsDown());
    EXPECT_EQ(list.Selected(), 3);
    // An unknown command returns 0, while this mouse message is refused with -1.
    EXPECT_EQ(list.InsertMenuCommand("wheel_click", 5), 0);
    EXPECT_EQ(list.InsertMouseAction(0x020A, 0, 5), -1);
}

TEST(MacroActionList, MoveInsertionsKeepTheDistanceInABYte) {
    struct Case {
        int direction;
        const char* text;
        MacroEvent event;
    } cases[] = {
        {0, "300", {"down", 4, 44, "50"}},
        {1, "12", {"up", 4, 12, "50"}},
        {2, "", {"down", 5, 0, "50"}},
        {3, "255", {"up", 5, 255, "50"}},
    };
    for (const Case& c : cases) {
        MacroActionList list;
        // Directions 0 to 3 give type 4 or 5 with down or up; the distance keeps only its low
        // byte, so "300" is stored as 300 - 256 = 44 and empty text as 0.
        ASSERT_EQ(list.InsertMoveAction(c.direction, c.text, 50), 0);
        EXPECT_EQ(list.Rows()[0].event, c.event) << c.direction;
    }
    MacroActionList list;
    // Direction 4 is outside the four directions and is refused with -1.
    EXPECT_EQ(list.InsertMoveAction(4, "1", 50), -1);
}

TEST(MacroActionList, FixedDelayInput) {
    struct Case {
        const char* text;
        uint32_t current;
        uint32_t delay;
        const char* shown;
    } cases[] = {
        {"120", 50, 120, "120"}, {"70000", 50, 65535, "65535"}, {"12ab", 50, 12, "12"},
        {"abc", 50, 0, "0"},     {"050", 50, 50, "050"},  // unchanged: the edit keeps its text
    };
    for (const Case& c : cases) {
        // Leading digits are read and capped at 65535, text without digits reads as 0; the
        // returned text is rewritten to the number unless the value equals the current delay,
        // which is why "050" stays as typed.
        const FixedDelayRead r = ReadFixedDelay(c.text, c.current);
        EXPECT_EQ(r.delay, c.delay) << c.text;
        EXPECT_EQ(r.text, c.shown) << c.text;
    }
}
