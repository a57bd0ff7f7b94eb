// SPDX-License-Identifier: GPL-2.0-or-later
// The key buttons of device pictures, their select panel and the picture buttons.

#include <json/json.h>

#include "gui/ui/HandImgButton.h"
#include "gui/ui/KeyButtons.h"
#include "gui/ui/UiTestSupport.h"

using namespace tavro;
using namespace tavro::test;

class KeyPicture : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        auto& factory = CControlFactory::GetInstance();
        factory.RegistControl(QStringLiteral("CSelectPanelUI"), [] { return new CSelectPanelUI; });
        factory.RegistControl(QStringLiteral("CDeviceKeyButtonUI"),
                              [] { return new CDeviceKeyButtonUI; });
        factory.RegistControl(QStringLiteral("CHandImgButtonUI"),
                              [] { return new CHandImgButtonUI; });
        factory.RegistControl(QStringLiteral("CHandImgSelectButtonUI"),
                              [] { return new CHandImgSelectButtonUI; });
        wnd = Open(QStringLiteral("keys.xml"));
        panel = wnd->FindControl<CSelectPanelUI>(QStringLiteral("panel"));
        for (int i = 0; i < 3; ++i)
            keys[i] = wnd->FindControl<CDeviceKeyButtonUI>(QStringLiteral("key_%1").arg(i));
        ASSERT_TRUE(panel && keys[0] && keys[1] && keys[2]);
    }
    // A drag with the left button over the panel, in the panel's coordinates; `from` may lie
    // on a key, which then gets the press.
    void Drag(QPoint from, QPoint to) {
        QWidget* first = panel->childAt(from);
        QWidget* target = first ? first : panel;
        const QPoint offset = target->mapTo(panel, QPoint());
        QTest::mousePress(target, Qt::LeftButton, {}, from - offset);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(target, from + (to - from) * step / 4 - offset);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to - offset);
    }
    std::vector<int> Flags() const {
        return {keys[0]->GetDragSelected(), keys[1]->GetDragSelected(), keys[2]->GetDragSelected()};
    }

    std::unique_ptr<TestWnd> wnd;
    CSelectPanelUI* panel = nullptr;
    CDeviceKeyButtonUI* keys[3] = {};
};

TEST_F(KeyPicture, DragMarksTheKeysItMeetsWithoutClickingTheFirst) {
    const struct {
        QPoint from, to;
        std::vector<int> flags;
    } drags[] = {
        {{20, 20}, {60, 50}, {1, 1, 0}},     // from a key over the next one
        {{15, 15}, {35, 35}, {1, 0, 0}},     // within the key it started on: no click
        {{150, 70}, {215, 115}, {0, 0, 1}},  // from the panel; a disabled key is marked too
        {{90, 5}, {95, 115}, {0, 0, 0}},     // between the keys: none
    };
    for (const auto& d : drags) {
        wnd->seen.clear();
        Drag(d.from, d.to);
        EXPECT_EQ(Flags(), d.flags) << d.from.x() << "," << d.from.y();
        EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"click_select_end", "panel", 0, 0}}));
        EXPECT_FALSE(panel->IsDragging());
    }
    EXPECT_EQ(panel->GetSelectionRect(), QRect(QPoint(90, 5), QPoint(95, 115)));

    // A click is a click: it ends no selection and keeps the flags.
    wnd->seen.clear();
    Drag({20, 20}, {21, 21});
    EXPECT_EQ(wnd->seen, (std::vector<Seen>{{"click", "key_0", 0, 0}}));
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0}));
}

TEST_F(KeyPicture, DoubleClickOnAnEnabledKeySendsDbclick) {
    QTest::mouseDClick(keys[1], Qt::LeftButton, {}, Mid(keys[1]));
    QTest::mouseDClick(keys[2], Qt::LeftButton, {}, Mid(keys[2]));  // disabled
    EXPECT_EQ(wnd->Of(QStringLiteral("dbclick")), (std::vector<Seen>{{"dbclick", "key_1", 0, 0}}));
}

TEST_F(KeyPicture, LightIsDrawnInTheColourItWasGiven) {
    CDeviceKeyButtonUI& key = *keys[0];
    const struct {
        uint32_t packed;
        int alpha;
        bool show;
        bool changed;  // does the button look different now?
    } steps[] = {
        {PackKeyLight(10, 200, 30), 255, false, false},  // hidden: only stored
        {PackKeyLight(10, 200, 30), 255, true, true},
        {PackKeyLight(10, 200, 30), 255, true, false},  // the same again
        {PackKeyLight(10, 200, 30), 300, true, false},  // alpha is at most 255
        {PackKeyLight(250, 0, 90), 255, true, true},
        {PackKeyLight(250, 0, 90), 0, true, true},  // alpha 0: dark
    };
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(key.SetLight(steps[i].packed, steps[i].alpha, steps[i].show), steps[i].changed)
            << i;

    // Red, green and blue come back as given, on the screen as in the description.
    key.SetLight(PackKeyLight(250, 20, 90), 255, true);
    EXPECT_EQ(key.LightColor(), QColor(250, 20, 90));
    // The panel draws its keys: the picture is the panel's, where the key is.
    const QImage shot = panel->grab(key.geometry()).toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.rect().center())), QColor(250, 20, 90));
    Json::Value described;
    key.Describe(described);
    EXPECT_EQ(described["light"].asString(), "#fa145a");
    EXPECT_TRUE(described["lightShown"].asBool());
    // Without its light the key shows its own look.
    key.SetLight(PackKeyLight(250, 20, 90), 255, false);
    const QImage dark = panel->grab(key.geometry()).toImage();
    EXPECT_EQ(QColor(dark.pixel(dark.rect().center())), QColor(0, 0, 0));
}

