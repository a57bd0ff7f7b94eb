// SPDX-License-Identifier: GPL-2.0-or-later
// The device list entry and the power indicator as the program's skin builds them.

#include "gui/app/AppTestSupport.h"
#include "gui/devices/DeviceOption.h"
#include "gui/devices/DevicePower.h"
#include "gui/ui/DialogBuilder.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Builds the skin's device controls from their XML in a freshly loaded resource set, one test at a
// time; every root built here is owned by `controls`.
class DeviceControls : public ::testing::Test {
  protected:
    // Release comes first so nothing loaded by an earlier test stays behind, and the resource path
    // is set before res.xml and the language file are loaded from it.
    void SetUp() override {
        auto& resources = CResourceManager::Instance();
        resources.Release();
        resources.SetResourcePath(QString::fromStdString(SkinDir()));
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lang/en_US.xml")));
        RegisterCustomControls();
    }
    // The built controls are destroyed first, while the control factory and the resources they
    // were made from still exist; the factory and the resources are cleared after them.
    void TearDown() override {
        controls.clear();
        CControlFactory::GetInstance().Clear();
        CResourceManager::Instance().Release();
    }
    // Builder errors fail the test without stopping it. The root is kept in `controls` even when
    // it is not a T, in which case the cast returns null.
    template <class T>
    T* Build(const char* file) {
        CDialogBuilder builder;
        CControlUI* control = builder.Create(QLatin1String(file), nullptr, &pm);
        EXPECT_TRUE(builder.Errors().isEmpty()) << builder.Errors().join('\n').toStdString();
        controls.emplace_back(control);
        return dynamic_cast<T*>(control);
    }
    // Looks the name up below `parent` through the shared paint manager `pm`.
    CControlUI* Sub(CControlUI* parent, const char* name) {
        return pm.FindSubControlByName(parent, QLatin1String(name));
    }

    ShellEnvironment env;
    CPaintManagerUI pm;
    // Holds every root from Build, so the raw pointers handed to a test stay valid until TearDown.
    std::vector<std::unique_ptr<CControlUI>> controls;
};

}  // namespace

