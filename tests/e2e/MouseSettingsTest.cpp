// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse's settings page, its fire-key editor and the colour picker, used as a user uses
// them: every change reaches exactly its bytes of the virtual mouse's memory.

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "core/devices/FireKeys.h"
#include "core/macros/MacroBlocks.h"
#include "core/platform/Files.h"
#include "core/profiles/ColourOptions.h"
#include "core/profiles/JsonFile.h"
#include "e2e/DesktopSession.h"

using namespace tavro::test;

namespace {

constexpr size_t kRecordSize = 71;

// The record bytes that differ (the desktop's size, bytes 60-63, goes with every download).
std::set<size_t> Changed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    std::set<size_t> changed;
    for (size_t i = 0; i < kRecordSize && i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i] && (i < 60 || i > 63)) changed.insert(i);
    return changed;
}

}  // namespace

class MouseSettingsPage : public DesktopSession {
  protected:
    // The program started, the mouse's page shown on the function tab `tab`.
    void OpenMouse(const char* tab) {
        StartProgram();
        SelectDevice("QLX40 Mouse", "mouse_device_key_light");
        Click(WaitForControl(tab));
    }
    std::vector<uint8_t> Record() const { return DeviceArea("mouse", "params"); }
    // Waits until the record's byte `at` is `value`; then the bytes that changed since
    // `before`.
    std::set<size_t> AfterChange(const std::vector<uint8_t>& before, size_t at, uint8_t value) {
        EXPECT_TRUE(WaitUntil([&] {
            const std::vector<uint8_t> r = Record();
            return r.size() > at && r[at] == value;
        })) << "record byte "
            << at << " did not become " << int(value);
        return Changed(before, Record());
    }
};

TEST_F(MouseSettingsPage, EachChangeReachesExactlyItsRecordBytes) {
    OpenMouse("system_Op_tab");
    // The profile's record reaches the mouse with the first change.
    Click(WaitForControl("polling_rate_option_2"));
    AfterChange(Record(), 11, 2);

    // A DPI typed into stage 4: its slider position (two-rate sensor: 5000 DPI at 48, then 200
    // a position), low byte 52.
    std::vector<uint8_t> before = Record();
    TypeInto(WaitForControl("DPI_edit_4"), "3000");
    EXPECT_EQ(AfterChange(before, 52, 28), std::set<size_t>{52});
    before = Record();
    TypeInto(WaitForControl("DPI_edit_4"), "8000");
    EXPECT_EQ(AfterChange(before, 52, 63), std::set<size_t>{52});
    EXPECT_EQ(Find("DPI_slider_4")->json["value"].asInt(), 63);

    // A value the mouse cannot hold is refused with a notice; nothing is sent.
    before = Record();
    TypeInto(WaitForControl("DPI_edit_4"), "30000");
    Click(WaitForControl("confirm_btn", 0, 10000, "MsgWnd"));
    EXPECT_TRUE(WaitUntil([&] { return Find("DPI_edit_4")->json["text"] == "8000"; }));
    EXPECT_EQ(Record(), before);

    // Stage 2 switched off: its enabled flag.
    Click(WaitForControl("DPI_enable_check_2"));
    EXPECT_EQ(AfterChange(before, 14 + 18, 0), std::set<size_t>{14 + 18});

    // Polling rate option 4.
    before = Record();
    Click(WaitForControl("polling_rate_option_4"));
    EXPECT_EQ(AfterChange(before, 11, 4), std::set<size_t>{11});

    // Red for stage 1, chosen in the colour picker (stage 1 was green).
    before = Record();
    Click(WaitForControl("DPI_color_option_1"));
    Click(WaitForControl("color_option_0", 0, 10000, "ColorSelectWnd"));
    EXPECT_EQ(WaitForControl("color_edit_r", 0, 10000, "ColorSelectWnd").json["text"], "255");
    Click(WaitForControl("okbtn", 0, 10000, "ColorSelectWnd"));
    EXPECT_EQ(AfterChange(before, 14 + 9 + 7, 0), (std::set<size_t>{29, 30}));
    EXPECT_EQ(Record()[29], 0xFF);

    // Every stage but the active one (1) off: the last stage on keeps its check.
    for (int stage : {0, 3, 4})
        Click(WaitForControl("DPI_enable_check_" + std::to_string(stage)));
    ASSERT_TRUE(WaitUntil([&] { return Record()[14] == 0 && Record()[14 + 36] == 0; }));
    const UiControl last = WaitForControl("DPI_enable_check_1");
    EXPECT_FALSE(last.json["enabled"].asBool());
    Click(last);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(Find("DPI_enable_check_1")->json["selected"].asBool());
    EXPECT_EQ(Record()[14 + 9], 1);
}

