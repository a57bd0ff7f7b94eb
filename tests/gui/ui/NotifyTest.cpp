// SPDX-License-Identifier: GPL-2.0-or-later
#include <QListView>

#include "gui/ui/ColorPalette.h"
#include "gui/ui/List.h"
#include "gui/ui/UiTestSupport.h"

using namespace tavro;
using namespace tavro::test;

// Each test gets its own window built from controls.xml, and the test is stopped unless that
// window becomes active, because the focus and key events in several tests only reach controls of
// an active window.
class Notifications : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        wnd = Open(QStringLiteral("controls.xml"));
        wnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(wnd.get()));
    }
    // Looks up a control by name and type and reports a missing one without stopping the test, so
    // the returned pointer can be null; EXPECT is used because gtest's ASSERT macros only work in
    // functions that return void.
    template <class T>
    T* Find(const char* name) {
        T* c = wnd->FindControl<T>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Owned by the fixture, so every test starts from a fresh window and an empty record of
    // notices.
    std::unique_ptr<TestWnd> wnd;
};

TEST_F(Notifications, ButtonClickAndProgrammaticChanges) {
    auto* btn = Find<CButtonUI>("btn");
    QTest::mouseClick(btn, Qt::LeftButton, {}, Mid(btn));
    btn->SetText(QStringLiteral("Again"));
    btn->SetEnabled(false);
    // Changing text and enabled state from code adds no notice, and a disabled button ignores the
    // click, so the single earlier click is all that is recorded.
    QTest::mouseClick(btn, Qt::LeftButton, {}, Mid(btn));  // disabled: nothing
    // A recorded notice holds its type, the sender's name, wParam and lParam; a plain click
    // carries 0 in both.
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"click", "btn", 0, 0}}));
}

TEST_F(Notifications, OptionGroupKeepsOneSelection) {
    auto* a = Find<COptionUI>("opt_a");
    auto* b = Find<COptionUI>("opt_b");
    auto* toggle = Find<COptionUI>("toggle");
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(a->GetGroup(), QStringLiteral("modes"));

    // Selecting b in the group clears a, yet only b reports click and selectchanged; a sends
    // nothing when it loses the selection.
    QTest::mouseClick(b, Qt::LeftButton, {}, Mid(b));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    // Clicking the selected option of a group keeps it selected and changes nothing.
    QTest::mouseClick(b, Qt::LeftButton, {}, Mid(b));
    EXPECT_TRUE(b->IsSelected());
    // An option without a group toggles.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, Mid(toggle));
    // Each click flips an ungrouped option, so two clicks leave it cleared and give two
    // click/selectchanged pairs.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, Mid(toggle));
    EXPECT_FALSE(toggle->IsSelected());
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"click", "opt_b", 0, 0},
                                            {"selectchanged", "opt_b", 0, 0},
                                            {"click", "opt_b", 0, 0},
                                            {"click", "toggle", 0, 0},
                                            {"selectchanged", "toggle", 0, 0},
                                            {"click", "toggle", 0, 0},
                                            {"selectchanged", "toggle", 0, 0}}));

    wnd->seen.clear();
    // Selecting from code moves the group's selection silently; the extra true argument on the
    // next call asks for a selectchanged notice.
    a->Selected(true);
    EXPECT_FALSE(b->IsSelected());
    EXPECT_TRUE(wnd->seen.empty());
    b->Selected(true, true);
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"selectchanged", "opt_b", 0, 0}}));
    // A selection can be cleared from code, leaving none selected.
    b->Selected(false);
    EXPECT_FALSE(a->IsSelected() || b->IsSelected());
    // Both options stay members of the group after the selection is cleared, so membership does
    // not depend on selection.
    EXPECT_EQ(wnd->PaintManager().GetOptionGroup(QStringLiteral("modes")).size(), 2);
}

