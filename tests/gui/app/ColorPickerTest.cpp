// SPDX-License-Identifier: GPL-2.0-or-later
// The colour picker over the main window: its inputs, its favourites kept across openings,
// its results, and one picker at a time.

#include <QApplication>
#include <QTimer>

#include "core/profiles/ColourOptions.h"
#include "core/profiles/JsonFile.h"
#include "gui/app/AppTestSupport.h"
#include "gui/lighting/ColorPicker.h"
#include "gui/ui/ColorPalette.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class ColourPicker : public Shell {
  protected:
    // Builds a picker owned by the caller and parented to the main window, and sets the colour
    // before showing it. EXPECT is used rather than ASSERT because gtest's ASSERT macros can only
    // return from functions that return void. Dropping the returned pointer destroys the picker.
    std::unique_ptr<CColorSelectWnd> Open(const QColor& colour) {
        auto picker = std::make_unique<CColorSelectWnd>(wnd.get());
        EXPECT_TRUE(picker->Create());
        EXPECT_TRUE(picker->BuildErrors().isEmpty())
            << picker->BuildErrors().join('\n').toStdString();
        picker->SetCurrentColour(colour);
        picker->show();
        return picker;
    }
    static CControlUI* In(CColorSelectWnd& picker, const QString& name) {
        return picker.FindControl(name);
    }
    // The picker's controls are looked up by name, and a name that is missing or belongs to a
    // non-option control gives nullptr. The ASSERT_NE failure then leaves only this helper, and
    // the calling test goes on.
    static void Choose(CColorSelectWnd& picker, const QString& option) {
        auto* o = dynamic_cast<COptionUI*>(In(picker, option));
        ASSERT_NE(o, nullptr);
        QTest::mouseClick(o, Qt::LeftButton);
    }
};

}  // namespace

// Leaving the blue edit (killfocus) makes the picker read all three edits at once. In the cases,
// 999 and 256 become 255 and the edit shows the clamped number. An empty edit reads as 0 and shows
// "0". A non-number such as "x" also reads as 0, but its text is left as typed.
TEST_F(ColourPicker, TypedValuesAreReadAsTheUserMeantThem) {
    const struct {
        const char *r, *g, *b;
        QColor colour;
        const char *shownR, *shownG, *shownB;  // what the edits show afterwards
    } cases[] = {
        {"10", "20", "30", QColor(10, 20, 30), "10", "20", "30"},
        {"10", "20", "999", QColor(10, 20, 255), "10", "20", "255"},
        {"10", "", "30", QColor(10, 0, 30), "10", "0", "30"},
        {"x", "256", "0", QColor(0, 255, 0), "x", "255", "0"},
    };
    auto picker = Open(Qt::white);
    for (const auto& c : cases) {
        In(*picker, QStringLiteral("color_edit_r"))->SetText(QLatin1String(c.r));
        In(*picker, QStringLiteral("color_edit_g"))->SetText(QLatin1String(c.g));
        In(*picker, QStringLiteral("color_edit_b"))->SetText(QLatin1String(c.b));
        In(*picker, QStringLiteral("color_edit_b"))->SendNotify(QStringLiteral("killfocus"));
        EXPECT_EQ(picker->GetCurrentColour(), c.colour) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(In(*picker, QStringLiteral("color_show_btn"))->GetBkColor(), c.colour);
        EXPECT_EQ(In(*picker, QStringLiteral("color_edit_r"))->GetText(), QLatin1String(c.shownR));
        EXPECT_EQ(In(*picker, QStringLiteral("color_edit_g"))->GetText(), QLatin1String(c.shownG));
        EXPECT_EQ(In(*picker, QStringLiteral("color_edit_b"))->GetText(), QLatin1String(c.shownB));
    }
}

