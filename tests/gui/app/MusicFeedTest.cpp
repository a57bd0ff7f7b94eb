// SPDX-License-Identifier: GPL-2.0-or-later
// The music lighting fed by the audio helper: spectrum blocks reaching the main window become
// band levels of the keyboard and mouse, and a keyboard in music mode lights up with them, on
// its page and on the device.

#include <algorithm>

#include "core/devices/KeyboardModel.h"
#include "core/hid/VirtualHidBackend.h"
#include "gui/app/AppDeviceHub.h"
#include "gui/app/AppTestSupport.h"
#include "gui/app/AudioRecord.h"
#include "gui/devices/DevicePage.h"
#include "sim/VirtualDevice.h"
#include "tools/AudioTestSupport.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// The window on the program's hub with a virtual keyboard and mouse, the keyboard in music
// mode with a red foreground.
class MusicLighting : public WindowFixture {
  protected:
    MusicLighting()
        : keyboard(VirtualDevice::Create(SimKind::Keyboard, backend)),
          mouse(VirtualDevice::Create(SimKind::Mouse, backend)),
          hub(backend) {}
    IDeviceHub& Hub() override { return hub; }

    KeyboardModel& Keyboard() {
        return *dynamic_cast<KeyboardModel*>(hub.Core().FindDevice(kKindKeyboard));
    }
    void KeyboardInMusicMode() {
        ASSERT_TRUE(Until([&] { return Keyboard().RecordRead(); }));
        KeyboardModel& model = Keyboard();
        LightRecord info = model.GetLightInfo();
        info.SelectItem = 29;
        info.Light = 4;
        model.SetLightInfo(info);
        model.ApplyProfile();
        AudioLightRecord audio{};
        audio.FgColorR = 255;
        model.SetAudioLightInfo(audio);
    }
    // Whether any light of the keyboard shows red, on the page's model or on the device.
    bool ModelLit() {
        const std::vector<LightColor> colors = Keyboard().LightColors();
        return std::any_of(colors.begin(), colors.end(),
                           [](const LightColor& c) { return c.r > 0 && c.g == 0 && c.b == 0; });
    }
    bool DeviceLit() {
        const std::vector<uint8_t> frame = keyboard->Area(SimArea::LightFrame);
        for (size_t i = 0; i + 2 < frame.size(); i += 3)
            if (frame[i] > 0) return true;
        return false;
    }

    std::shared_ptr<VirtualHidBackend> backend = std::make_shared<VirtualHidBackend>();
    std::unique_ptr<VirtualDevice> keyboard, mouse;
    AppDeviceHub hub;
};

PortMessage Spectrum(uint64_t dwData, const std::vector<int32_t>& values) {
    PortMessage m = Message(kCopyDataMessage, 0, 0);
    m.hasData = true;
    m.dwData = dwData;
    m.data.assign(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    return m;
}

}  // namespace

