// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace tavro {

// Files of the default data folder besides the default profile documents (which are named
// after the device's product folder: "keyboard.Json", "mouse.Json", "MousePad.Json", "HD.Json").
inline constexpr const char* kDefaultLightFile = "default_light.json";
inline constexpr const char* kLanguageFile = "Language.config";

// One light mode of a device's mode list ("DefaultLightName"[profile index]): the language key
// of its name, the device-side mode code, and whether the lighting editor offers it. A mode's
// index in the list is the mode number stored in the light record, hidden modes included.
struct LightMode {
    std::string name;
    int value = 0;
    int visible = 0;
};

// False, leaving the output as it was, when the document has no list for the profile index.
bool ReadLightModes(const Json::Value& defaultLight, int profileIndex,
                    std::vector<LightMode>& modes);
bool ReadAreaLightNames(const Json::Value& defaultLight, int profileIndex,
                        std::vector<std::string>& names);
// The index of the first mode with the given device-side code, or -1.
int LightModeIndexOfCode(const std::vector<LightMode>& modes, int code);

// One entry of "Language.config".
struct LanguageEntry {
    std::string name;   // "Language_name", the language of the resource manager
    std::string file;   // "Language_file", relative to the skin folder
    long long id = -1;  // "Language_ID", the value kept in the settings store; -1 when missing
    std::string text;   // "Language_text", shown in the language choice
};
std::vector<LanguageEntry> ReadLanguageList(const Json::Value& languageConfig);
// "Language.config" of the default data folder; empty when it is missing or unreadable.
std::vector<LanguageEntry> ReadLanguageList();
// The index of the first entry with the given id; 0 when none has it.
int LanguageIndexOfId(const std::vector<LanguageEntry>& languages, long long id);
// The "LANGUAGE" value assumed when the settings hold none.
inline constexpr long long kDefaultLanguageId = 0x208;
// The index of the entry whose id is the stored "LANGUAGE" value; 0 when the value, the file
// or a matching entry is missing.
int ReadLanguageIndex();

}  // namespace tavro