// Byte 0 of the block is the percentage shown, and the bar is expected at 100 minus it, never
// below 0: 85 gives 15, 180 gives 0. Byte 1 picks the icon (2 power.png, 0 powered.png, 1
// powering.png), and byte 3 shows the wireless logo. Both set to 1 hides the bar.
TEST_F(DeviceControls, PowerIndicatorShowsTheStatusBlock) {
    const struct {
        int kind;
        std::vector<uint8_t> block;
        const char* text;
        int progress;
        bool progressShown;
        const char* icon;
        bool wireless;
    } cases[] = {
        {2, {85, 2, 0, 0}, "85%", 15, true, "power/power.png", false},
        {1, {100, 0, 0, 1}, "100%", 0, true, "power/powered.png", true},
        {2, {40, 1, 0, 1}, "40%", 60, false, "power/powering.png", true},  // charging by radio
        {2, {40, 1, 0, 0}, "40%", 60, true, "power/powering.png", false},
        {2, {7}, "7%", 93, true, "power/powered.png", false},  // a short block counts as 0s
        {2, {180, 2}, "180%", 0, true, "power/power.png", false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh indicator, so no state carries over from the case before.
        auto* power = Build<CMpDevicePowerUI>("XML/CustomControlXML/MpDevicePower.xml");
        ASSERT_NE(power, nullptr);
        power->SetKind(c.kind, 0);
        power->ShowStatus(c.block.data(), c.block.size());
        // Failures are labelled with the case's expected text.
        const std::string at = c.text;
        EXPECT_EQ(Sub(power, "device_power_value")->GetText(), QLatin1String(c.text)) << at;
        auto* bar = dynamic_cast<CProgressUI*>(Sub(power, "device_Power_progress"));
        EXPECT_EQ(bar->GetValue(), c.progress) << at;
        EXPECT_EQ(bar->IsVisible(), c.progressShown) << at;
        EXPECT_TRUE(Sub(power, "device_power_status")->GetBkImage().contains(QLatin1String(c.icon)))
            << at;
        EXPECT_EQ(Sub(power, "device_wuxian_logo")->IsVisible(), c.wireless) << at;
    }

    // The mouse pad names the phone lying on it.
    const std::pair<uint8_t, const char*> phones[] = {
        {1, "iPhone"}, {2, "Samsung"}, {3, "Phone"}, {0, "No phone"}, {7, "No phone"}};
    // Kind 3 reads the phone from byte 5. Code 0 and an unlisted code such as 7 both give "No
    // phone".
    for (const auto& [code, text] : phones) {
        auto* power = Build<CMpDevicePowerUI>("XML/CustomControlXML/MpDevicePower.xml");
        power->SetKind(3, 0);
        // Six bytes, so that byte 5 is inside the block.
        const uint8_t block[6] = {100, 0, 0, 0, 0, code};
        power->ShowStatus(block, sizeof block);
        EXPECT_EQ(Sub(power, "device_phone_type")->GetText(), QLatin1String(text)) << int(code);
    }

    // Without its parts an indicator shows nothing, and does not fail.
    CMpDevicePowerUI bare;
    // `bare` was never built from XML, so it has none of the named sub-controls; a two-byte block
    // and a null block of size 0 must both pass through ShowStatus.
    const uint8_t block[2] = {50, 2};
    bare.ShowStatus(block, sizeof block);
    bare.ShowStatus(nullptr, 0);
}

// Kind and variant choose the image prefix and the name. Kinds 4 and 7 both give the headset,
// while kind 9 and kind 3 variant 2 fall back to unknow_device.
TEST_F(DeviceControls, EntryTakesTheImagesAndNameOfItsKind) {
    const struct {
        int kind, variant;
        const char* image;  // empty: the images stay those of a new entry
        const char* name;
    } cases[] = {
        {1, 5, "kb_device", "QLX40 Keyboard"},      {2, 0, "ms_device", "QLX40 Mouse"},
        {3, 1, "soft_mp_device", "QLX40 Soft Pad"}, {3, 0, "hard_mp_device", "QLX40 Mouse Pad"},
        {3, 2, "unknow_device", "Unknown device"},  {7, 0, "hd_device", "QLX40 Headset"},
        {4, 0, "hd_device", "QLX40 Headset"},       {5, 0, "hub_device", "QLX40 Hub"},
        {9, 0, "unknow_device", "Unknown device"},
    };
    for (const auto& c : cases) {
        auto* entry = Build<CDeviceOptionUI>("XML/CustomControlXML/DeviceOption.xml");
        ASSERT_NE(entry, nullptr);
        entry->SetKind(c.kind, c.variant);
        const std::string at = std::to_string(c.kind) + "/" + std::to_string(c.variant);
        auto* select = dynamic_cast<COptionUI*>(Sub(entry, "device_select"));
        // The option's look sheet has to name the prefix's normal and selected images.
        const QString style = select->LookSheet();
        EXPECT_TRUE(style.contains(QStringLiteral("%1_normal.png").arg(c.image))) << at;
        EXPECT_TRUE(style.contains(QStringLiteral("%1_selected.png").arg(c.image))) << at;
        EXPECT_EQ(Sub(entry, "device_select_name")->GetText(), QLatin1String(c.name)) << at;

        // Marked for synchronisation, it shows the synchronised pictures.
        entry->ShowSynchroOption(true);
        // Marking is done with the synchro option shown. Unmarking must remove every synchro image
        // from the sheet, not only the selected one.
        entry->MarkSynchronised(true);
        EXPECT_TRUE(entry->IsSynchronised()) << at;
        EXPECT_TRUE(
            select->LookSheet().contains(QStringLiteral("%1_synchro_selected.png").arg(c.image)))
            << at;
        entry->MarkSynchronised(false);
        EXPECT_FALSE(select->LookSheet().contains(QStringLiteral("synchro"))) << at;
    }
}

// 7 prefixes times 4 states give 28 device icons, then 7 power pictures follow. Each is resolved
// through the resource manager, and a null pixmap means the file is missing or unreadable.
TEST_F(DeviceControls, EveryPictureTheEntriesAndIndicatorsNameIsThere) {
    for (const char* prefix : {"kb_device", "ms_device", "soft_mp_device", "hard_mp_device",
                               "hd_device", "hub_device", "unknow_device"})
        for (const char* state : {"normal", "selected", "synchro_normal", "synchro_selected"}) {
            const QString file = QStringLiteral("common/device_ico/%1_%2.png").arg(prefix, state);
            EXPECT_FALSE(QPixmap(CResourceManager::Instance().ResolvePath(file)).isNull())
                << file.toStdString();
        }
    for (const char* file : {"power/powered.png", "power/powering.png", "power/power.png",
                             "power/Phone_type_iphone.png", "power/Phone_type_samsung.png",
                             "power/Phone_type_other.png", "power/Phone_type_no_device.png"})
        EXPECT_FALSE(
            QPixmap(CResourceManager::Instance().ResolvePath(QLatin1String(file))).isNull())
            << file;
}
