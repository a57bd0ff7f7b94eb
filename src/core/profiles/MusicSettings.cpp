// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/MusicSettings.h"

#include <algorithm>

#include "core/platform/Diagnostics.h"
#include "core/platform/Folders.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

namespace {

constexpr const char* kChannelKeys[3] = {"nStyleR", "nStyleG", "nStyleB"};

std::string ColourKey(int channel, int group) {
    // Channel keys count groups from 0: channel 1 of group 2 is "nStyleG2".
    return kChannelKeys[channel] + std::to_string(group);
}

std::string NameKey(int group) {
    // Name keys count from 1: group 0 is "nStyleName1".
    return "nStyleName" + std::to_string(group + 1);
}

// The "Device" object of a document read from `path`, when the document has one.
JsonReadStatus ReadDevice(const std::string& path, Json::Value& root, Json::Value& device) {
    const JsonReadStatus status = JsonFile::Read(path, root);
    const Json::Value& d = JsonMember(root, "Device");
    // The read status is returned as is, so an Ok file without a Device object gives Ok with a
    // null device.
    device = d.isObject() ? d : Json::Value();
    return status;
}

}  // namespace

const char* DefaultMusicGroupName(int group) {
    static const char* const names[kMusicGroups] = {"第一组", "第二组", "第三组", "第四组"};
    // Out-of-range groups are clamped: -3 gives the first name, 9 the last.
    return names[std::clamp(group, 0, kMusicGroups - 1)];
}

MusicSettings ReadMusicSettings(const Json::Value& device) {
    const Json::Value& info = JsonMember(device, "AudioLightInfo");
    MusicSettings s;
    const int64_t style = JsonInt(info, "nAudioStyle");
    // A style outside 0 to kMusicGroups - 1 reads as 0; each colour level is clamped to
    // 0..kMusicLevelMax.
    s.style = style >= 0 && style < kMusicGroups ? int(style) : 0;
    for (int g = 0; g < kMusicGroups; ++g) {
        s.names[size_t(g)] = JsonString(info, NameKey(g).c_str());
        for (int c = 0; c < 3; ++c)
            s.colours[size_t(g)][size_t(c)] =
                int(std::clamp<int64_t>(JsonInt(info, ColourKey(c, g).c_str()), 0, kMusicLevelMax));
    }
    return s;
}

void WriteMusicSettings(Json::Value& device, const MusicSettings& s) {
    Json::Value& info = ObjectMember(device, "AudioLightInfo");
    // ObjectMember only makes device an object; the member it returns may still be a number or
    // string, so it is replaced here.
    if (!info.isObject()) info = Json::Value(Json::objectValue);
    info["nAudioStyle"] = s.style;
    for (int g = 0; g < kMusicGroups; ++g) {
        info[NameKey(g)] = s.names[size_t(g)];
        for (int c = 0; c < 3; ++c)
            info[ColourKey(c, g)] = s.colours[size_t(g)][size_t(c)];
    }
}

std::string EncodeMusicColour(const MusicSettings& settings) {
    std::array<int, 3> rgb = settings.colours[size_t(std::clamp(settings.style, 0, 3))];
    // A zero green level is sent as 1, so decoding the block does not give back a zero green.
    if (rgb[1] == 0) rgb[1] = 1;
    std::string block(kMusicColourBytes, '\0');
    // Each channel is four little-endian bytes in the order R, G, B in bytes 0 to 11; any further
    // bytes stay zero. Levels 300, 0, 5 give 2C 01 00 00, 01 00 00 00, 05 00 00 00.
    for (size_t c = 0; c < 3; ++c)
        for (size_t b = 0; b < 4; ++b)
            block[4 * c + b] = char((uint32_t(rgb[c]) >> (8 * b)) & 0xFF);
    return block;
}

bool DecodeMusicColour(std::string_view block, std::array<int, 3>& rgb) {
    if (block.size() < 12) return false;
    std::array<int, 3> out{};
    for (size_t c = 0; c < 3; ++c) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4; ++b)
            v |= uint32_t(uint8_t(block[4 * c + b])) << (8 * b);
        // A level above kMusicLevelMax refuses the whole block and leaves rgb unchanged.
        if (v > uint32_t(kMusicLevelMax)) return false;
        out[c] = int(v);
    }
    rgb = out;
    return true;
}

MusicSettingsFile::MusicSettingsFile()
    : MusicSettingsFile(UserDataDir() + kMusicSettingsFile, DefaultDataDir() + kMusicSettingsFile) {
}

MusicSettingsFile::MusicSettingsFile(std::string userPath, std::string defaultPath)
    : userPath_(std::move(userPath)), defaultPath_(std::move(defaultPath)) {}

void MusicSettingsFile::Load() {
    Json::Value root;
    const JsonReadStatus status = ReadDevice(userPath_, root, device_);
    // A user document with a Device object is used as it is, without checking its colours or
    // style.
    if (!device_.isNull()) return;
    // A user copy that is there but not a settings document is kept for the user to recover.
    if (status != JsonReadStatus::Missing && !JsonFile::KeepAside(userPath_)) {
        DebugLogf("music settings: %s cannot be replaced; the defaults are used",
                  userPath_.c_str());
        Json::Value defaults;
        // The defaults are used in memory only; the user file is left as it is.
        ReadDevice(defaultPath_, defaults, device_);
        return;
    }
    // Reached when the user file is missing or was kept aside.
    CopyDefault();
}

void MusicSettingsFile::Reset() {
    CopyDefault();
}

void MusicSettingsFile::CopyDefault() {
    Json::Value root, device;
    ReadDevice(defaultPath_, root, device);
    if (device.isNull()) {
        // Nothing to copy: the user's file stays as it is.
        DebugLogf("music settings: no default document %s", defaultPath_.c_str());
        return;
    }
    device_ = device;
    // The whole default document is written, replacing the user file; a write failure is only
    // logged by Write.
    JsonFile::Write(userPath_, root);
}

bool MusicSettingsFile::Save() {
    if (!device_.isObject()) return true;  // nothing was loaded or set
    Json::Value root;
    const JsonReadStatus status = JsonFile::Read(userPath_, root);
    // A present file that did not read as an object is kept aside first; if that fails, nothing is
    // written and Save returns false.
    if (status == JsonReadStatus::Missing || !root.isObject()) {
        if (status != JsonReadStatus::Missing && !JsonFile::KeepAside(userPath_)) return false;
        root = Json::Value(Json::objectValue);
    }
    // Only "Device" is replaced, so other top-level members of the user file survive the save.
    root["Device"] = device_;
    return JsonFile::Write(userPath_, root);
}

}  // namespace tavro