TEST_F(Notifications, CheckBoxClickAndSetCheck) {
    auto* check = Find<CCheckBoxUI>("check");
    QTest::mouseClick(check, Qt::LeftButton, {}, Mid(check));
    EXPECT_TRUE(check->GetCheck());
    check->SetCheck(false);
    EXPECT_FALSE(check->GetCheck());
    EXPECT_EQ(wnd->seen,
              (std::vector<Seen>{{"click", "check", 0, 0}, {"selectchanged", "check", 0, 0}}));
}

TEST_F(Notifications, ComboSelectsWithAndWithoutNotice) {
    auto* combo = Find<CComboUI>("combo");
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->GetItemUserData(2), QStringLiteral("2"));

    // Selecting from code is silent unless the second argument asks for a notice, as the next call
    // does.
    combo->SelectItem(1);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_TRUE(wnd->seen.empty());
    combo->SelectItem(2, true);
    // itemselect carries the new index in wParam and the previous one in lParam: 2 and 1 here.
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"itemselect", "combo", 2, 1}}));

    // The user's choice from the keyboard; a hidden item is skipped.
    wnd->seen.clear();
    combo->SelectItem(0);
    combo->SetItemVisible(1, false);
    EXPECT_FALSE(combo->IsItemVisible(1));
    combo->setFocus();
    // From item 0, Down skips the hidden item 1 and lands on 2, so the notice reads 2 and 0.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"itemselect", "combo", 2, 0}}));
    EXPECT_TRUE(qobject_cast<QListView*>(combo->view())->isRowHidden(1));

    // Items are added with user data and removed; -1 clears the selection.
    const int at = combo->AddItem(QStringLiteral("three"), QStringLiteral("3"));
    EXPECT_EQ(combo->GetItemText(at), QStringLiteral("three"));
    // Removing index 0 shifts the rest down, so the item whose user data is "1" moves to index 0.
    EXPECT_TRUE(combo->RemoveAt(0));
    EXPECT_EQ(combo->GetItemUserData(0), QStringLiteral("1"));
    EXPECT_TRUE(combo->SelectItem(-1));
    EXPECT_EQ(combo->GetCurSel(), -1);
    // An index past the end is refused, while -1 is accepted and clears the selection.
    EXPECT_FALSE(combo->SelectItem(7));
    // Adding, removing and selecting from code add no notices, so only the keyboard selection
    // stays recorded.
    EXPECT_EQ(wnd->seen.size(), 1u);
}

TEST_F(Notifications, EditTypingEnterAndFocusLoss) {
    auto* digits = Find<CEditUI>("digits");
    auto* plain = Find<CEditUI>("plain");
    digits->setFocus();
    // Only the accepted keys 7 and 9 each produce a textchanged; the refused letter produces none.
    QTest::keyClicks(digits, QStringLiteral("7a9"));  // letters are refused
    EXPECT_EQ(digits->GetText(), QStringLiteral("79"));
    // Clamping the text to 50 on Return produces no textchanged, only the return notice.
    QTest::keyClick(digits, Qt::Key_Return);  // out of range: brought to the maximum
    EXPECT_EQ(digits->GetText(), QStringLiteral("50"));
    plain->setFocus();  // focus leaves the digits
    // Setting text from code, with focus elsewhere, sends no notice.
    digits->SetText(QStringLiteral("3"));
    EXPECT_EQ(digits->GetText(), QStringLiteral("3"));
    EXPECT_EQ(plain->maxLength(), 8);  // the <Default class="Edit"> of res.xml
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"setfocus", "digits", 0, 0},
                                            {"textchanged", "digits", 0, 0},
                                            {"textchanged", "digits", 0, 0},
                                            {"return", "digits", 0, 0},
                                            {"killfocus", "digits", 0, 0},
                                            {"setfocus", "plain", 0, 0}}));
}