// The panel draws its keys from a canvas once it has been painted whole. What it shows must be
// what drawing each key over the panel gives, after colours, flags, captions and keys come and
// go, and changing colours alone must not send it back to painting everything.
TEST_F(KeyPicture, CanvasShowsWhatTheKeysDrawnOneByOneShow) {
    auto settle = [&] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    // The panel as the window shows it; the panel asks for the paint, so that the grab keeps
    // its canvas.
    auto shot = [&] {
        panel->UpdateKeys(panel->rect());
        return wnd->grab().toImage().copy(QRect(panel->mapTo(wnd.get(), QPoint()), panel->size()));
    };
    // Largest difference of a channel between the two pictures.
    auto differ = [](const QImage& a, const QImage& b) {
        int most = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
            }
        return most;
    };
    settle();
    ASSERT_TRUE(panel->HasCanvas());

    const std::function<void()> steps[] = {
        [&] {
            keys[0]->SetLight(PackKeyLight(250, 20, 90), 255, true);
            keys[1]->SetLight(PackKeyLight(10, 200, 30), 120, true);
        },
        [&] { keys[1]->SetLight(PackKeyLight(255, 255, 255), 255, true); },
        [&] { keys[1]->SetKeyUnset(0); },
        [&] { keys[1]->SetText(QStringLiteral("Tab")); },
        [&] { keys[0]->SetLight(PackKeyLight(0, 0, 255), 0, true); },
        [&] { keys[2]->SetVisible(false); },
        [&] { keys[2]->SetVisible(true); },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        settle();
        ASSERT_TRUE(panel->HasCanvas()) << i;
        const QImage fromCanvas = shot();
        panel->SetKeepsCanvas(false);
        const QImage oneByOne = shot();
        panel->SetKeepsCanvas(true);
        ASSERT_EQ(fromCanvas.size(), oneByOne.size());
        // Each way rounds on its own: a few levels of a channel apart at most.
        EXPECT_LE(differ(fromCanvas, oneByOne), 3) << i;

        settle();
    }

    // Music fades its lights at every step: a key whose alpha keeps changing is drawn layer by
    // layer, then joined again once it stays.
    const int alphas[] = {60, 110, 160, 210, 210, 210};
    std::vector<QImage> fading;
    for (int alpha : alphas) {
        keys[1]->SetLight(PackKeyLight(10, 200, 30), alpha, true);
        fading.push_back(shot());
        EXPECT_TRUE(panel->HasCanvas()) << alpha;
    }
    panel->SetKeepsCanvas(false);
    for (size_t i = 0; i < std::size(alphas); ++i) {
        keys[1]->SetLight(PackKeyLight(10, 200, 30), alphas[i], true);
        EXPECT_LE(differ(fading[i], shot()), 3) << alphas[i];
    }
    panel->SetKeepsCanvas(true);
    settle();

    // Colours alone keep the canvas.
    ASSERT_TRUE(panel->HasCanvas());
    for (int step = 0; step < 5; ++step) {
        keys[0]->SetLight(PackKeyLight(uint8_t(step * 40), 90, 10), 255, true);
        panel->UpdateKeys(keys[0]->geometry());
        settle();
        EXPECT_TRUE(panel->HasCanvas()) << step;
    }
}

TEST_F(KeyPicture, CaptionThatLetsThePointerThroughLeavesTheClickToTheKey) {
    CControlUI* caption = wnd->FindControl(QStringLiteral("caption"));
    const QPoint centre = caption->Widget()->mapToGlobal(Mid(caption));
    EXPECT_EQ(QApplication::widgetAt(centre), keys[1]->Widget());
}

TEST_F(KeyPicture, HandButtonTellsTheDeleteIconFromTheRest) {
    auto* hand = wnd->FindControl<CHandImgButtonUI>(QStringLiteral("hand"));
    ASSERT_NE(hand, nullptr);
    const QRect icon = hand->DeleteIconRect();
    EXPECT_EQ(icon, QRect(hand->width() - 30, hand->height() - 29, 20, 20));
    QTest::mouseClick(hand, Qt::LeftButton, {}, icon.center());
    QTest::mouseClick(hand, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(wnd->seen,
              (std::vector<Seen>{{"click_handdelete", "hand", 0, 0}, {"click", "hand", 0, 0}}));
    EXPECT_EQ(wnd->FindControl(QStringLiteral("pick"))->Widget()->cursor().shape(),
              Qt::CrossCursor);
}
