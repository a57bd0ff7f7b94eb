#include "gui/app/Language.h"

#include <json/json.h>

#include <QFontDatabase>
#include <QStringList>
#include <memory>

#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/platform/IniFile.h"

namespace tavro {

std::vector<LanguageEntry> ReadLanguageList() {
    std::vector<LanguageEntry> list;
    std::string text;
    if (!ReadFileBytes(DefaultDataDir() + "Language.config", text)) return list;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject())
        return list;
    const Json::Value& languages = root["Language"];
    if (!languages.isArray()) return list;
    for (const Json::Value& l : languages) {
        if (!l.isObject()) continue;
        LanguageEntry e;
        e.name = l["Language_name"].isString() ? l["Language_name"].asString() : "";
        e.file = l["Language_file"].isString() ? l["Language_file"].asString() : "";
        e.text = l["Language_text"].isString() ? l["Language_text"].asString() : "";
        e.id = l["Language_ID"].isIntegral() ? l["Language_ID"].asInt64() : -1;
        list.push_back(std::move(e));
    }
    return list;
}

int ReadLanguageIndex() {
    const int64_t value = ReadLanguageSetting().value_or(kDefaultLanguageId);
    const std::vector<LanguageEntry> list = ReadLanguageList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == value) return static_cast<int>(i);
    return 0;
}

QString LanguageFontFamily(int next, int current) {
    // The layout's font per language, each with the nearest family a Linux desktop has.
    QStringList wanted;
    if (next == 15)
        wanted = {QStringLiteral("Noto Sans Thai")};
    else if (next == 0)
        wanted = {QStringLiteral("汉仪菱心体简"), QStringLiteral("Noto Sans CJK SC")};
    else if (next == 2)
        wanted = {QStringLiteral("Noto Sans CJK TC Regular"), QStringLiteral("Noto Sans CJK TC")};
    else if (current == 15 || current == -1 || current == 2 || current == 0)
        wanted = {QStringLiteral("Verdana Unicode MS"), QStringLiteral("Noto Sans")};
    else
        return {};
    const QStringList families = QFontDatabase::families();
    for (const QString& family : wanted)
        if (families.contains(family, Qt::CaseInsensitive)) return family;
    return wanted.last();
}

}  // namespace tavro