TEST_F(Notifications, RichEditSendsReturnInsteadOfANewLine) {
    auto* rich = Find<CRichEditUI>("rich");
    rich->setFocus();
    QTest::keyClicks(rich, QStringLiteral("ab"));
    // Return gives a return notice and no third textchanged, because no line break is inserted.
    QTest::keyClick(rich, Qt::Key_Return);
    // Text set from code raises no textchanged, as with the plain edit.
    rich->SetText(QStringLiteral("set"));
    EXPECT_EQ(rich->GetText(), QStringLiteral("set"));
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"setfocus", "rich", 0, 0},
                                            {"textchanged", "rich", 0, 0},
                                            {"textchanged", "rich", 0, 0},
                                            {"return", "rich", 0, 0}}));
}

TEST_F(Notifications, SliderDragSendsMovesThenTheValueOnRelease) {
    auto* slider = Find<CSliderUI>("slider");
    const QPoint start(4, slider->height() / 2);  // on the handle at value 0
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    QTest::mouseMove(slider, start + QPoint(slider->width() / 4, 0));
    QTest::mouseMove(slider, start + QPoint(slider->width() / 2, 0));
    // Dragging to half the width should settle well inside the range; the 30 to 70 bounds allow
    // for the handle's width and start offset.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(slider->width() / 2, 0));
    const int settled = slider->GetValue();
    EXPECT_GT(settled, 30);
    EXPECT_LT(settled, 70);

    const auto moves = wnd->Of(QStringLiteral("movevaluechanged"));
    // Each mouse move reports a movevaluechanged; the last one already holds the value that the
    // single valuechanged on release repeats.
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves.back().wParam, settled);
    ASSERT_FALSE(wnd->seen.empty());
    EXPECT_EQ(wnd->seen.back(), (Seen{"valuechanged", "slider", settled, 0}));
    EXPECT_EQ(wnd->Of(QStringLiteral("valuechanged")).size(), 1u);

    // A key moves it by a step and settles at once; setting a value from code says nothing.
    wnd->seen.clear();
    slider->setFocus();
    // One Right key adds one step and reports valuechanged at once; the later SetValue and
    // SetMaxValue calls stay silent.
    QTest::keyClick(slider, Qt::Key_Right);
    slider->SetValue(10);
    slider->SetMaxValue(5);
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"valuechanged", "slider", settled + 1, 0}}));
}

TEST_F(Notifications, ListRowsClickSelectAndActivate) {
    auto* list = Find<CListUI>("list");
    ASSERT_EQ(list->GetCount(), 3);
    ASSERT_NE(list->GetHeader(), nullptr);
    auto* row1 = Find<CListTextElementUI>("row1");
    auto* row2 = Find<CListContainerElementUI>("row2");
    // Indexes start at 0, so row1 is the second row, and its column 0 text is kept when column 1
    // is set.
    EXPECT_EQ(row1->GetIndex(), 1);
    row1->SetText(1, QStringLiteral("v"));
    EXPECT_EQ(row1->GetText(0), QStringLiteral("second"));
    EXPECT_EQ(row1->GetText(1), QStringLiteral("v"));

    // No row was selected before, so this itemselect reads 1 and -1.
    QTest::mouseClick(row1, Qt::LeftButton, {}, Mid(row1));
    EXPECT_EQ(list->GetCurSel(), 1);
    // A label inside a row passes the click on to its row.
    CControlUI* label = wnd->FindControl(QStringLiteral("row2_label"));
    // The click on the label selects row2, giving 2 and 1; itemclick names the row as sender, not
    // the list.
    QTest::mouseClick(label->Widget(), Qt::LeftButton, {}, Mid(label));
    // The double click adds itemactivate, sent from row2 itself.
    QTest::mouseDClick(row2, Qt::LeftButton, {}, Mid(row2));
    EXPECT_TRUE(row2->IsSelected());
    EXPECT_FALSE(row1->IsSelected());
    EXPECT_EQ(wnd->Of(QStringLiteral("itemselect")),
              (std::vector<Seen>{{"itemselect", "list", 1, -1}, {"itemselect", "list", 2, 1}}));
    EXPECT_EQ(wnd->Of(QStringLiteral("itemclick")).front(), (Seen{"itemclick", "row1", 0, 0}));
    EXPECT_EQ(wnd->Of(QStringLiteral("itemactivate")),
              (std::vector<Seen>{{"itemactivate", "row2", 0, 0}}));

    wnd->seen.clear();
    list->SelectItem(0);
    EXPECT_EQ(list->GetCurSel(), 0);
    // Removing row1 renumbers row2 to 1; selecting and removing from code add no notices.
    ASSERT_TRUE(list->Remove(row1));
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(row2->GetIndex(), 1);
    EXPECT_TRUE(wnd->seen.empty());
}

