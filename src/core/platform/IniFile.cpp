// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/IniFile.h"

#include <strings.h>

#include <cstdlib>

#include "core/platform/Files.h"
#include "core/platform/Folders.h"

namespace tavro {

namespace {
// The size test comes first, so names of different lengths never reach strcasecmp, which ignores
// ASCII case.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Stripping '\r' as well lets files with CRLF line ends parse like LF ones.
std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

constexpr const char* kSettingsSection = "Settings";
}  // namespace

bool IniFile::Load() {
    // Clearing first means a missing or unreadable file leaves an empty document, not the previous
    // contents.
    sections_.clear();
    std::string text;
    if (path_.empty() || !ReadFileBytes(path_, text)) return false;
    Parse(text);
    return true;
}

void IniFile::Parse(const std::string& text) {
    sections_.clear();
    Section* current = nullptr;
    size_t pos = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;  // UTF-8 byte order mark
    // The <= lets a last line without '\n' be read. After a trailing '\n', the final pass sees an
    // empty line and skips it.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string name = Trim(line.substr(1, line.size() - 2));
            // A header that appears again reuses the first section of that name, so its keys merge
            // into that section.
            current = Find(name);
            if (!current) {
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        size_t eq = line.find('=');
        // Lines without '=' and key lines before any header are dropped. Splitting at the first
        // '=' keeps any later ones in the value: "a = b=c" gives key "a" and value "b=c".
        if (eq == std::string::npos || !current) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        // Going through Set means a repeated key overwrites the earlier value in its original
        // place.
        if (!key.empty()) Set(current->name, key, value);
    }
}

std::string IniFile::Text() const {
    std::string out;
    for (const Section& s : sections_) {
        // A blank line separates sections, and a section with no keys still writes its header.
        if (!out.empty()) out += "\n";
        out += "[" + s.name + "]\n";
        for (const auto& [k, v] : s.values)
            out += k + "=" + v + "\n";
    }
    return out;
}

bool IniFile::Save() const {
    return !path_.empty() && WriteFileAtomic(path_, Text());
}

IniFile::Section* IniFile::Find(const std::string& section) {
    for (Section& s : sections_)
        if (SameName(s.name, section)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::Find(const std::string& section) const {
    for (const Section& s : sections_)
        if (SameName(s.name, section)) return &s;
    return nullptr;
}

std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
    const Section* s = Find(section);
    if (!s) return std::nullopt;
    for (const auto& [k, v] : s->values)
        if (SameName(k, key)) return v;
    return std::nullopt;
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& fallback) const {
    auto v = Get(section, key);
    return v ? *v : fallback;
}

long long IniFile::GetInt(const std::string& section, const std::string& key,
                          long long fallback) const {
    auto v = Get(section, key);
    if (!v || v->empty()) return fallback;
    char* end = nullptr;
    // Base 0 lets strtoll read "0x1F" as 31, and it also reads a leading 0 as octal, so "010"
    // gives 8. Anything left after the number, as in "12abc", gives the fallback.
    long long n = std::strtoll(v->c_str(), &end, 0);
    return (end && *end == '\0') ? n : fallback;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    Section* s = Find(section);
    // A new section goes to the end, and a new key goes after the section's existing keys, so
    // Text() writes them in the order they were added.
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (auto& [k, v] : s->values) {
        if (SameName(k, key)) {
            v = value;
            return;
        }
    }
    s->values.emplace_back(key, value);
}

void IniFile::SetInt(const std::string& section, const std::string& key, long long value) {
    Set(section, key, std::to_string(value));
}

bool IniFile::Remove(const std::string& section, const std::string& key) {
    Section* s = Find(section);
    if (!s) return false;
    for (auto it = s->values.begin(); it != s->values.end(); ++it) {
        if (SameName(it->first, key)) {
            s->values.erase(it);
            return true;
        }
    }
    return false;
}

std::string SettingsPath() {
    return ConfigDir() + "settings.ini";
}

std::optional<unsigned> ReadLanguageSetting() {
    IniFile ini(SettingsPath());
    // A failed load is ignored: the empty document gives the fallback -1, which becomes nullopt,
    // as do values beyond 32 bits.
    ini.Load();
    long long v = ini.GetInt(kSettingsSection, "LANGUAGE", -1);
    if (v < 0 || v > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<unsigned>(v);
}

bool WriteLanguageSetting(unsigned index) {
    IniFile ini(SettingsPath());
    // Loading first keeps every other setting in the file when the language is written back.
    ini.Load();
    ini.SetInt(kSettingsSection, "LANGUAGE", index);
    return ini.Save();
}

}  // namespace tavro
