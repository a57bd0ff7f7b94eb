// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>

#include <array>
#include <string>
#include <string_view>

// The music settings: four named colour groups, one of them chosen, whose colour the program
// sends to the audio capture helper. They are kept in "AudioFile.json" ("Device"."AudioLightInfo")
// in the user's data folder; the installation's copy in the default data folder is the default.

namespace tavro {

inline constexpr const char* kMusicSettingsFile = "AudioFile.json";
inline constexpr int kMusicGroups = 4;
inline constexpr int kMusicLevelMax = 9;  // each colour level is 0-9

struct MusicSettings {
    int style = 0;  // the chosen group, 0-3
    std::array<std::string, kMusicGroups> names;
    std::array<std::array<int, 3>, kMusicGroups> colours{};  // red, green, blue of each group

    bool operator==(const MusicSettings&) const = default;
};

// The name an emptied group name becomes (group 0-3).
const char* DefaultMusicGroupName(int group);

// The settings of a "Device" object. Values that do not fit (a style outside 0-3, levels outside
// 0-9, names that are not text) read as the nearest value that does: 0 for the style, the level
// brought into range, an empty name. A missing object reads as all 0 and empty names.
MusicSettings ReadMusicSettings(const Json::Value& device);
// Writes all seventeen members of "AudioLightInfo", keeping the object's other members.
void WriteMusicSettings(Json::Value& device, const MusicSettings& settings);

// The chosen group's colour as the helper receives it: 40 bytes, red, green and blue as
// little-endian 32-bit values, then zeros. A green level of 0 is sent as 1.
inline constexpr size_t kMusicColourBytes = 40;
std::string EncodeMusicColour(const MusicSettings& settings);
// The helper's side: false, leaving `rgb` alone, for a block shorter than the three values or
// with a level outside 0-9.
bool DecodeMusicColour(std::string_view block, std::array<int, 3>& rgb);

// The user's music settings file. Load takes the user's copy; when there is none, or it cannot
// be used, the default copy takes its place (a damaged user copy is kept aside first, never
// overwritten). The document stays in memory; Save writes it back into the user's file,
// keeping the file's other members.
class MusicSettingsFile {
  public:
    // The user's and the default file: UserDataDir() and DefaultDataDir() + "AudioFile.json".
    MusicSettingsFile();
    MusicSettingsFile(std::string userPath, std::string defaultPath);

    void Load();
    // The default copy over the user's, and loaded.
    void Reset();
    // False when the file could not be written (or a damaged one could not be kept aside).
    bool Save();

    MusicSettings Get() const { return ReadMusicSettings(device_); }
    void Set(const MusicSettings& settings) { WriteMusicSettings(device_, settings); }
    const std::string& UserPath() const { return userPath_; }

  private:
    // The default document, written as the user's file; its "Device" becomes the settings.
    void CopyDefault();

    std::string userPath_, defaultPath_;
    Json::Value device_;  // the "Device" object; null when neither file had one
};

}  // namespace tavro