TEST_F(Notifications, ColorPalettePicksOnRelease) {
    auto* palette = Find<CColorPaletteUI>("palette");
    // A colour set from code is silent, and pressing alone is silent too; only the release reports
    // colorchanged.
    palette->SetSelectColor(QColor(255, 0, 0));
    EXPECT_TRUE(wnd->seen.empty());
    // Top right of the field: full saturation and value, at the hue shown. A drag may run
    // past the field; the colour stays at its edge.
    QTest::mousePress(palette, Qt::LeftButton, {}, QPoint(palette->width() - 9, 8));
    EXPECT_TRUE(wnd->seen.empty());
    // The release point lies outside the widget, so the picked colour is held at the field's
    // top-right edge.
    QTest::mouseRelease(palette, Qt::LeftButton, {}, QPoint(palette->width() + 5, -5));
    ASSERT_EQ(wnd->seen.size(), 1u);
    EXPECT_EQ(wnd->seen[0].type, QStringLiteral("colorchanged"));
    EXPECT_EQ(wnd->seen[0].wParam, qint64(0xFFFF0000u));
    // Bottom left of the field: black whatever the hue.
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(8, palette->height() - 14 - 10 - 8 - 1));
    EXPECT_EQ(palette->GetSelectColor().value(), 0);
    EXPECT_EQ(wnd->seen.size(), 2u);
}

TEST_F(Notifications, TimersById) {
    CControlUI* btn = wnd->FindControl(QStringLiteral("btn"));
    CPaintManagerUI& pm = wnd->PaintManager();
    // Timer 7 is one-shot: its receiver kills it; timer 8 runs on.
    struct OneShot : INotifyUI {
        CPaintManagerUI* pm;
        int fired7 = 0, fired8 = 0;
        void Notify(TNotifyUI& msg) override {
            if (msg.type != QLatin1String("timer")) return;
            if (msg.wParam == 7) {
                ++fired7;
                // Killing timer 7 inside its own notice is what makes it fire only once.
                pm->KillTimer(msg.sender, 7);
            } else if (msg.wParam == 8) {
                ++fired8;
            }
        }
    } receiver;
    receiver.pm = &pm;
    pm.AddNotifier(&receiver);
    ASSERT_TRUE(pm.SetTimer(btn, 7, 5));
    ASSERT_TRUE(pm.SetTimer(btn, 8, 5));
    // Waits up to 5000 ms for timer 8 to fire three times, which also gives timer 7 time to show
    // that it stopped after one firing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.fired8 >= 3; }, 5000));
    EXPECT_EQ(receiver.fired7, 1);
    // Killing a timer that is already gone returns false; a live one returns true.
    EXPECT_FALSE(pm.KillTimer(btn, 7));
    EXPECT_TRUE(pm.KillTimer(btn, 8));
    const int after = receiver.fired8;
    // After the kill, no more timer 8 firings arrive within 30 ms.
    QTest::qWait(30);
    EXPECT_EQ(receiver.fired8, after);
    // The receiver is a local object, so it is removed before it goes out of scope, and the
    // manager stops calling into it.
    pm.RemoveNotifier(&receiver);
}
