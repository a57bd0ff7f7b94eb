// SPDX-License-Identifier: GPL-2.0-or-later
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/platform/Diagnostics.h"
#include "gui/ui/MsgWnd.h"
#include "gui/ui/UiTestSupport.h"
#include "test_support/TempDir.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Runs `act` on the message box as soon as it is open (ShowMessage blocks until it closes).
void WhenMessageBoxOpens(std::function<void(CMsgWnd*)> act) {
    // ShowMessage blocks in its own modal loop, so a heap timer polling every 5 ms is what runs
    // `act` from inside that loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        // Ticks do nothing until a visible CMsgWnd is the active modal widget.
        auto* box = dynamic_cast<CMsgWnd*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // The timer is stopped and scheduled for deletion before `act` runs, so `act` fires only
        // once even when it closes the box.
        poll->stop();
        poll->deleteLater();
        act(box);
    });
    poll->start(5);
}

// A failing ASSERT_NE returns only from this helper; otherwise it clicks the control's widget at
// its centre in local coordinates.
void Click(CMsgWnd* box, const char* name) {
    CControlUI* c = box->FindControl(QLatin1String(name));
    ASSERT_NE(c, nullptr) << name;
    QTest::mouseClick(c->Widget(), Qt::LeftButton, {}, Mid(c));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

class MessageBox : public SkinTest {};

TEST_F(MessageBox, ResultsFollowTheButtonPressed) {
    // `buttons` goes to ShowMessage, `result` is its expected answer and `cancelShown` whether the
    // cancel button was visible while the box was open.
    const struct {
        int buttons;
        std::function<void(CMsgWnd*)> act;
        int result;
        bool cancelShown;
    } cases[] = {
        {1, [](CMsgWnd* b) { Click(b, "confirm_btn"); }, 1, true},
        {1, [](CMsgWnd* b) { Click(b, "cancel_btn"); }, 0, true},
        {1, [](CMsgWnd* b) { Click(b, "closebtn"); }, 0, true},
        {0, [](CMsgWnd* b) { Click(b, "confirm_btn"); }, 1, false},
        {1, [](CMsgWnd* b) { QTest::keyClick(b, Qt::Key_Escape); }, 0, true},
        {1, [](CMsgWnd* b) { b->close(); }, 0, true},               // closed by the window manager
        {7, [](CMsgWnd* b) { Click(b, "confirm_btn"); }, 1, true},  // the skin's choice
    };
    // Only the confirm button answers 1; cancel, the close button, Escape and a window close all
    // answer 0, and a `buttons` value of 0 hides cancel.
    for (const auto& c : cases) {
        bool cancelShown = false;
        // Capturing locals by reference works because the callback runs inside ShowMessage's modal
        // loop, before this iteration ends.
        WhenMessageBoxOpens([&](CMsgWnd* box) {
            CControlUI* cancel = box->FindControl(QStringLiteral("cancel_btn"));
            // A skin without a cancel button counts as cancel not shown.
            cancelShown = cancel && cancel->Widget()->isVisible();
            EXPECT_TRUE(box->FindControl(QStringLiteral("confirm_btn"))->Widget()->isVisible());
            c.act(box);
        });
        EXPECT_EQ(CMsgWnd::ShowMessage(nullptr, QStringLiteral("t"), QStringLiteral("m"), false, 96,
                                       c.buttons),
                  c.result)
            << "buttons " << c.buttons << ", expected " << c.result;
        EXPECT_EQ(cancelShown, c.cancelShown) << "buttons " << c.buttons;
    }
}

TEST_F(MessageBox, ShowsTextsOrTextIdsAndKeepsTheSkinsTextWhenEmpty) {
    ASSERT_TRUE(CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml")));
    // With `isId` true the title and message are text ids looked up in the loaded language; with
    // false they are shown as written; an empty one keeps the skin's own text.
    const struct {
        QString title, message;
        bool isId;
        QString shownTitle, shownMessage;
    } cases[] = {
        {"greeting", "message_text_7", true, "Hello", "Download failed"},
        {"greeting", "message_text_7", false, "greeting", "message_text_7"},
        {"", "message_text_7", true, "skin title", "Download failed"},
        {"greeting", "", true, "Hello", "skin text"},
    };
    for (const auto& c : cases) {
        QString title, message;
        WhenMessageBoxOpens([&](CMsgWnd* box) {
            title = box->FindControl<CLabelUI>(QStringLiteral("MessageTitle"))->text();
            message = box->FindControl<CLabelUI>(QStringLiteral("MessageText"))->text();
            Click(box, "confirm_btn");
        });
        // The answer is ignored here; only the texts read while the box was open are compared.
        CMsgWnd::ShowMessage(nullptr, c.title, c.message, c.isId, 96, 0);
        EXPECT_EQ(title, c.shownTitle);
        EXPECT_EQ(message, c.shownMessage);
    }
}

TEST_F(MessageBox, ReplacesAnUnlistedDpiBy96AndSaysSo) {
    TempDir dir;
    // TAVRO_DEBUG points the debug log at a file in the temporary folder, and ReloadDebugSettings
    // makes the log use it.
    ScopedEnv debug("TAVRO_DEBUG", dir.Path() + "debug.log");
    ReloadDebugSettings();
    QSize at100, at144;
    WhenMessageBoxOpens([&](CMsgWnd* box) {
        at100 = box->size();
        Click(box, "confirm_btn");
    });
    CMsgWnd::ShowMessage(nullptr, {}, {}, false, 100, 1);
    WhenMessageBoxOpens([&](CMsgWnd* box) {
        at144 = box->size();
        Click(box, "confirm_btn");
    });
    CMsgWnd::ShowMessage(nullptr, {}, {}, false, 144, 1);
    ReloadDebugSettings();
    // 100 is not an accepted DPI, so that box gets the 96 size of 360 by 180; 144 is 1.5 times 96,
    // giving 540 by 270.
    EXPECT_EQ(at100, QSize(360, 180));
    EXPECT_EQ(at144, QSize(540, 270));
    const std::string log = ReadAll(dir.Path() + "debug.log");
    EXPECT_NE(log.find("MSG_WND DPI SET ERROR"), std::string::npos);
    // find and rfind agree only when the message is logged exactly once, which must be for the 100
    // DPI box.
    EXPECT_EQ(log.find("MSG_WND DPI SET ERROR"), log.rfind("MSG_WND DPI SET ERROR"));  // once
}

TEST_F(MessageBox, AnswersNoWhenItsSkinIsMissing) {
    // With no skin to load, ShowMessage must answer 0 at once; no WhenMessageBoxOpens is armed, so
    // a box that opened would never be clicked.
    CResourceManager::Instance().SetResourcePath(QStringLiteral("/nonexistent/"));
    EXPECT_EQ(CMsgWnd::ShowMessage(nullptr, QStringLiteral("t"), QStringLiteral("m"), false), 0);
}

class Language : public SkinTest {};

TEST_F(Language, TranslatesThroughTextTestAfterASwitch) {
    auto& resources = CResourceManager::Instance();
    ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_en.xml")));
    auto wnd = Open(QStringLiteral("language.xml"));
    CControlUI* textTest = wnd->FindControl(QStringLiteral("text_test"));
    auto* hello = wnd->FindControl<CButtonUI>(QStringLiteral("hello"));
    auto* combo = wnd->FindControl<CComboUI>(QStringLiteral("langs"));
    // SetText on this control takes a text id and shows its translation.
    textTest->SetText(QStringLiteral("message_text_7"));
    EXPECT_EQ(textTest->GetText(), QStringLiteral("Download failed"));
    EXPECT_EQ(hello->text(), QStringLiteral("Hello"));
    EXPECT_EQ(hello->toolTip(), QStringLiteral("Download failed"));

    resources.SetLanguage(QStringLiteral("Chinese"));
    ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_cn.xml")));
    // ReloadText re-applies the new language to controls that already exist, including combo
    // items; "plain" has no entry, so it stays as written.
    resources.ReloadText();
    EXPECT_EQ(textTest->GetText(), QStringLiteral("下载失败"));
    EXPECT_EQ(hello->text(), QStringLiteral("你好"));
    EXPECT_EQ(hello->toolTip(), QStringLiteral("下载失败"));
    EXPECT_EQ(combo->GetItemText(0), QStringLiteral("你好"));
    EXPECT_EQ(combo->GetItemText(1), QStringLiteral("plain"));
    // An id the language lacks shows as itself.
    textTest->SetText(QStringLiteral("no_such_id"));
    EXPECT_EQ(textTest->GetText(), QStringLiteral("no_such_id"));
    // A language file that is not well-formed keeps the current texts.
    TempDir dir;
    // The Text element is never closed, so the file is not well-formed; LoadLanguage fails, fills
    // `errors` and leaves the Chinese table in use.
    std::ofstream(dir.Path() + "bad.xml") << "<Language><Text id=\"greeting\">x</Language>";
    QStringList errors;
    EXPECT_FALSE(resources.LoadLanguage(QString::fromStdString(dir.Path() + "bad.xml"), &errors));
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_EQ(resources.GetText(QStringLiteral("greeting")), QStringLiteral("你好"));
}

TEST_F(Language, MenuItemsReachTheWindow) {
    ASSERT_TRUE(CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml")));
    auto wnd = Open(QStringLiteral("language.xml"));
    // The menu pops up at (10, 10) inside the window, converted to screen coordinates.
    ASSERT_TRUE(wnd->PopupMenu(QStringLiteral("menu.xml"), wnd->mapToGlobal(QPoint(10, 10))));
    // Only direct children are searched, so the "More" submenu's QMenu is not returned in place of
    // the top menu.
    auto* menu = wnd->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Show", "-", "More", "Exit"}));
    // Action 2 is "More"; value(0) gives nullptr if its submenu is empty, which the next assertion
    // catches.
    QAction* about = menu->actions()[2]->menu()->actions().value(0);
    ASSERT_NE(about, nullptr);
    // Each triggered action reaches OnMenuCommand in order, carrying its name, user data and shown
    // text.
    about->trigger();
    menu->findChild<QAction*>(QStringLiteral("exit"))->trigger();
    ASSERT_EQ(wnd->commands.size(), 2u);
    EXPECT_EQ(wnd->commands[0].name, QStringLiteral("about"));
    EXPECT_EQ(wnd->commands[0].userData, QStringLiteral("a"));
    EXPECT_EQ(wnd->commands[1].name, QStringLiteral("exit"));
    EXPECT_EQ(wnd->commands[1].text, QStringLiteral("Exit"));
    menu->close();
    // A menu file that does not exist makes PopupMenu return false.
    EXPECT_FALSE(wnd->PopupMenu(QStringLiteral("no_menu.xml"), QPoint()));
}

TEST_F(Language, CaptionButtonsFollowTheWindowState) {
    auto wnd = Open(QStringLiteral("language.xml"));
    CControlUI* max = wnd->FindControl(QStringLiteral("maxbtn"));
    CControlUI* restore = wnd->FindControl(QStringLiteral("restorebtn"));
    EXPECT_TRUE(max->IsVisible());
    EXPECT_FALSE(restore->IsVisible());
    QTest::mouseClick(max->Widget(), Qt::LeftButton, {}, Mid(max));
    // Maximizing is asynchronous, so the test waits for it before checking that max hides and
    // restore shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd->isMaximized(); }, 2000));
    EXPECT_FALSE(max->IsVisible());
    EXPECT_TRUE(restore->IsVisible());
    QTest::mouseClick(restore->Widget(), Qt::LeftButton, {}, Mid(restore));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wnd->isMaximized(); }, 2000));
    EXPECT_TRUE(max->IsVisible());
}
