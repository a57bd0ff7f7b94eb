// SPDX-License-Identifier: GPL-2.0-or-later
// The settings store and the language list: the input is settings.ini and, read as JSON,
// Language.config. A language written into any settings file reads back.

#include <cstdlib>

#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/platform/IniFile.h"
#include "core/profiles/DefaultData.h"
#include "core/profiles/JsonFile.h"
#include "fuzz/FuzzSupport.h"

using namespace tavro;

namespace {
fuzz::Scratch scratch;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    IniFile ini;
    ini.Parse(std::string(text));
    ini.GetInt("Settings", "LANGUAGE", -1);
    // What is written is read back the same.
    const std::string written = ini.Text();
    IniFile again;
    again.Parse(written);
    FUZZ_CHECK(again.Text() == written);

    const std::string config = scratch.Fresh("config");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string folder = ConfigDir();
    std::filesystem::create_directories(folder);
    fuzz::PutFile(folder + "settings.ini", text);
    ReadLanguageSetting();
    FUZZ_CHECK(WriteLanguageSetting(0x208));
    FUZZ_CHECK(ReadLanguageSetting() == 0x208u);

    Json::Value root;
    if (JsonFile::Parse(std::string(text), root)) {
        const std::vector<LanguageEntry> languages = ReadLanguageList(root);
        const int index = LanguageIndexOfId(languages, 0x208);
        FUZZ_CHECK(index == 0 || size_t(index) < languages.size());
    }
    return 0;
}
