#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro {

// One language of "Language.config" in the default data folder.
struct LanguageEntry {
    std::string name;  // "Language_name", the language of the resource manager
    std::string file;  // "Language_file", relative to the skin folder
    std::string text;  // "Language_text", what the language choice shows
    int64_t id = 0;    // "Language_ID", the value the settings keep as "LANGUAGE"
};

// Empty when the file is missing or unreadable.
std::vector<LanguageEntry> ReadLanguageList();
// The "LANGUAGE" value assumed when the settings hold none.
inline constexpr int64_t kDefaultLanguageId = 0x208;
// The index of the first entry whose id is the stored "LANGUAGE" value; 0 when the value,
// the file or a matching entry is missing.
int ReadLanguageIndex();
// The font family of the layout for language index `next` after `current`; empty when the
// font stays. Families the system lacks are replaced by the nearest one it has.
QString LanguageFontFamily(int next, int current);

}  // namespace tavro
