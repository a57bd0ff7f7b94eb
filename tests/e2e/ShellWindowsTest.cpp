// SPDX-License-Identifier: GPL-2.0-or-later
// The settings, skin and music settings windows, used as a user uses them, and what they leave
// in the program's files, with the audio helper and at the next start.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/DesktopSession.h"

using namespace tavro::test;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Json::Value ReadJson(const std::string& path) {
    Json::Value doc;
    Json::CharReaderBuilder reader;
    std::istringstream in(ReadText(path));
    std::string error;
    Json::parseFromStream(reader, in, &doc, &error);
    return doc;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    return bool(out << text);
}

}  // namespace

class ShellWindows : public DesktopSession {
  protected:
    // Opens the list of a combo box of `window` and clicks its item `index`.
    std::string Text(const std::string& name, const std::string& window = "MainWnd") const {
        const std::optional<UiControl> c = Find(name, 0, window);
        return c ? c->json["text"].asString() : std::string();
    }
    bool WindowShown(const std::string& window) const { return !Tree(window).empty(); }
};

TEST_F(ShellWindows, LanguageChosenInTheSettingsWindowAppliesAtOnceAndAtTheNextStart) {
    StartProgram("keyboard", 1);
    SelectDevice("QLX40 Keyboard", "deng_Op_tab");
    ASSERT_EQ(Text("deng_Op_tab"), "Lighting");

    Click(WaitForControl("setbtn"));
    const UiControl combo = WaitForControl("Language_combox_info", 0, 10000, "SetWnd");
    ASSERT_EQ(combo.json["items"][0].asString(), "简体中文");
    EXPECT_EQ(combo.json["current"].asInt(), 1);
    ChooseItem("Language_combox_info", 0, "SetWnd", false);

    // The main window and the settings window at once.
    EXPECT_TRUE(WaitUntil([&] { return Text("deng_Op_tab") == "灯光"; }));
    EXPECT_EQ(Text("set_title", "SetWnd"), "设置");
    Click(WaitForControl("closebtn", 0, 10000, "SetWnd"));
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("SetWnd"); }));

    StopProgram();
    StartProgram("keyboard", 1);
    SelectDevice("QLX40 键盘", "deng_Op_tab");
    EXPECT_EQ(Text("deng_Op_tab"), "灯光");
}

TEST_F(ShellWindows, DamagedFilesAreKeptAsideAndTheBackgroundChoiceSurvivesARestart) {
    const std::string ini = ConfigDir() + "main.ini";
    const std::string music = DataDir() + "AudioFile.json";
    const std::string damagedIni("\x01\x02[SKINIMAGE\n\0", 13);
    ASSERT_TRUE(WriteText(ini, damagedIni));
    ASSERT_TRUE(WriteText(music, "{\"Device\": "));
    StartProgram("keyboard", 1);
    // Kept for the user, the defaults in their place.
    EXPECT_EQ(ReadText(ini + ".bad"), damagedIni);
    EXPECT_EQ(ReadText(music + ".bad"), "{\"Device\": ");
    EXPECT_EQ(ReadJson(music), ReadJson(TAVRO_SOURCE_DIR "/resources/DefaultData/AudioFile.json"));
    EXPECT_EQ(WaitForControl("root").json["bkimage"].asString(), "common/background.png");
    // The user is told of each, once the window is there, and the program goes on meanwhile.
    const std::string told = AnswerNotice() + "\n" + AnswerNotice();
    EXPECT_NE(told.find("main.ini.bad"), std::string::npos) << told;
    EXPECT_NE(told.find("AudioFile.json.bad"), std::string::npos) << told;
    EXPECT_FALSE(WindowShown("MsgWnd"));

    Click(WaitForControl("skinbtn"));
    const UiControl picture = WaitForControl("skin_image_btn", 2, 10000, "UISkinFrame");
    const std::string image = picture.json["userdata"].asString();
    ASSERT_FALSE(image.empty());
    Click(picture);
    EXPECT_TRUE(WaitUntil([&] { return Find("root")->json["bkimage"].asString() == image; }));
    EXPECT_NE(ReadText(ini).find("IMAGE=" + image + "\n"), std::string::npos) << ReadText(ini);
    // A click elsewhere closes the skin window.
    Click(WaitForControl("brand"));
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("UISkinFrame"); }));

    StopProgram();
    StartProgram("keyboard", 1);
    EXPECT_EQ(WaitForControl("root").json["bkimage"].asString(), image);
}

TEST_F(ShellWindows, MusicWindowOkSendsTheGroupColourToTheHelperAndKeepsTheGroups) {
    StartProgram("keyboard", 1);
    const std::string heard = Listen("TAVRO QLX40 DriverAUDIORECORD");
    // The helper hears the colour as soon as it is there.
    ASSERT_TRUE(WaitUntil([&] { return ReadText(heard).find("\"dwData\"") != std::string::npos; }))
        << ReadText(heard + ".err");
    SelectDevice("QLX40 Keyboard", "light_combo_modeSelect");
    const Json::Value modes = WaitForControl("light_combo_modeSelect").json["items"];
    int musicMode = -1;
    for (int i = 0; i < int(modes.size()); ++i)
        if (modes[i].asString() == "Music") musicMode = i;
    ASSERT_GE(musicMode, 0);
    ChooseItem("light_combo_modeSelect", musicMode);
    Click(WaitForControl("music_setting_btn"));

    // Group 4: red 9, green 0, blue 3; group 2's name emptied.
    Click(WaitForControl("audio_select_tab4", 0, 10000, "MusicWnd"));
    auto level = [&](const char* slider, const std::vector<std::string>& keys) {
        Click(WaitForControl(slider, 0, 10000, "MusicWnd"));
        for (const std::string& key : keys)
            PressKey(key);
    };
    level("audio_r_slider", {"End"});
    level("audio_g_slider", {"Home"});
    level("audio_b_slider", {"Home", "Right", "Right", "Right"});
    EXPECT_TRUE(WaitUntil([&] { return Text("audio_b_value", "MusicWnd") == "3"; }));
    Click(WaitForControl("audio_edit_name2", 0, 10000, "MusicWnd"));
    PressKey("ctrl+a");
    PressKey("BackSpace");
    Click(WaitForControl("audio_edit_name3", 0, 10000, "MusicWnd"));
    EXPECT_TRUE(WaitUntil([&] { return Text("audio_edit_name2", "MusicWnd") == "第二组"; }));
    const size_t before = ReadText(heard).size();
    Click(WaitForControl("okbtn", 0, 10000, "MusicWnd"));

    // Red 9, green 1 (the helper never gets 0), blue 3, and zeros to 40 bytes.
    const std::string block = "090000000100000003000000" + std::string(56, '0');
    EXPECT_TRUE(WaitUntil([&] {
        return ReadText(heard).find("\"data\":\"" + block + "\"", before) != std::string::npos;
    })) << ReadText(heard).substr(before);
    // The file is written after the helper is told.
    Json::Value info;
    EXPECT_TRUE(WaitUntil([&] {
        info = ReadJson(DataDir() + "AudioFile.json")["Device"]["AudioLightInfo"];
        return info["nAudioStyle"].asInt() == 3;
    }));
    EXPECT_EQ(info["nAudioStyle"].asInt(), 3);
    EXPECT_EQ(info["nStyleR3"].asInt(), 9);
    EXPECT_EQ(info["nStyleG3"].asInt(), 0);
    EXPECT_EQ(info["nStyleB3"].asInt(), 3);
    EXPECT_EQ(info["nStyleName2"].asString(), "第二组");
}
