// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavro {

// A small INI document: "[section]" headers and "key=value" lines; ';' and '#' start comment
// lines. Sections and keys are matched without regard to ASCII case, as the program's INI
// files always were. Order is kept when the file is written back.
class IniFile {
  public:
    IniFile() = default;
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    // A missing file loads as an empty document and returns false.
    bool Load();
    bool Save() const;  // atomically
    void Parse(const std::string& text);
    std::string Text() const;

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& fallback = {}) const;
    // Decimal, or hexadecimal with 0x; the fallback when missing or not a number.
    long long GetInt(const std::string& section, const std::string& key, long long fallback) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void SetInt(const std::string& section, const std::string& key, long long value);
    bool Remove(const std::string& section, const std::string& key);

    const std::string& Path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }

  private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    Section* Find(const std::string& section);
    const Section* Find(const std::string& section) const;

    std::string path_;
    std::vector<Section> sections_;
};

// The program's settings store: ConfigDir() + "settings.ini".
std::string SettingsPath();

// The language index chosen by the user (the "LANGUAGE" value); nullopt when never stored.
std::optional<unsigned> ReadLanguageSetting();
bool WriteLanguageSetting(unsigned index);

}  // namespace tavro
