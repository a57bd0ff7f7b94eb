// SPDX-License-Identifier: GPL-2.0-or-later
// What every device has: light records and colours, status flags, folders and name lists.

#include <gtest/gtest.h>

#include "core/devices/DeviceModel.h"
#include "core/devices/HeadsetModel.h"
#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "sim/VirtualDevice.h"
#include "test_support/TempDir.h"

using namespace tavro;
using namespace tavro::test;

// Configuring with the mouse model index and catalogue entry 4 fixes the kind, 15 lights, 11 keys,
// a status block and profile index 1.
TEST(DeviceModel, ColoursStatusAndCatalogueEntry) {
    DeviceModel d;
    ConfigureDevice(d, kMouseModelIndex, InterfaceTable()[4]);
    EXPECT_EQ(d.GetDeviceKind(), kKindMouse);
    EXPECT_EQ(d.GetLightCount(), 15);
    EXPECT_EQ(d.GetKeyCount(), 11);
    EXPECT_EQ(d.HasStatus(), 1);
    EXPECT_EQ(d.GetProductName(), "mouse");
    EXPECT_EQ(d.GetProfileIndex(), 1);

    d.SetLightColor(14, 0x80112233);
    EXPECT_EQ(d.GetLightColor(14), 0x80112233u);
    // Index -1 and index 15 (one past the last of 15 lights) both fall outside, so the write is
    // dropped and the read gives 0.
    for (int bad : {-1, 15}) {
        d.SetLightColor(bad, 0xFFFFFFFF);
        EXPECT_EQ(d.GetLightColor(bad), 0u);
    }
    // LightColors() holds each packed colour split into its bytes, lowest first, so 0x80112233
    // becomes 0x33, 0x22, 0x11 and then 0x80.
    EXPECT_EQ(d.LightColors()[14], (LightColor{0x33, 0x22, 0x11, 0x80}));

    d.SetStatusPaused(1);
    EXPECT_EQ(d.IsStatusPaused(), 1);
    // Clearing the status block also clears the paused flag, and the next call shows the flag
    // can't be set again until a block exists.
    d.SetHasStatus(0);
    EXPECT_EQ(d.IsStatusPaused(), 0);
    d.SetStatusPaused(1);  // refused without a status block
    EXPECT_EQ(d.IsStatusPaused(), 0);
}

TEST(DeviceModel, FoldersAndNameLists) {
    TempDir data;
    // XDG_DATA_HOME points at the temporary folder, so the user data folder is made under it and
    // goes away with it.
    ScopedEnv xdg("XDG_DATA_HOME", data.Path());
    DeviceModel d;
    ConfigureDevice(d, kKeyboardModelIndex, InterfaceTable()[0]);
    // The folder already exists after configuring, named after the product under the data root,
    // and it holds a default profile file.
    EXPECT_EQ(d.GetUserDataDir(), data.Path() + "TAVRO QLX40 Driver/keyboard/");
    EXPECT_TRUE(DirExists(d.GetUserDataDir()));
    EXPECT_TRUE(FileExists(d.GetDefaultProfilePath()));

    d.LoadNameLists();
    const DeviceNameLists& names = d.NameLists();
    // The default light list has 31 entries, and entry 29 holds the value 29.
    ASSERT_EQ(names.defaultLightValues.size(), 31u);
    EXPECT_EQ(names.defaultLightValues[29], 29);
    EXPECT_EQ(names.defaultLightVisible[0], 0);
    EXPECT_EQ(names.areaLightNames.size(), 4u);
    EXPECT_TRUE(names.macroNames.empty());

    // The user's custom light list; a profile index without a list keeps the names.
    Json::Value list;
    // A minimal custom light document with one list that holds a single light named mine; it is
    // written into the user data folder.
    list["LightInfo"][0][0]["LightName"] = "mine";
    JsonFile::WriteJsonFile(d.GetUserDataDir() + "kesto_light.config", list);
    d.LoadNameLists();
    EXPECT_EQ(d.NameLists().lightListNames, (std::vector<std::string>{"mine"}));
    // Profile index 7 has no list in that document, yet reloading keeps the custom names and all
    // 31 default values.
    d.SetProfileIndex(7);
    d.LoadNameLists();
    EXPECT_EQ(d.NameLists().lightListNames, (std::vector<std::string>{"mine"}));
    EXPECT_EQ(d.NameLists().defaultLightValues.size(), 31u);
}

// Light control requests reach the device only when the catalogue entry is a keyboard's. With the
// mouse entry, SetLightControl still returns 1, but the virtual keyboard records nothing.
TEST(DeviceModel, LightControlIsSentToKeyboardsOnly) {
    auto backend = std::make_shared<VirtualHidBackend>();
    auto sim = VirtualDevice::Create(SimKind::Keyboard, backend);
    DeviceModel d(nullptr, backend);
    // The command channel is opened by hand on the cable route and marked open, so requests reach
    // the virtual keyboard without a hub scan.
    ASSERT_TRUE(d.commandChannel.cable.Open(sim->CommandPath(SimRoute::Cable), true, true));
    d.commandChannel.open = true;
    d.commandChannel.SetLinkMode(1);
    ConfigureDevice(d, kMouseModelIndex, InterfaceTable()[4]);
    EXPECT_EQ(d.SetLightControl(1), 1);
    EXPECT_FALSE(sim->LightControlTaken());
    d.SetCatalogueEntry(InterfaceTable()[0]);
    // Turning control off on the keyboard entry returns 1 and reports it disabled; the virtual
    // keyboard never had control taken, so it stays untaken.
    EXPECT_EQ(d.SetLightControl(0), 1);
    EXPECT_EQ(d.IsLightControlEnabled(), 0);
    EXPECT_FALSE(sim->LightControlTaken());
    EXPECT_EQ(d.SetLightControl(1), 1);
    EXPECT_TRUE(sim->LightControlTaken());
}

// LoadProfile on a fresh headset leaves a profile document on disk holding one profile, Profile1,
// with EQ values readable for index 1.
TEST(DeviceModel, HeadsetLoadsItsProfileDocument) {
    TempDir data;
    ScopedEnv xdg("XDG_DATA_HOME", data.Path());
    HeadsetModel headset;
    ConfigureDevice(headset, kHeadsetModelIndex, InterfaceTable()[10]);
    EXPECT_EQ(headset.GetDeviceKind(), kKindHeadset);
    ASSERT_EQ(headset.LoadProfile(), 1);
    EXPECT_EQ(headset.Profiles().GetNames(), (std::vector<std::string>{"Profile1"}));
    EXPECT_TRUE(FileExists(headset.GetProfilePath()));
    // The document's name is the profile name followed by ".Json", with a capital J, inside the
    // user data folder.
    EXPECT_EQ(headset.GetProfilePath(),
              headset.GetUserDataDir() + headset.GetProfileName() + ".Json");
    EqBands bands{};
    EXPECT_TRUE(headset.Profile().GetEqValues(1, bands));
}