// The inner block destroys the first picker before the stored options are read back.
TEST_F(ColourPicker, AnEmptyFavouriteTakesTheNextColourAndKeepsIt) {
    const QColor violet(0x80, 0x20, 0xC0);
    {
        auto picker = Open(Qt::white);
        // Nothing has been stored yet in the fresh data folder, so the options come from the
        // defaults.
        EXPECT_EQ(picker->OptionsOrigin(), ColourOptionsOrigin::Default);
        Choose(*picker, QStringLiteral("collect_color_option_3"));
        EXPECT_EQ(picker->SelectedFavourite(), 3);
        EXPECT_EQ(picker->GetCurrentColour(), QColor(Qt::white));  // an empty slot only waits
        picker->FindControl<CColorPaletteUI>(QStringLiteral("Pallet"))
            ->SendNotify(QStringLiteral("colorchanged"), qint64(violet.rgba()));
        EXPECT_EQ(picker->GetCurrentColour(), violet);
        // A preset chosen afterwards is remembered as the last preset.
        Choose(*picker, QStringLiteral("color_option_7"));
        EXPECT_EQ(picker->SelectedPreset(), 7);
    }
    // The store is read from the user data folder, with the default data folder given as well.
    const ColourOptions stored = ColourOptionStore(UserDataDir(), DefaultDataDir()).Load();
    ASSERT_TRUE(stored.favourites[3]);
    EXPECT_TRUE(stored.favourites[3]->filled);
    EXPECT_EQ(stored.selectedPreset, 7);

    // Opened again: the slot holds the preset chosen last (it stayed selected), and no
    // favourite is selected.
    auto again = Open(Qt::black);
    CControlUI* slot = In(*again, QStringLiteral("collect_color_option_3"));
    // A filled favourite carries "1" as its user data, and an empty one carries an empty string,
    // as slot 4 shows.
    EXPECT_EQ(slot->GetUserData(), QStringLiteral("1"));
    EXPECT_EQ(slot->GetBkColor().rgba(), stored.favourites[3]->colour);
    EXPECT_EQ(again->SelectedFavourite(), -1);
    EXPECT_EQ(again->SelectedPreset(), 7);
    EXPECT_EQ(In(*again, QStringLiteral("collect_color_option_4"))->GetUserData(), QString());
}

TEST_F(ColourPicker, TheColourCycleIsOfferedOnlyWhenAskedAndAnyColourChosenEndsIt) {
    auto picker = Open(QColor(10, 20, 30));
    auto* cycle = picker->FindControl<CCheckBoxUI>(QStringLiteral("7color"));
    CControlUI* show = In(*picker, QStringLiteral("color_show_btn"));
    ASSERT_NE(cycle, nullptr);
    // The cycle checkbox can only be ticked once the picker offers it.
    picker->ShowMulticolour(true);
    ASSERT_TRUE(cycle->isEnabled());
    QTest::mouseClick(cycle, Qt::LeftButton);
    EXPECT_TRUE(picker->IsMulticolour());
    // While the cycle is on, the preview button shows an image instead of a plain colour.
    EXPECT_FALSE(show->GetBkImage().isEmpty());
    // A preset is a single colour: the cycle ends, and its tick goes with it.
    Choose(*picker, QStringLiteral("color_option_2"));
    EXPECT_FALSE(picker->IsMulticolour());
    EXPECT_FALSE(cycle->GetCheck());
    EXPECT_TRUE(show->GetBkImage().isEmpty());

    QTest::mouseClick(cycle, Qt::LeftButton);
    ASSERT_TRUE(picker->IsMulticolour());
    // Withdrawn (as the DPI stages do): off, unticked and out of reach.
    picker->ShowMulticolour(false);
    EXPECT_FALSE(picker->IsMulticolour());
    EXPECT_FALSE(cycle->GetCheck());
    EXPECT_FALSE(cycle->isEnabled());
    EXPECT_FALSE(In(*picker, QStringLiteral("7color_layout"))->IsVisible());
}

// Each case ends the modal picker with a different button, and only okbtn makes ChooseColour
// return true.
TEST_F(ColourPicker, TheMainWindowOpensOnePickerAndGivesItsResult) {
    const struct {
        const char* button;
        bool chosen;
    } cases[] = {{"okbtn", true}, {"laterbtn", false}, {"closebtn", false}};
    for (const auto& c : cases) {
        // This starts as true so that the check below fails if the timer never ran.
        bool secondOpened = true;
        // ChooseColour runs the picker modally, so this 50 ms timer fires inside that modal loop.
        // By then the picker is the active modal widget.
        QTimer::singleShot(50, wnd.get(), [&] {
            QWidget* open = QApplication::activeModalWidget();
            auto* picker = dynamic_cast<CColorSelectWnd*>(open);
            ASSERT_NE(picker, nullptr);
            QColor other(Qt::blue);
            secondOpened = wnd->ChooseColour(other);  // one at a time: refused at once
            QTest::mouseClick(picker->FindControl<CButtonUI>(QLatin1String(c.button)),
                              Qt::LeftButton);
        });
        QColor colour(12, 34, 56);
        EXPECT_EQ(wnd->ChooseColour(colour), c.chosen) << c.button;
        EXPECT_FALSE(secondOpened) << c.button;
        // The picker opens on this colour and is not changed, so even OK leaves the caller's
        // colour as it was.
        EXPECT_EQ(colour, QColor(12, 34, 56)) << c.button;  // OK without a change: as it was
    }

    // Only the accepted DPI values.
    auto picker = Open(Qt::white);
    // 144 is taken as it is, while 100 is not an accepted value and the picker falls back to 96.
    picker->SetWindowDpi(144);
    EXPECT_EQ(picker->PaintManager().GetDPI(), 144);
    picker->SetWindowDpi(100);
    EXPECT_EQ(picker->PaintManager().GetDPI(), 96);
}
