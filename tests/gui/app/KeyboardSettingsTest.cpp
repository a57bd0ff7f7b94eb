// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard's settings page: each control reaches the keyboard's record or its profile, the
// factory settings come back, and the desktop's own settings programs are found.

#include "gui/app/DevicesFixture.h"
#include "gui/settings/DesktopSettings.h"
#include "gui/ui/Controls.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// SetUp readies the keyboard and opens its settings tab. Stored reads the model's settings, while
// Record reads the bytes of the simulated keyboard's parameter area, so each test can check both
// sides.
class KeyboardSettingsPage : public Devices {
  protected:
    void SetUp() override {
        Devices::SetUp();
        KeyboardReady();
        Click(Control("system_Op_tab"));
    }
    CControlUI* Control(const char* name) { return PageControl(kKindKeyboard, name); }
    KeyboardSettings Stored() {
        return FindCapability<SystemSettingsCapability>(*Keyboard())->GetSystemSettings();
    }
    // Returns bytes [at, at + count) of the parameter area; at + count must not exceed the area's
    // size.
    std::vector<uint8_t> Record(size_t at, size_t count) {
        const std::vector<uint8_t> params = keyboard->Area(SimArea::Params);
        return {params.begin() + long(at), params.begin() + long(at + count)};
    }
};

}  // namespace

TEST_F(KeyboardSettingsPage, EachControlReachesTheKeyboard) {
    // Taken before any click, to compare with after the factory settings come back.
    const KeyboardSettings factory = Stored();
    EXPECT_TRUE(dynamic_cast<COptionUI*>(Control("polling_rate_option_3"))->IsSelected());
    EXPECT_TRUE(dynamic_cast<COptionUI*>(Control("dormancy_set_option_2"))->IsSelected());
    // Each case names a control, the offset it writes in the parameter area, and the bytes
    // expected there. The dormancy options write two bytes at 13, and winlockflag_option is
    // clicked twice, so it toggles 1 and then 0.
    const struct {
        const char* control;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"polling_rate_option_1", 22, {1}},
        {"polling_rate_option_0", 22, {0}},
        {"dormancy_set_option_0", 13, {1, 0}},
        {"dormancy_set_option_4", 13, {0xFF, 0xFF}},
        {"dormancy_set_option_3", 13, {30, 0}},
        {"winlockflag_option", 21, {1}},
        {"wflag_option", 19, {1}},
        {"6flag_option", 20, {1}},
        {"winlockflag_option", 21, {0}},
    };
    for (const auto& c : cases) {
        Click(Control(c.control));
        // Polled, because the parameter write reaches the virtual device after the click returns.
        EXPECT_TRUE(Until([&] { return Record(c.at, c.bytes.size()) == c.bytes; })) << c.control;
    }
    // The model must agree with the last click of each group: polling option 0, dormancy option 3
    // stored as Sleep 3, and the win-lock flag cleared by its second click.
    const KeyboardSettings s = Stored();
    EXPECT_EQ(s.PollingRate, 0);
    EXPECT_EQ(s.Sleep, 3);
    EXPECT_EQ((std::vector<int>{s.WinFlag, s.WFlag, s.Key6Flag}), (std::vector<int>{0, 1, 1}));

    // The repeat settings are kept in the profile; the label tells the delay.
    Click(Control("repeat_delay_check_2"));
    EXPECT_EQ(Control("repeat_delay_time_label1")->GetText(),
              QStringLiteral("Repeat delay: 750ms"));
    auto* rate = dynamic_cast<CSliderUI*>(Control("repeat_rate_slider"));
    rate->SetValue(12);
    // The notify is sent explicitly, so the page handles the new value the way it would a user's
    // drag.
    rate->SendNotify(QStringLiteral("valuechanged"));
    ASSERT_TRUE(Until([&] { return Stored().Repeat == 12 && Stored().RepeatDelay == 2; }));
    CKeyboardProfiledata reread;
    // Reading the profile file back from disk shows that the repeat values were saved there, not
    // only held in memory.
    reread.LoadDocument(Keyboard()->GetProfilePath());
    EXPECT_EQ(KeyboardSettings::FromWords(reread.GetSystemStages()), Stored());

    // The test box is emptied by its button.
    Control("repeat_input_richedit")->SetText(QStringLiteral("aaaaaaa"));
    Click(Control("reset_repeat_btn"));
    EXPECT_TRUE(Control("repeat_input_richedit")->GetText().isEmpty());

    // The factory settings come back only when the user agrees.
    {
        PromptAnswer no(0);
        Click(Control("default_btn"));
        EXPECT_EQ(no.text, QStringLiteral("message_text_22"));
    }
    // Declining must change nothing; the wait gives a wrongly started reset time to show.
    QTest::qWait(100);
    EXPECT_EQ(Stored().PollingRate, 0);
    {
        PromptAnswer yes(1);
        Click(Control("default_btn"));
    }
    // Accepting writes 3 back at offset 22, the polling option the page showed selected before any
    // click.
    ASSERT_TRUE(Until([&] { return Record(22, 1) == std::vector<uint8_t>{3}; }));
    EXPECT_EQ(Stored().PollingRate, factory.PollingRate);
    EXPECT_TRUE(Until(
        [&] { return dynamic_cast<COptionUI*>(Control("polling_rate_option_3"))->IsSelected(); }));
    EXPECT_EQ(dynamic_cast<CSliderUI*>(Control("repeat_rate_slider"))->GetValue(), factory.Repeat);
}

// FindDesktopSettingsCommand takes the device, the desktop name and a predicate that says whether
// a program is installed. The cases show the running desktop's program preferred, another
// desktop's used when the running one has none, and nothing found when none is installed.
TEST(DesktopSettings, TheRunningDesktopsProgramComesFirst) {
    const struct {
        const char* name;
        DesktopDevice device;
        const char* desktop;
        std::vector<QString> installed;
        QString program;  // empty: none
        QStringList arguments;
    } cases[] = {
        {"GNOME's",
         DesktopDevice::kKeyboard,
         "ubuntu:GNOME",
         {"gnome-control-center", "systemsettings"},
         "gnome-control-center",
         {"keyboard"}},
        {"KDE's before GNOME's",
         DesktopDevice::kMouse,
         "KDE",
         {"gnome-control-center", "systemsettings"},
         "systemsettings",
         {"kcm_mouse"}},
        {"older KDE", DesktopDevice::kMouse, "KDE", {"kcmshell5"}, "kcmshell5", {"mouse"}},
        {"XFCE's",
         DesktopDevice::kMouse,
         "xfce",
         {"xfce4-mouse-settings"},
         "xfce4-mouse-settings",
         {}},
        {"another desktop's when the running one has none",
         DesktopDevice::kKeyboard,
         "Sway",
         {"mate-keyboard-properties"},
         "mate-keyboard-properties",
         {}},
        {"none installed", DesktopDevice::kKeyboard, "GNOME", {}, "", {}},
    };
    for (const auto& c : cases) {
        const auto found =
            FindDesktopSettingsCommand(c.device, QLatin1String(c.desktop), [&](const QString& p) {
                return std::find(c.installed.begin(), c.installed.end(), p) != c.installed.end();
            });
        // No result is compared as an empty program, matching the "none installed" case.
        EXPECT_EQ(found ? found->program : QString(), c.program) << c.name;
        if (found) {
            EXPECT_EQ(found->arguments, c.arguments) << c.name;
        }
    }
}
