// SPDX-License-Identifier: GPL-2.0-or-later
#include <QFile>

#include "gui/ui/Containers.h"
#include "gui/ui/DialogBuilder.h"
#include "gui/ui/UiTestSupport.h"
#include "test_support/TempDir.h"

using namespace tavro;
using namespace tavro::test;

namespace {

QRect InWindow(CControlUI* c) {
    QWidget* w = c->Widget();
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

}  // namespace

class SkinBuilder : public SkinTest {};

TEST_F(SkinBuilder, PlacesNestedLayoutsIncludesFloatsAndTabs) {
    auto wnd = Open(QStringLiteral("XML_LAYOUT"));
    ASSERT_EQ(wnd->size(), QSize(400, 300));
    const struct {
        const char* name;
        QRect rect;
    } cases[] = {
        // Title bar: inset 5 left and right, 4 between children, two 30-wide buttons.
        {"title", {0, 0, 400, 30}},
        {"title_text", {5, 0, 322, 30}},
        {"minbtn", {331, 0, 30, 30}},
        {"closebtn", {365, 0, 30, 30}},
        // Included file; its button takes the size of the named style.
        {"included", {0, 30, 400, 40}},
        {"inc_btn", {0, 30, 80, 24}},
        // Fixed width with padding, then two equal shares of what is left.
        {"fixed", {10, 75, 100, 40}},
        {"share_a", {110, 70, 145, 50}},
        {"share_b", {255, 70, 145, 50}},
        // A floating child at its position; stacked children fill the container.
        {"floating", {20, 130, 50, 30}},
        {"gauge", {0, 120, 400, 60}},
        {"panel", {0, 120, 400, 60}},
        {"page1", {0, 180, 400, 20}},
        {"rest", {0, 200, 400, 100}},
    };
    for (const auto& c : cases) {
        CControlUI* control = wnd->FindControl(QLatin1String(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(InWindow(control), c.rect) << c.name;
    }
    auto* tabs = wnd->FindControl<CTabLayoutUI>(QStringLiteral("tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_FALSE(wnd->FindControl(QStringLiteral("page0"))->Widget()->isVisible());
    tabs->SelectItem(0);
    EXPECT_TRUE(wnd->FindControl(QStringLiteral("page0"))->Widget()->isVisible());
    EXPECT_FALSE(wnd->FindControl(QStringLiteral("page1"))->Widget()->isVisible());
    EXPECT_TRUE(wnd->Of(QStringLiteral("tabselect")).empty());
}

// Controls of one build with the same look share it: no style sheet of their own, one rule on
// the build's root. A look changed afterwards is the control's own.
TEST_F(SkinBuilder, ControlsOfABuildShareTheirLooks) {
    auto wnd = Open(QStringLiteral("looks.xml"));
    CControlUI* a = wnd->FindControl(QStringLiteral("a"));
    CControlUI* b = wnd->FindControl(QStringLiteral("b"));
    CControlUI* c = wnd->FindControl(QStringLiteral("c"));
    ASSERT_TRUE(a && b && c);
    for (CControlUI* control : {a, b, c})
        EXPECT_TRUE(control->Widget()->styleSheet().isEmpty()) << control->GetName().toStdString();
    EXPECT_EQ(a->Widget()->property("look"), b->Widget()->property("look"));
    EXPECT_NE(a->Widget()->property("look"), c->Widget()->property("look"));
    EXPECT_EQ(wnd->FindControl(QStringLiteral("root"))
                  ->Widget()
                  ->styleSheet()
                  .count(QStringLiteral("[look=")),
              2);
    // The rules reach the controls.
    EXPECT_EQ(a->Widget()->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(b->Widget()->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(c->Widget()->palette().color(QPalette::WindowText), QColor(0, 255, 0));

    a->SetTextColor(QColor(0, 0, 255));
    EXPECT_TRUE(a->Widget()->styleSheet().contains(QStringLiteral("rgba(0,0,255,255)")));
    EXPECT_EQ(a->Widget()->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
    EXPECT_EQ(b->Widget()->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
}

TEST_F(SkinBuilder, AppliesStylesFontsAndBuildsCustomClasses) {
    auto wnd = Open(QStringLiteral("XML_LAYOUT"));
    CControlUI* title = wnd->FindControl(QStringLiteral("title_text"));
    EXPECT_EQ(title->GetText(), QStringLiteral("Title"));
    EXPECT_EQ(title->Widget()->font().pixelSize(), 20);
    EXPECT_TRUE(title->Widget()->font().bold());
    EXPECT_EQ(wnd->FindControl(QStringLiteral("share_a"))->Widget()->font().pixelSize(), 12);
    EXPECT_TRUE(wnd->FindControl(QStringLiteral("inc_btn"))
                    ->LookSheet()
                    .contains(QStringLiteral("rgba(255,0,0,255)")));

    // The factory's class, with its own attribute.
    auto* gauge = wnd->FindControl<GaugeUI>(QStringLiteral("gauge"));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetClass(), QStringLiteral("Gauge"));
    EXPECT_EQ(gauge->needle, 3);

    // The callback's control, built from its own file; the element's attributes win.
    CControlUI* panel = wnd->FindControl(QStringLiteral("panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetClass(), QStringLiteral("VerticalLayout"));
    EXPECT_EQ(wnd->FindControl(QStringLiteral("panel_root_name_is_replaced")), nullptr);
    CControlUI* label = wnd->FindControl(QStringLiteral("panel_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), panel);
    EXPECT_EQ(label->GetManager(), &wnd->PaintManager());
}

TEST_F(SkinBuilder, FindsControlsByNameAndBelowAParent) {
    auto wnd = Open(QStringLiteral("XML_LAYOUT"));
    CPaintManagerUI& pm = wnd->PaintManager();
    CControlUI* included = pm.FindControl(QStringLiteral("included"));
    CControlUI* panel = pm.FindControl(QStringLiteral("panel"));
    // Two controls are named "dup": the window finds the first, a parent finds its own.
    CControlUI* first = pm.FindControl(QStringLiteral("dup"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetParent(), included);
    CControlUI* own = pm.FindSubControlByName(panel, QStringLiteral("dup"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetParent(), panel);
    EXPECT_NE(own, first);
    // Below a parent means below: neither the parent itself nor controls elsewhere.
    EXPECT_EQ(pm.FindSubControlByName(panel, QStringLiteral("panel")), nullptr);
    EXPECT_EQ(pm.FindSubControlByName(panel, QStringLiteral("inc_btn")), nullptr);
    EXPECT_EQ(pm.FindControl(QStringLiteral("no_such")), nullptr);
    EXPECT_EQ(pm.FindControl<CButtonUI>(QStringLiteral("title_text")), nullptr);
    EXPECT_NE(pm.FindControl<CButtonUI>(QStringLiteral("inc_btn")), nullptr);

    // A control added at run time is found; a removed one no longer.
    auto* container = pm.FindControl<CContainerUI>(QStringLiteral("rest"));
    auto* added = new CLabelUI;
    added->SetName(QStringLiteral("added"));
    ASSERT_TRUE(container->Add(added));
    EXPECT_EQ(pm.FindControl(QStringLiteral("added")), added);
    EXPECT_EQ(added->GetManager(), &pm);
    ASSERT_TRUE(container->Remove(added));
    EXPECT_EQ(pm.FindControl(QStringLiteral("added")), nullptr);
}

TEST_F(SkinBuilder, ReportsBadSkinFilesWithFileLineAndAttribute) {
    TempDir dir;
    auto write = [&](const char* name, const char* text) {
        QFile f(QString::fromStdString(dir.Path()) + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const std::string self = dir.Path() + "cycle.xml";
    const QString cycle =
        write("cycle.xml",
              ("<VerticalLayout><Include source=\"" + self + "\"/></VerticalLayout>").c_str());
    const struct {
        const char* file;
        const char* text;
        bool builds;       // the rest of the file is still built
        const char* line;  // ":N:" of the report
        const char* says;  // part of the report
    } cases[] = {
        {"broken.xml", "<VerticalLayout>\n<Label name=\"a\">\n</VerticalLayout>", false,
         ":3:", "not well-formed"},
        {"unknown.xml",
         "<VerticalLayout>\n<Bogus name=\"x\"/>\n<Label name=\"ok\"/>\n</VerticalLayout>", true,
         ":2:", "unknown control class <Bogus>"},
        {"badvalue.xml",
         "<VerticalLayout>\n\n<Label name=\"ok\" width=\"wide\"/>\n</VerticalLayout>", true,
         ":3:", "attribute \"width\"=\"wide\" is not valid for <Label>"},
        {"unknownattr.xml",
         "<VerticalLayout>\n<Label name=\"ok\" colour=\"red\"/>\n</VerticalLayout>", true,
         ":2:", "attribute \"colour\""},
        {"badcolor.xml",
         "<VerticalLayout>\n<Label name=\"ok\" bkcolor=\"#XYZ\"/>\n</VerticalLayout>", true,
         ":2:", "attribute \"bkcolor\""},
        {"noimage.xml",
         "<VerticalLayout>\n<Button name=\"ok\" normalimage=\"missing.png\"/>\n</VerticalLayout>",
         true, ":2:", "attribute \"normalimage\""},
        {"nostyle.xml", "<VerticalLayout>\n<Label name=\"ok\" style=\"nope\"/>\n</VerticalLayout>",
         true, ":2:", "unknown style \"nope\""},
        {"noinclude.xml",
         "<VerticalLayout>\n<Label name=\"ok\"/>\n<Include "
         "source=\"gone.xml\"/>\n</VerticalLayout>",
         true, ":0:", "gone.xml"},
        {"leafchild.xml",
         "<VerticalLayout>\n<Label name=\"ok\">\n<Label/>\n</Label>\n</VerticalLayout>", true,
         ":3:", "<Label> cannot hold <Label>"},
    };
    for (const auto& c : cases) {
        const QString path = write(c.file, c.text);
        CPaintManagerUI pm;
        CDialogBuilder builder;
        std::unique_ptr<CControlUI> root(builder.Create(path, nullptr, &pm));
        EXPECT_EQ(root != nullptr, c.builds) << c.file;
        if (root) {
            EXPECT_NE(pm.FindSubControlByName(root.get(), QStringLiteral("ok")), nullptr) << c.file;
        }
        ASSERT_FALSE(builder.Errors().isEmpty()) << c.file;
        const QString report = builder.Errors().join('\n');
        EXPECT_TRUE(report.contains(QLatin1String(c.says))) << report.toStdString();
        EXPECT_TRUE(report.contains(QLatin1String(c.line))) << report.toStdString();
        if (QLatin1String(c.line) != QLatin1String(":0:")) {
            EXPECT_TRUE(report.startsWith(path)) << report.toStdString();
        }
    }
    // An include cycle ends with a report instead of a stack overflow.
    CPaintManagerUI pm;
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(builder.Create(cycle, nullptr, &pm));
    EXPECT_NE(root, nullptr);
    EXPECT_TRUE(builder.Errors().join('\n').contains(QLatin1String("nests too deep")));
    // A file that is not there.
    EXPECT_EQ(builder.Create(QStringLiteral("none.xml"), nullptr, &pm), nullptr);
    EXPECT_TRUE(builder.Errors().join('\n').contains(QLatin1String("cannot be read")));
}

TEST_F(SkinBuilder, ScalesWithAcceptedDpiOnly) {
    auto wnd = Open(QStringLiteral("XML_LAYOUT"));
    CControlUI* fixed = wnd->FindControl(QStringLiteral("fixed"));

    EXPECT_TRUE(wnd->SetDPI(144));
    QApplication::processEvents();
    EXPECT_EQ(wnd->size(), QSize(600, 450));
    EXPECT_EQ(fixed->Widget()->width(), 150);
    EXPECT_EQ(wnd->FindControl(QStringLiteral("title_text"))->Widget()->font().pixelSize(), 30);

    // 100 is not an accepted value: 96 is used.
    EXPECT_FALSE(wnd->SetDPI(100));
    EXPECT_EQ(wnd->PaintManager().GetDPI(), 96);
    QApplication::processEvents();
    EXPECT_EQ(fixed->Widget()->width(), 100);
    EXPECT_EQ(wnd->size(), QSize(400, 300));
}

// A lazy container keeps its children's text and builds them when first needed: before a tab
// layout shows it, or through the handler its owner gives it. They share their looks as a
// file's controls do, and what is wrong in them is reported with the file's own lines.
TEST_F(SkinBuilder, LazyContainersBuildTheirChildrenWhenFirstNeeded) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.Path()) + QLatin1String("lazy.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "<VerticalLayout name=\"root\">\n"
            "<TabLayout name=\"tabs\">\n"
            "<Label name=\"first\"/>\n"
            "<VerticalLayout name=\"later\" lazy=\"true\"><Label name=\"inner\"\n"
            "  text=\"a &amp; b\" textcolor=\"#FF00FF00\"/>\n"
            "<Bogus/>\n"
            "</VerticalLayout>\n"
            "<VerticalLayout name=\"nested\" lazy=\"true\">\n"
            "<VerticalLayout name=\"deeper\" lazy=\"true\"><Label name=\"deepest\"/>"
            "</VerticalLayout>\n"
            "</VerticalLayout>\n"
            "<VerticalLayout name=\"empty\" lazy=\"true\"/>\n"
            "</TabLayout>\n"
            "<Label name=\"leaf\" lazy=\"true\"/>\n"
            "</VerticalLayout>\n");
    }
    CPaintManagerUI pm;
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(builder.Create(path, nullptr, &pm));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(builder.Errors().join('\n').contains(
        QLatin1String(":13: <Label> holds no children to build later")))
        << builder.Errors().join('\n').toStdString();
    auto find = [&](const char* name) {
        return pm.FindSubControlByName(root.get(), QLatin1String(name));
    };
    auto* later = dynamic_cast<CContainerUI*>(find("later"));
    auto* empty = dynamic_cast<CContainerUI*>(find("empty"));
    ASSERT_TRUE(later && empty);
    EXPECT_EQ(find("inner"), nullptr);
    EXPECT_TRUE(later->HasDeferredChildren());
    EXPECT_FALSE(empty->HasDeferredChildren());

    // Through the owner's handler, before the tab shows.
    QStringList problems;
    bool builtBeforeShown = false;
    later->SetDeferredHandler([&] {
        problems = later->BuildDeferredChildren();
        builtBeforeShown = !later->Widget()->isVisibleTo(root->Widget());
    });
    root->Widget()->show();
    auto* tabs = dynamic_cast<CTabLayoutUI*>(find("tabs"));
    tabs->SelectItem(1);
    EXPECT_TRUE(builtBeforeShown);
    CControlUI* inner = find("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->Widget()->isVisible());
    EXPECT_EQ(inner->GetText(), QStringLiteral("a & b"));
    EXPECT_EQ(inner->Widget()->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_TRUE(later->Widget()->styleSheet().contains(QLatin1String("[look=")));
    EXPECT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.join('\n').startsWith(path + QLatin1String(":6: unknown control class")))
        << problems.join('\n').toStdString();
    EXPECT_FALSE(later->HasDeferredChildren());

    // Without a handler, built at once; a lazy container inside builds when it shows.
    tabs->SelectItem(2);
    ASSERT_NE(find("deeper"), nullptr);
    EXPECT_NE(find("deepest"), nullptr);
}
