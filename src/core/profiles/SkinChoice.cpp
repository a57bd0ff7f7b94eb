// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/SkinChoice.h"

#include <cstdio>

#include "core/platform/Diagnostics.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/platform/IniFile.h"
#include "core/platform/Text.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

namespace {

constexpr const char* kSection = "SKINIMAGE";

// Text of sections, key=value lines, comments and blank lines, as the settings files are; a
// file with anything else (binary data, stray text) was not written by us.
bool IsSettingsText(const std::string& text) {
    // A NUL byte marks binary data, and a leading UTF-8 byte order mark is skipped.
    if (text.find('\0') != std::string::npos) return false;
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    bool inSection = false;
    // Looping up to pos == size also checks a last line without a newline. Each non-blank,
    // non-comment line must be a section header, or a key=value line with a non-empty key after a
    // header; "FLAGS=1" before any header fails.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimText(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            inSection = true;
            continue;
        }
        if (!inSection || line.find('=') == std::string::npos || line[0] == '=') return false;
    }
    return true;
}

// A picture of the skin folder: a relative path that stays inside it. A picture the user chose
// elsewhere is stored with its absolute path.
bool IsUsableImagePath(const std::string& path) {
    // Absolute paths pass as they are. A relative path fails if any '/'-separated part is exactly
    // "..", as in "a/../b", while "a..b" passes.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    if (path[0] == '/') return true;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        if (path.compare(pos, end - pos, "..") == 0) return false;
        pos = end + 1;
    }
    return true;
}

bool ParseColour(const std::string& text, uint32_t& out) {
    // The text must be exactly '#' and eight hex digits of either case, four bits each, e.g.
    // "#FF112233" gives 0xFF112233. On failure, out is left unchanged.
    if (text.size() != 9 || text[0] != '#') return false;
    uint32_t value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        value = value << 4 | uint32_t(digit);
    }
    out = value;
    return true;
}

}  // namespace

std::string SkinChoicePath() {
    return ConfigDir() + kSkinChoiceFile;
}

SkinChoice ReadSkinChoice(const std::string& path) {
    SkinChoice choice;
    std::string text;
    if (!ReadFileBytes(path, text)) return choice;
    if (!IsSettingsText(text)) {
        DebugLogf("skin choice: %s is not a settings file", path.c_str());
        // Text that is not a settings file is kept aside, and the default choice is returned.
        JsonFile::KeepAside(path);
        return choice;
    }
    IniFile ini;
    ini.Parse(text);
    const long long flags = ini.GetInt(kSection, "FLAGS", 0);
    const std::string image = ini.GetString(kSection, "IMAGE");
    uint32_t colour = 0;
    // Each non-default kind needs its value to pass: FLAGS 1 needs a usable IMAGE, and FLAGS 2 a
    // parseable COLOR. Anything else falls back to the default, logged when FLAGS was not 0.
    if (flags == 1 && IsUsableImagePath(image)) {
        choice.kind = SkinChoice::Kind::Image;
        choice.image = image;
    } else if (flags == 2 && ParseColour(ini.GetString(kSection, "COLOR"), colour)) {
        choice.kind = SkinChoice::Kind::Colour;
        choice.colour = colour;
    } else if (flags != 0) {
        DebugLogf("skin choice: FLAGS %lld with \"%s\" cannot be used; the default is", flags,
                  image.c_str());
    }
    return choice;
}

bool WriteSkinChoice(const std::string& path, const SkinChoice& choice) {
    IniFile ini(path);
    std::string text;
    // The existing file is parsed so its other keys and sections survive. A damaged file must be
    // kept aside first; if that fails, nothing is written.
    if (ReadFileBytes(path, text)) {
        // One that became damaged since it was read is kept, not written over.
        if (!IsSettingsText(text) && !JsonFile::KeepAside(path)) return false;
        if (IsSettingsText(text)) ini.Parse(text);
    }
    // This uses the numbering ReadSkinChoice accepts: 1 image, 2 colour, 0 default.
    const int flags = choice.kind == SkinChoice::Kind::Image    ? 1
                      : choice.kind == SkinChoice::Kind::Colour ? 2
                                                                : 0;
    ini.SetInt(kSection, "FLAGS", flags);
    ini.Set(kSection, "IMAGE",
            choice.kind == SkinChoice::Kind::Image ? choice.image : kDefaultSkinImage);
    if (choice.kind == SkinChoice::Kind::Colour) {
        // Ten bytes fit '#', eight zero-padded uppercase hex digits and the NUL, e.g. 0xFF00
        // becomes "#0000FF00", which ParseColour reads back.
        char colour[10];
        std::snprintf(colour, sizeof colour, "#%08X", unsigned(choice.colour));
        ini.Set(kSection, "COLOR", colour);
    } else {
        // A colour left from an earlier choice is removed.
        ini.Remove(kSection, "COLOR");
    }
    return ini.Save();
}

}  // namespace tavro