TEST_F(MusicLighting, SpectrumBlocksLightTheKeyboardInMusicMode) {
    KeyboardInMusicMode();
    // Without sound the bars stay down.
    ASSERT_TRUE(Until([&] { return !ModelLit(); }));
    EXPECT_EQ(hub.Bands().KeyboardLevels()[0], 0);

    // The helper's blocks, loud and silent in turn, as music changes.
    MessagePortClient helper;
    ASSERT_TRUE(helper.Connect());
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(helper.Send(Spectrum(1, std::vector<int32_t>(500, i % 2 ? 0 : 4000))));
    ASSERT_TRUE(Until([&] { return received.size() == 6; }));
    EXPECT_GT(hub.Bands().KeyboardLevels()[0], 0);
    EXPECT_GT(hub.Bands().MouseLevels()[9], 0);
    // Each third block reaches the keyboard; its light thread draws it and the device list
    // entry streams the picture to the device.
    EXPECT_TRUE(Until([&] { return ModelLit(); }));
    EXPECT_TRUE(Until([&] { return DeviceLit(); }));

    // Parameters are kept, cut to six values.
    ASSERT_TRUE(helper.Send(Spectrum(2, {1, 2, 3, 4, 5, 6, 7})));
    ASSERT_TRUE(Until([&] { return hub.AudioParams()[0] == 1; }));
    EXPECT_EQ(hub.AudioParams(), (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
}

// The window starts the real helper, here on a WAV file of music-like noise bursts.
class MusicFromTheHelper : public MusicLighting {
  protected:
    MusicFromTheHelper() {
        const std::string wav = env.Path() + "music.wav";
        EXPECT_TRUE(WriteWav(wav, {}, NoiseBursts(48000, 1.0, 60)));
        audioHelper = TAVRO_RUNTIME_DIR "/tavro-audio-capture";
        audioHelperArguments = {QStringLiteral("--input"), QString::fromStdString(wav),
                                QStringLiteral("--loop")};
    }
};

TEST_F(MusicFromTheHelper, TheHelperTheWindowStartsLightsTheKeyboardUntilTheEnd) {
    ASSERT_TRUE(Until([&] { return port.HasClient(kAudioHelperTitle); }));
    KeyboardInMusicMode();
    EXPECT_TRUE(Until([&] { return ModelLit(); }));
    EXPECT_TRUE(Until([&] { return DeviceLit(); }));
    EXPECT_NE(std::count_if(received.begin(), received.end(),
                            [](const PortMessage& m) { return m.dwData == 2; }),
              0);

    // The window's end sends the stop requests, and the helper goes with it.
    wnd->Shutdown();
    EXPECT_TRUE(Until([&] { return !port.HasClient(kAudioHelperTitle); }));
}

// The music part of the keyboard's lighting page: shown in the music mode, its level display
// follows the helper's blocks, and its tuning sliders go to the helper and show on every page.
TEST_F(MusicLighting, MusicPartShowsTheLevelsAndTunesTheHelper) {
    MessagePortClient helper;
    ASSERT_TRUE(helper.Connect());
    ASSERT_TRUE(helper.Register(kAudioHelperTitle));
    ASSERT_TRUE(Until([&] { return port.HasClient(kAudioHelperTitle); }));
    ASSERT_TRUE(Until([&] { return Keyboard().RecordRead(); }));
    CTalvenUSBDevice* page = hub.PageOf(Keyboard());
    ASSERT_NE(page, nullptr);
    page->GetOptionItem()->Select(true);
    auto sub = [&](const char* name) {
        return wnd->PaintManager().FindSubControlByName(page, QLatin1String(name));
    };
    CControlUI* part = sub("music_setting_layout");
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsVisible());  // the keyboard's own effect is not music
    KeyboardInMusicMode();
    page->Refresh();
    EXPECT_TRUE(Until([&] { return part->Widget()->isVisible(); }));

    auto* display = dynamic_cast<CAudioRecordUI*>(sub("audio_level_display"));
    ASSERT_NE(display, nullptr);
    std::vector<int32_t> levels(500, 0);
    levels[3] = 6000;
    levels[499] = 99999;  // out of range: drawn full, kept as it came
    ASSERT_TRUE(helper.Send(Spectrum(1, levels)));
    ASSERT_TRUE(Until([&] { return display->Level(3) == 6000; }));
    EXPECT_EQ(display->Level(499), 99999);
    EXPECT_EQ(display->Level(4), 0);

    // The bass slider to its top, as a user does with the keyboard.
    PortMessage m;
    while (helper.Receive(&m, 200) == 1) {
    }
    auto* bass = dynamic_cast<CSliderUI*>(sub("R_light_slider"));
    ASSERT_NE(bass, nullptr);
    QTest::keyClick(bass, Qt::Key_End);
    ASSERT_EQ(helper.Receive(&m, 2000), 1);
    EXPECT_EQ(m.name, kAudioRequestMessage);
    EXPECT_EQ(std::make_pair(m.wParam, m.lParam), std::make_pair(int64_t(6), int64_t(200)));
    EXPECT_EQ(sub("R_light_label")->GetText(), QStringLiteral("R 200"));
    // The mouse's page shows the helper's one value too.
    CTalvenUSBDevice* mousePage = hub.PageOf(*hub.Core().FindDevice(kKindMouse));
    ASSERT_NE(mousePage, nullptr);
    auto* mouseBass = wnd->PaintManager().FindSubControlByName<CSliderUI>(
        mousePage, QStringLiteral("R_light_slider"));
    ASSERT_NE(mouseBass, nullptr);
    EXPECT_EQ(mouseBass->GetValue(), 200);
}