TEST_F(MouseSettingsPage, FireKeyBulletEditedAndSavedReachesTheMouse) {
    OpenMouse("cursor_Op_tab");
    Click(WaitForControl("bullet_op_2"));
    ASSERT_TRUE(WaitUntil([&] { return Find("bullet_select_index")->json["text"] == "3"; }));
    TypeInto(WaitForControl("bullet_x_eidt"), "40");
    Click(WaitForControl("bullet_x_check"));  // to the left
    TypeInto(WaitForControl("bullet_delay_eidt"), "120");
    // A move the mouse cannot hold (one byte) is refused and the bullet keeps its value.
    const std::string yBefore = WaitForControl("bullet_y_eidt").json["text"].asString();
    TypeInto(WaitForControl("bullet_y_eidt"), "300");
    Click(WaitForControl("confirm_btn", 0, 10000, "MsgWnd"));
    EXPECT_TRUE(WaitUntil([&] { return Find("bullet_y_eidt")->json["text"] == yBefore; }));

    const std::string folder = DataDir() + "mouse/";
    tavro::FireKeyFiles files(folder, "");
    tavro::Bullet bullet;
    ASSERT_TRUE(WaitUntil([&] { return files.ReadBullet(0, 2, bullet) && bullet.delay == 120; }));
    EXPECT_TRUE(bullet.left);
    EXPECT_EQ(bullet.x, 40);
    EXPECT_EQ(std::to_string(bullet.y), yBefore);

    // Saved to the mouse: its fire-key memory holds the block of the four guns' files.
    Click(WaitForControl("shootdate_save_btn"));
    std::vector<uint8_t> block;
    ASSERT_TRUE(tavro::BuildFireKeyBlock(folder, block));
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<uint8_t> area = DeviceArea("mouse", "fireKeys");
        return area.size() >= block.size() && std::equal(block.begin(), block.end(), area.begin());
    })) << "the fire keys did not reach the mouse";

    // Reset: the gun is its default again, and the editor shows the default bullet.
    Click(WaitForControl("shootdate_reset_btn"));
    tavro::FireKeyFiles defaults(TAVRO_SOURCE_DIR "/resources/DefaultData/", "");
    tavro::Bullet original;
    ASSERT_TRUE(defaults.ReadBullet(0, 2, original));
    EXPECT_TRUE(WaitUntil([&] {
        return Find("bullet_x_eidt")->json["text"] == std::to_string(original.x) &&
               Find("bullet_delay_eidt")->json["text"] == std::to_string(original.delay);
    }));
    ASSERT_TRUE(files.ReadBullet(0, 2, bullet));
    EXPECT_EQ(bullet, original);
}

TEST_F(MouseSettingsPage, DamagedColourOptionsAreKeptAsideAndThePickerOpensWithTheDefaults) {
    std::filesystem::create_directories(DataDir());
    const std::string path = DataDir() + tavro::kColourOptionFile;
    ASSERT_TRUE(tavro::WriteFileAtomic(path, "{ \"coloroptioninfo\": [ damaged"));
    OpenMouse("system_Op_tab");
    const std::vector<uint8_t> before = Record();

    Click(WaitForControl("DPI_color_option_0"));
    WaitForControl("okbtn", 0, 10000, "ColorSelectWnd");
    EXPECT_EQ(tavro::JsonFile::ReadJsonText(path + ".bad"), "{ \"coloroptioninfo\": [ damaged");
    EXPECT_EQ(tavro::JsonFile::ReadJsonText(path),
              tavro::JsonFile::ReadJsonText(TAVRO_SOURCE_DIR "/resources/DefaultData/" +
                                            std::string(tavro::kColourOptionFile)));
    // Stage 0's colour (red in the default profile) is the one shown.
    EXPECT_EQ(Find("color_edit_r", 0, "ColorSelectWnd")->json["text"], "255");
    EXPECT_EQ(Find("color_edit_g", 0, "ColorSelectWnd")->json["text"], "0");

    // Cancelled: nothing changes. The notice of the kept copy waits for the picker to close,
    // and a second picker can be opened afterwards.
    Click(WaitForControl("laterbtn", 0, 10000, "ColorSelectWnd"));
    ASSERT_TRUE(WaitUntil([&] { return !Find("okbtn", 0, "ColorSelectWnd"); }));
    EXPECT_EQ(Record(), before);
    const std::string told = AnswerNotice();
    EXPECT_NE(told.find(std::string(tavro::kColourOptionFile) + ".bad"), std::string::npos) << told;
    Click(WaitForControl("DPI_color_option_0"));
    EXPECT_TRUE(WaitForControl("okbtn", 0, 10000, "ColorSelectWnd").Visible());
}
