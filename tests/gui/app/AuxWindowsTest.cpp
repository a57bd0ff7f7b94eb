// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's auxiliary windows: the music settings, the settings, the about and the skin
// window, used as a user uses them, and what they leave on disk and with the audio helper.

#include <QApplication>
#include <QTimer>

#include "core/platform/Event.h"
#include "core/platform/Files.h"
#include "core/platform/IniFile.h"
#include "core/profiles/JsonFile.h"
#include "gui/app/AppMessages.h"
#include "gui/app/AppTestSupport.h"
#include "gui/app/DevicesFixture.h"
#include "gui/app/MusicWnd.h"
#include "gui/app/SetWnd.h"
#include "gui/app/SkinFrame.h"
#include "gui/ui/Containers.h"

using namespace tavro;
using namespace tavro::test;

namespace {

template <class W>
W* Shown() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = dynamic_cast<W*>(top); w && w->isVisible()) return w;
    return nullptr;
}

// Runs `open`, which shows a modal window of class W and returns once it is closed, and `act`
// on that window while it shows. `act` ends it.
template <class W>
void WhileOpen(const std::function<void()>& open, const std::function<void(W&)>& act) {
    bool acted = false;
    QTimer::singleShot(0, [&] {
        W* w = nullptr;
        acted = QTest::qWaitFor([&] { return (w = Shown<W>()) != nullptr; }, 5000);
        if (w) act(*w);
    });
    open();
    EXPECT_TRUE(acted) << "the window did not show";
}

void Click(WindowImplBase& w, const QString& name) {
    CControlUI* c = w.FindControl(name);
    ASSERT_NE(c, nullptr) << name.toStdString();
    QTest::mouseClick(c->Widget(), Qt::LeftButton, {}, c->Widget()->rect().center());
}

std::string Text(const std::string& path) {
    std::string text;
    ReadFileBytes(path, text);
    return text;
}

// The window with a client registered as the audio helper, which keeps what it is sent.
class AuxWindows : public Shell {
  protected:
    void SetUp() override {
        Shell::SetUp();
        ASSERT_TRUE(helper.Connect());
        ASSERT_TRUE(helper.Register(kAudioHelperTitle));
        ASSERT_TRUE(Until([&] { return port.HasClient(kAudioHelperTitle); }));
        Drain();
    }
    // What the helper got since the last call.
    std::vector<PortMessage> Drain() {
        std::vector<PortMessage> out;
        PortMessage m;
        while (helper.Receive(&m, 200) == 1)
            out.push_back(m);
        return out;
    }
    std::string MusicFile() const { return env.Path() + "data/TAVRO QLX40 Driver/AudioFile.json"; }

    MessagePortClient helper;
};

}  // namespace

TEST_F(AuxWindows, MusicWindowOkKeepsTheGroupsAndSendsTheChosenColour) {
    // The default document was copied at the start.
    ASSERT_EQ(JsonFile::ReadJsonFile(MusicFile()),
              JsonFile::ReadJsonFile(TAVRO_SOURCE_DIR "/resources/DefaultData/AudioFile.json"));
    const MusicSettings before = wnd->GetMusicSettings();
    WhileOpen<MusicWnd>(
        [&] { wnd->OpenMusicWindow(); },
        [&](MusicWnd& music) {
            // The fourth group's own levels show on the sliders.
            Click(music, QStringLiteral("audio_select_tab4"));
            auto* red = music.FindControl<CSliderUI>(QStringLiteral("audio_r_slider"));
            auto* green = music.FindControl<CSliderUI>(QStringLiteral("audio_g_slider"));
            auto* blue = music.FindControl<CSliderUI>(QStringLiteral("audio_b_slider"));
            ASSERT_TRUE(red && green && blue);
            EXPECT_EQ(red->GetValue(), before.colours[3][0]);
            EXPECT_EQ(blue->GetValue(), before.colours[3][2]);
            EXPECT_EQ(red->GetMaxValue(), 9);
            // Red 9, green 0, blue 3, by the keys a user would press.
            QTest::keyClick(red, Qt::Key_End);
            QTest::keyClick(green, Qt::Key_Home);
            QTest::keyClick(blue, Qt::Key_Home);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(blue, Qt::Key_Right);
            EXPECT_EQ(music.FindControl(QStringLiteral("audio_b_value"))->GetText(),
                      QStringLiteral("3"));
            // The second name emptied: it becomes the group's default name
            // (the edit losing the focus does the same; the end-to-end test
            // has a window manager to move the focus).
            music.FindControl(QStringLiteral("audio_edit_name2"))->SetText({});
            Click(music, QStringLiteral("okbtn"));
        });
    MusicSettings expected = before;
    expected.style = 3;
    expected.colours[3] = {9, 0, 3};
    expected.names[1] = "第二组";
    EXPECT_EQ(wnd->GetMusicSettings(), expected);
    MusicSettingsFile file(MusicFile(), "");
    file.Load();
    EXPECT_EQ(file.Get(), expected);
    // The helper: red 9, green 1 (never 0), blue 3.
    const std::vector<PortMessage> sent = Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dwData, 10u);
    EXPECT_EQ(sent[0].data,
              std::string("\x09\0\0\0\x01\0\0\0\x03\0\0\0", 12) + std::string(28, '\0'));
}

