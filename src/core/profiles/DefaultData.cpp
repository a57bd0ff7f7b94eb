// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/DefaultData.h"

#include "core/platform/Folders.h"
#include "core/platform/IniFile.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

bool ReadLightModes(const Json::Value& defaultLight, int profileIndex,
                    std::vector<LightMode>& modes) {
    const Json::Value& list = JsonAt(JsonMember(defaultLight, "DefaultLightName"), profileIndex);
    if (!list.isArray()) return false;
    // The output is cleared only once the list is found; elements that are not objects, or lack a
    // member, give a mode with an empty name and zero codes.
    modes.clear();
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        modes.push_back({JsonString(list[i], "LightName"),
                         static_cast<int>(JsonInt(list[i], "value")),
                         static_cast<int>(JsonInt(list[i], "visible"))});
    }
    return true;
}

bool ReadAreaLightNames(const Json::Value& defaultLight, int profileIndex,
                        std::vector<std::string>& names) {
    // Same lookup as the light modes, under "AreaLightName": the member, then the element at
    // profileIndex, which must itself be an array.
    const Json::Value& list = JsonAt(JsonMember(defaultLight, "AreaLightName"), profileIndex);
    if (!list.isArray()) return false;
    names.clear();
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        names.push_back(JsonString(list[i], "LightName"));
    return true;
}

// A linear scan, so with duplicate codes the earliest mode wins.
int LightModeIndexOfCode(const std::vector<LightMode>& modes, int code) {
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].value == code) return static_cast<int>(i);
    return -1;
}

std::vector<LanguageEntry> ReadLanguageList(const Json::Value& languageConfig) {
    std::vector<LanguageEntry> out;
    const Json::Value& list = JsonMember(languageConfig, "Language");
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        const Json::Value& e = list[i];
        // Non-object elements are skipped, so an entry's index in the result can be smaller than
        // its position in the file.
        if (!e.isObject()) continue;
        const Json::Value& id = JsonMember(e, "Language_ID");
        // An id that is not an integer, such as a string or 5.5, is stored as -1.
        out.push_back({JsonString(e, "Language_name"), JsonString(e, "Language_file"),
                       id.isIntegral() ? JsonInt(id) : -1, JsonString(e, "Language_text")});
    }
    return out;
}

std::vector<LanguageEntry> ReadLanguageList() {
    return ReadLanguageList(JsonFile::ReadJsonFile(DefaultDataDir() + kLanguageFile));
}

// The file is read again on every call; a missing setting falls back to kDefaultLanguageId before
// the lookup.
int ReadLanguageIndex() {
    const long long value = ReadLanguageSetting().value_or(kDefaultLanguageId);
    return LanguageIndexOfId(ReadLanguageList(), value);
}

int LanguageIndexOfId(const std::vector<LanguageEntry>& languages, long long id) {
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i].id == id) return static_cast<int>(i);
    // With an empty list this 0 names no entry, so callers indexing the list must check its size.
    return 0;
}

}  // namespace tavro
