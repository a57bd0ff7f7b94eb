// SPDX-License-Identifier: GPL-2.0-or-later
// The description of the shown windows that outside drivers (tavroctl ui tree, the end-to-end
// tests) click by.

#include <json/json.h>

#include <QAbstractItemView>
#include <functional>

#include "gui/ui/UiTestSupport.h"
#include "gui/ui/UiTree.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Reads a four-element JSON array as x, y, width and height, so [37, 21, 300, 200] becomes a 300
// by 200 rectangle at (37, 21).
QRect RectOf(const Json::Value& v) {
    return QRect(v[0].asInt(), v[1].asInt(), v[2].asInt(), v[3].asInt());
}

// Every control of a description, parents first.
void Walk(const Json::Value& control, const std::function<void(const Json::Value&)>& visit) {
    // Visits a control before recursing into its "children" array, so each parent is seen before
    // any of its descendants.
    visit(control);
    for (const Json::Value& child : control["children"])
        Walk(child, visit);
}

// Looks only under the window's first root control and returns nullptr when no control carries the
// name; the pointer points into `window`, so it is valid only while that JSON value lives.
const Json::Value* Named(const Json::Value& window, const std::string& name) {
    const Json::Value* found = nullptr;
    Walk(window["controls"][0], [&](const Json::Value& c) {
        // The `!found` test keeps the first match in parent-first order, so a later control with
        // the same name never replaces it.
        if (!found && c["name"].asString() == name) found = &c;
    });
    return found;
}

}  // namespace

class UiTree : public SkinTest {};

TEST_F(UiTree, DescribesEveryControlWhereAClickReachesIt) {
    // The language is loaded before the window is built, so the "Hello" texts checked further down
    // are already translated when the description is taken.
    CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml"));
    auto wnd = Open(QStringLiteral("tree.xml"));
    // Moving the window makes its screen position differ from its local origin, so the rect check
    // below proves the description uses global coordinates.
    wnd->move(37, 21);
    QApplication::processEvents();

    // The lower-case class name still finds the "TestWnd" window, while an unknown class name
    // gives an empty list.
    const Json::Value windows = DescribeWindows(QStringLiteral("testwnd"));
    ASSERT_EQ(windows.size(), 1u);
    const Json::Value& w = windows[0];
    EXPECT_EQ(w["window"].asString(), "TestWnd");
    EXPECT_EQ(RectOf(w["rect"]), QRect(wnd->mapToGlobal(QPoint()), wnd->size()));
    EXPECT_TRUE(DescribeWindows(QStringLiteral("OtherWnd")).empty());

    // A click at the centre of what is shown of a visible control lands on that control.
    int visible = 0;
    Walk(w["controls"][0], [&](const Json::Value& c) {
        if (!c["visible"].asBool()) {
            // A control that is not visible must report an empty shown rect.
            EXPECT_EQ(RectOf(c["shownRect"]), QRect()) << c["name"].asString();
            return;
        }
        ++visible;
        const QRect shown = RectOf(c["shownRect"]);
        EXPECT_TRUE(RectOf(c["rect"]).contains(shown)) << c["name"].asString();
        CControlUI* control = wnd->FindControl(QString::fromStdString(c["name"].asString()));
        if (!control) return;  // unnamed layouts
        // widgetAt takes global coordinates, so this also proves shownRect is on screen; a child
        // widget inside the control counts as a hit.
        QWidget* hit = QApplication::widgetAt(shown.center());
        EXPECT_TRUE(hit && (hit == control->Widget() || control->Widget()->isAncestorOf(hit)))
            << c["name"].asString() << " hit " << (hit ? qPrintable(hit->objectName()) : "none");
    });
    // The lower bound keeps the walk from passing with almost no visible controls checked.
    EXPECT_GE(visible, 9);

    // Each row gives a control's expected visibility and shown width; "half" sticks out of its
    // parent, so only 40 pixels of it are shown.
    const struct {
        const char* name;
        bool visible;
        int shownWidth;
    } shown[] = {
        {"gone", false, 0},     // hidden itself
        {"page0", false, 0},    // a tab page not selected
        {"outside", false, 0},  // entirely outside its parent
        {"half", true, 40},     // only the part inside its parent
        {"page1", true, 300},
    };
    for (const auto& s : shown) {
        const Json::Value* c = Named(w, s.name);
        ASSERT_NE(c, nullptr) << s.name;
        EXPECT_EQ((*c)["visible"].asBool(), s.visible) << s.name;
        EXPECT_EQ(RectOf((*c)["shownRect"]).width(), s.shownWidth) << s.name;
    }

    // The state a driver checks.
    EXPECT_TRUE((*Named(w, "opt"))["selected"].asBool());
    EXPECT_EQ((*Named(w, "opt"))["group"].asString(), "g");
    EXPECT_EQ((*Named(w, "slider"))["value"].asInt(), 30);
    EXPECT_EQ((*Named(w, "slider"))["max"].asInt(), 100);
    EXPECT_FALSE((*Named(w, "check"))["enabled"].asBool());
    // Tab 1 being current matches page1 visible and page0 hidden in the table above.
    EXPECT_EQ((*Named(w, "tabs"))["current"].asInt(), 1);
    EXPECT_EQ((*Named(w, "page1"))["text"].asString(), "Hello");  // translated
    EXPECT_EQ((*Named(w, "page1"))["tooltip"].asString(), "Hello");
    const Json::Value& combo = *Named(w, "combo");
    EXPECT_EQ(combo["items"].size(), 3u);
    EXPECT_EQ(combo["items"][2].asString(), "blue");
    // Item 1 is hidden yet still counted in "items", which keeps all three entries in their
    // original order.
    EXPECT_EQ(combo["hiddenItems"][0].asInt(), 1);
    EXPECT_EQ(combo["current"].asInt(), 0);
    EXPECT_FALSE(combo["open"].asBool());
}

TEST_F(UiTree, OpenComboListsWhereItsItemsAre) {
    auto wnd = Open(QStringLiteral("tree.xml"));
    auto* combo = wnd->FindControl<CComboUI>(QStringLiteral("combo"));
    combo->showPopup();
    // The popup opens asynchronously, so the test polls for up to 2000 ms before describing the
    // window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 2000));
    const Json::Value windows = DescribeWindows(QStringLiteral("TestWnd"));
    ASSERT_EQ(windows.size(), 1u);
    const Json::Value& c = *Named(windows[0], "combo");
    ASSERT_TRUE(c["open"].asBool());
    ASSERT_EQ(c["itemRects"].size(), 3u);
    const QRect blue = RectOf(c["itemRects"][2]);
    EXPECT_FALSE(blue.isEmpty());
    // The centre of the third item's rect lands on the popup's viewport, so itemRects are screen
    // coordinates of the open list.
    EXPECT_EQ(QApplication::widgetAt(blue.center()), combo->view()->viewport());
    combo->hidePopup();
}