TEST_F(AuxWindows, MusicWindowClosedWithoutOkChangesNothing) {
    const std::string before = Text(MusicFile());
    for (const char* how : {"closebtn", "escape"}) {
        WhileOpen<MusicWnd>([&] { wnd->OpenMusicWindow(); },
                            [&](MusicWnd& music) {
                                QTest::keyClick(
                                    music.FindControl(QStringLiteral("audio_r_slider"))->Widget(),
                                    Qt::Key_End);
                                if (how == std::string("escape"))
                                    QTest::keyClick(&music, Qt::Key_Escape);
                                else
                                    Click(music, QStringLiteral("closebtn"));
                            });
    }
    EXPECT_EQ(Text(MusicFile()), before);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(AuxWindows, SettingsWindowSwitchesTheLanguageOfTheWholeProgram) {
    ASSERT_EQ(wnd->GetLanguageIndex(), 1);  // English at the first start
    std::vector<QString> opened;
    wnd->SetUrlOpener([&](const QString& url) { opened.push_back(url); });
    wnd->SetReleasePageUrl(QStringLiteral("https://releases.invalid/qlx40"));
    WhileOpen<CSetWnd>(
        [&] { wnd->OpenSettingsWindow(false); },
        [&](CSetWnd& set) {
            auto sub = [&](const char* name) {
                return set.PaintManager().FindSubControlByName(set.Item(0), QLatin1String(name));
            };
            // Below the title bar's buttons, at the window's right.
            EXPECT_EQ(set.frameGeometry().right(), wnd->frameGeometry().right() - 30);
            EXPECT_EQ(set.y(), wnd->frameGeometry().top() + 60);
            auto* combo = set.FindControl<CComboUI>(QStringLiteral("Language_combox_info"));
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->GetItemText(0), QStringLiteral("简体中文"));
            EXPECT_EQ(combo->GetCurSel(), 1);
            // Without devices the program alone is listed, with its version.
            ASSERT_EQ(set.ItemCount(), 1);
            EXPECT_EQ(sub("check_name_select")->GetText(), QStringLiteral("TAVRO QLX40 Driver"));
            EXPECT_EQ(sub("OldRev")->GetText(), QStringLiteral(TAVRO_VERSION));
            EXPECT_EQ(sub("update_status_text")->GetText(), QStringLiteral("Installed"));
            Click(set, QStringLiteral("update_release_page_btn"));

            combo->SelectItem(0, true);  // as the user's choice
            ASSERT_TRUE(Until([&] { return wnd->GetLanguageIndex() == 0; }));
            // Every window at once: the main one, this one, its rows.
            EXPECT_EQ(Find("nodevice_title")->GetText(), QStringLiteral("未连接设备"));
            EXPECT_EQ(set.FindControl(QStringLiteral("set_title"))->GetText(),
                      QStringLiteral("设置"));
            EXPECT_EQ(sub("update_status_text")->GetText(), QStringLiteral("已安装"));
            Click(set, QStringLiteral("closebtn"));
        });
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("https://releases.invalid/qlx40")});
    EXPECT_EQ(ReadLanguageSetting(), std::optional<unsigned>(2052));
}

// An update run from outside reports through the update message; while a component is being
// updated the window stays, and it closes by itself when the last one is done.
TEST_F(AuxWindows, SettingsWindowStaysWhileAComponentIsUpdated) {
    ASSERT_TRUE(WriteFileAtomic(env.Path() + "data/TAVRO QLX40 Driver/updatetime.config",
                                R"({"updatelasttime": {"value": "2024-2-29"}})"));
    WhileOpen<CSetWnd>(
        [&] {
            // As another program asks for it: centred over the window.
            Event stop;
            wnd->SendPrivateMessage(kMsgOpenSettings, 0, 0, stop);
        },
        [&](CSetWnd& set) {
            EXPECT_LE(
                (set.frameGeometry().center() - wnd->frameGeometry().center()).manhattanLength(),
                2);
            CUpdateInfoListItemUI* item = set.Item(0);
            ASSERT_NE(item, nullptr);
            item->SetState(CUpdateInfoListItemUI::kDownloading);
            Click(set, QStringLiteral("closebtn"));
            QTest::keyClick(&set, Qt::Key_Escape);
            EXPECT_TRUE(set.isVisible());
            wnd->OnRegisteredMessage(Message(kUpdateProgressMessage, 4, 250));
            EXPECT_EQ(item->GetProgress(), 100);
            EXPECT_EQ(set.PaintManager()
                          .FindSubControlByName(item, QStringLiteral("update_progress_value"))
                          ->GetText(),
                      QStringLiteral("100%"));
            EXPECT_TRUE(set.isVisible());
            // Done: the item is updated, nothing is left, the window goes.
            wnd->OnRegisteredMessage(Message(kUpdateProgressMessage, 1, 0));
            EXPECT_EQ(item->GetState(), CUpdateInfoListItemUI::kUpdated);
            EXPECT_EQ(set.GetStatus(), 4);
            // Up to date since the day the user first looked, which the file keeps.
            EXPECT_EQ(set.FindControl(QStringLiteral("update_status_info"))->GetText(),
                      QStringLiteral("Everything is up to date. Last check: 2024-2-29"));
        });
}

