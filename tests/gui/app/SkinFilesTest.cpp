// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own skin: every file builds cleanly, and both languages have a text for every
// text id the skin and the shell show.

#include <json/json.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QXmlStreamReader>
#include <set>

#include "core/discovery/Catalogue.h"
#include "core/profiles/JsonFile.h"
#include "gui/app/AppTestSupport.h"
#include "gui/ui/Containers.h"
#include "gui/ui/DialogBuilder.h"
#include "gui/ui/Menu.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// The trailing slash lets file names be appended directly, as in kSkin + "lang/en_US.xml".
const QString kSkin = QStringLiteral(TAVRO_SOURCE_DIR "/resources/skin/");

// Text ids of elements marked as resource text, in one skin file.
std::set<std::string> TextIds(const QString& file) {
    // Every start element is checked, but only one marked resourcetext="true" adds anything: the
    // values of its text, tooltip and prompttext attributes. The scan stops at the end of the
    // document or at the first parse error, which the check below reports together with the file
    // name.
    std::set<std::string> ids;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader xml(&f);
    while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (a.value(QLatin1String("resourcetext")) != QLatin1String("true")) continue;
        for (const char* name : {"text", "tooltip", "prompttext"})
            if (a.hasAttribute(QLatin1String(name)))
                ids.insert(a.value(QLatin1String(name)).toString().toStdString());
    }
    EXPECT_FALSE(xml.hasError()) << file.toStdString() << ": " << xml.errorString().toStdString();
    return ids;
}

// The first readNextStartElement enters the root, and each later call reaches the next child.
// readElementText reads to that child's end tag, so the loop moves from sibling to sibling. If an
// id appears twice, the later text replaces the earlier one.
std::map<std::string, std::string> Texts(const QString& file) {
    std::map<std::string, std::string> texts;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader xml(&f);
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        const std::string id = xml.attributes().value(QLatin1String("id")).toString().toStdString();
        texts[id] = xml.readElementText().toStdString();
    }
    EXPECT_FALSE(xml.hasError()) << file.toStdString();
    return texts;
}

}  // namespace

// Resources are released before loading, so nothing left by an earlier test counts. Each skin gets
// its own paint manager and builder. The factory and resources are cleared again at the end.
TEST(SkinFiles, BuildWithoutAnyReport) {
    auto& resources = CResourceManager::Instance();
    resources.Release();
    resources.SetResourcePath(kSkin);
    QStringList errors;
    ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml"), &errors));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Custom controls must be registered before building, or their class names in the skin would
    // not resolve.
    RegisterCustomControls();
    for (const char* skin : {"XML_MAIN", "XML_MSG", "setwnd.xml", "AboutWnd.xml", "skin.xml",
                             "music.xml", "XML/UpdateInfoItem.xml"}) {
        CPaintManagerUI pm;
        CDialogBuilder builder;
        std::unique_ptr<CControlUI> root(builder.Create(QLatin1String(skin), nullptr, &pm));
        EXPECT_NE(root, nullptr) << skin;
        EXPECT_TRUE(builder.Errors().isEmpty()) << builder.Errors().join('\n').toStdString();
    }
    // The errors list is reused; because it was checked empty above, any entry found here comes
    // from the menu.
    std::unique_ptr<QMenu> menu(BuildMenu(QStringLiteral("menu.xml"), nullptr, {}, &errors));
    EXPECT_NE(menu, nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    CControlFactory::GetInstance().Clear();
    resources.Release();
}

TEST(SkinFiles, BothLanguagesHaveEveryTextId) {
    // The ids collected come from four sources: this fixed list, generated names, the light-mode
    // names in default_light.json, and the resource texts of every skin file.
    std::set<std::string> used = {
        // Shown by the program itself.
        "light_control_on",       "light_control_off",       "message_record_open_failed",
        "device_connection_none", "device_connection_cable", "device_connection_receiver",
        "device_battery_unknown", "device_charge_full",      "device_charge_charging",
        "device_charge_battery",  "Phone_type_iphone",       "Phone_type_samsung",
        "Phone_type_other",       "Phone_type_no_device",    "message_text_5",
        "message_text_7",         "message_text_16",         "message_text_22",
        "message_text_25",        "message_text_26",         "message_text_27",
        "message_text_29",        "message_text_30",         "message_text_6",
        "Repeat_Delay_Time",      "Repeat_input_text",       "keyset_repeat_count"};
    for (int i = 0; i < 4; ++i)
        used.insert("keyset_repeat_" + std::to_string(i));
    // For example, "kb" gives "kb_device_name_text".
    for (const char* kind : {"kb", "ms", "soft_mp", "hard_mp", "hd", "hub", "unknow"})
        used.insert(std::string(kind) + "_device_name_text");
    // The light modes of every device kind.
    const Json::Value lights =
        JsonFile::ReadJsonFile(TAVRO_SOURCE_DIR "/resources/DefaultData/default_light.json");
    // "DefaultLightName" holds one array of modes per device kind, and each mode's "LightName" is
    // a text id.
    for (const Json::Value& kind : lights["DefaultLightName"])
        for (const Json::Value& mode : kind)
            used.insert(mode["LightName"].asString());
    QDirIterator files(kSkin, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // The language files are skipped because they define texts and do not use them.
        if (file.contains(QLatin1String("/lang/"))) continue;
        for (const std::string& id : TextIds(file))
            used.insert(id);
    }
    // This keeps a scan that finds almost nothing from passing without checking anything.
    ASSERT_GT(used.size(), 10u);
    const auto english = Texts(kSkin + QStringLiteral("lang/en_US.xml"));
    const auto chinese = Texts(kSkin + QStringLiteral("lang/zh_CN.xml"));
    for (const std::string& id : used) {
        EXPECT_TRUE(english.count(id)) << "en_US lacks " << id;
        EXPECT_TRUE(chinese.count(id)) << "zh_CN lacks " << id;
    }
    std::set<std::string> en, zh;
    for (const auto& [id, text] : english) {
        en.insert(id);
        // "message_text" is the only English id that may have an empty text.
        if (id != "message_text") {
            EXPECT_FALSE(text.empty()) << id;
        }
    }
    for (const auto& [id, text] : chinese)
        zh.insert(id);
    // Both languages must define the same set of ids, so neither can have ids the other lacks.
    EXPECT_EQ(en, zh);
}

// The device pieces build as the main window builds them, through its control callback.
TEST_F(Shell, DeviceLayoutsBuildWithoutAnyReport) {
    QStringList layouts = {QStringLiteral("XML/CustomControlXML/MpDevicePower.xml")};
    for (const DeviceKind& kind : DeviceKinds())
        layouts << QLatin1String(kind.listEntryLayout);
    for (const DevicePageInfo& page : DevicePages())
        layouts << QLatin1String(page.pageLayout);
    for (const QString& layout : layouts) {
        CDialogBuilder builder;
        // Passing the window and its paint manager makes custom controls come through the window's
        // control callback, the same way the main window builds them.
        std::unique_ptr<CControlUI> root(builder.Create(layout, wnd.get(), &wnd->PaintManager()));
        ASSERT_NE(root, nullptr) << layout.toStdString();
        QStringList errors = builder.Errors();
        // The parts built later as well, the lazy ones inside them too.
        for (bool more = true; more;) {
            more = false;
            for (QWidget* w : root->Widget()->findChildren<QWidget*>())
                if (auto* box = dynamic_cast<CContainerUI*>(w); box && box->HasDeferredChildren()) {
                    // The errors from each deferred build are added to the builder's own errors.
                    errors += box->BuildDeferredChildren();
                    more = true;
                }
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
}