TEST_F(AuxWindows, SkinChoicesShowAtOnceAndComeBackAtTheStart) {
    CControlUI* root = Find("root");
    wnd->OpenSkinWindow();
    CSkinFrame* frame = Shown<CSkinFrame>();
    ASSERT_NE(frame, nullptr);
    // Under the skin button, its right edge at the button's.
    CControlUI* button = Find("skinbtn");
    EXPECT_EQ(frame->geometry().right(),
              button->Widget()->mapToGlobal(QPoint(button->Widget()->width(), 0)).x() - 1);

    Click(*frame, QStringLiteral("skin_color"));
    EXPECT_EQ(frame->FindControl<CTabLayoutUI>(QStringLiteral("skin_tab"))->GetCurSel(), 1);
    QList<CControlUI*> colours, pictures;
    frame->PaintManager().ForEachControl([&](CControlUI* c) {
        if (c->GetName() == QLatin1String("skin_color_btn")) colours.append(c);
        if (c->GetName() == QLatin1String("skin_image_btn")) pictures.append(c);
    });
    ASSERT_GE(colours.size(), 2);
    ASSERT_GE(pictures.size(), 2);
    QTest::mouseClick(colours[1]->Widget(), Qt::LeftButton);
    EXPECT_EQ(root->GetBkColor(), colours[1]->GetBkColor());
    EXPECT_TRUE(root->GetBkImage().isEmpty());

    Click(*frame, QStringLiteral("skin_image"));
    QTest::mouseClick(pictures[1]->Widget(), Qt::LeftButton);
    const QString picture = pictures[1]->GetUserData();
    EXPECT_EQ(root->GetBkImage(), picture);
    const std::string ini = env.Path() + "config/TAVRO QLX40 Driver/main.ini";
    EXPECT_NE(Text(ini).find("FLAGS=1\nIMAGE=" + picture.toStdString() + "\n"), std::string::npos);

    // What "main.ini" says at the start: a picture; one that cannot be drawn; a damaged file.
    root->SetBkImage({});
    wnd->ApplyStoredSkin();
    EXPECT_EQ(root->GetBkImage(), picture);
    ASSERT_TRUE(WriteFileAtomic(ini, "[SKINIMAGE]\nFLAGS=1\nIMAGE=" + env.Path() + "gone.png\n"));
    wnd->ApplyStoredSkin();
    EXPECT_EQ(root->GetBkImage(), QStringLiteral("common/background.png"));
    ASSERT_TRUE(WriteFileAtomic(ini, std::string("\0\x01garbage", 9)));
    {
        PromptAnswer told(1);  // the user is told the damaged file was kept aside
        wnd->ApplyStoredSkin();
        EXPECT_TRUE(Until([&] { return !told.text.isEmpty(); }));
        EXPECT_TRUE(told.text.contains(QStringLiteral("main.ini.bad"))) << told.text.toStdString();
    }
    EXPECT_EQ(root->GetBkImage(), QStringLiteral("common/background.png"));
    EXPECT_TRUE(FileExists(ini + ".bad"));

    // A picture of the user's, with '=' in its name.
    const std::string mine = env.Path() + "a=b.png";
    ASSERT_TRUE(CopyFileAtomic(TAVRO_SOURCE_DIR "/resources/skin/background/bg_dusk.png", mine));
    SkinChoice custom;
    custom.kind = SkinChoice::Kind::Image;
    custom.image = mine;
    wnd->ChooseSkin(custom);
    EXPECT_EQ(ReadSkinChoice(ini), custom);
    EXPECT_EQ(root->GetBkImage(), QStringLiteral("file='%1'").arg(QString::fromStdString(mine)));

    // The skin window goes when it loses the focus.
    if (Shown<CSkinFrame>()) {
        QPointer<CSkinFrame> gone(Shown<CSkinFrame>());
        gone->close();
        EXPECT_TRUE(Until([&] { return gone.isNull(); }));
    }
}
