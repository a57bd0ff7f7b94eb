// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/ColourOptions.h"

#include <cstdio>

#include "core/platform/Diagnostics.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

namespace {

// The file's root member, then the preset list and its chosen index, and the favourite list and
// its chosen index.
constexpr const char* kRoot = "coloroptioninfo";
constexpr const char* kPresets = "palletDialogcoloroption";
constexpr const char* kPresetChosen = "palletDialogcoloroption_selectitem";
constexpr const char* kFavourites = "palletDialogcollectcoloroption";
constexpr const char* kFavouriteChosen = "palletDialogcollectcoloroption_selectitem";

// A readable document is an object whose "coloroptioninfo", when there, is one too.
JsonReadStatus ReadDocument(const std::string& path, Json::Value& doc) {
    JsonReadStatus status = JsonFile::Read(path, doc);
    if (status == JsonReadStatus::Ok) {
        const Json::Value& root = JsonMember(doc, kRoot);
        // Any other status, such as a missing file, passes through unchanged. Only a parsed
        // document of the wrong shape is turned into Invalid.
        if (!doc.isObject() || !(root.isNull() || root.isObject()))
            status = JsonReadStatus::Invalid;
    }
    return status;
}

// The document a save rewrites: the file as it is, or a new one when there is none. A damaged
// file is kept aside first; false when it cannot be, so that nothing overwrites it.
bool ReadForUpdate(const std::string& path, Json::Value& doc) {
    const JsonReadStatus status = ReadDocument(path, doc);
    if (status == JsonReadStatus::Invalid && !JsonFile::KeepAside(path)) return false;
    // After an Invalid file is moved aside, or when there is no file, the save starts from an
    // empty object and creates the structure it needs.
    if (status != JsonReadStatus::Ok) doc = Json::Value(Json::objectValue);
    return true;
}

std::optional<uint32_t> ColourOf(const Json::Value& entry) {
    const Json::Value& colour = JsonMember(entry, "color");
    // Only string values count; a colour stored as a number reads as no colour.
    if (!colour.isString()) return std::nullopt;
    return ColourOptionStore::ParseColour(colour.asString());
}

std::optional<int> ChosenIndex(const Json::Value& root, const char* key, int count) {
    const Json::Value& v = JsonMember(root, key);
    if (!v.isIntegral()) return std::nullopt;
    const int64_t index = JsonInt(v);
    // An index outside 0..count-1, such as 20 with twenty presets, reads as no selection.
    if (index < 0 || index >= count) return std::nullopt;
    return int(index);
}

ColourOptions Parse(const Json::Value& doc) {
    ColourOptions o;
    const Json::Value& root = JsonMember(doc, kRoot);
    const Json::Value& presets = JsonMember(root, kPresets);
    for (int i = 0; i < ColourOptions::kPresets; ++i)
        o.presets[size_t(i)] = ColourOf(JsonAt(presets, i));
    o.selectedPreset = ChosenIndex(root, kPresetChosen, ColourOptions::kPresets);
    const Json::Value& favourites = JsonMember(root, kFavourites);
    for (int i = 0; i < ColourOptions::kFavourites; ++i) {
        const Json::Value& entry = JsonAt(favourites, i);
        const std::optional<uint32_t> colour = ColourOf(entry);
        if (!colour) continue;
        o.favourites[size_t(i)] =
            ColourOptions::Favourite{*colour, JsonString(entry, "UserData") == "1"};
    }
    return o;
}

}  // namespace

ColourOptionStore::ColourOptionStore(std::string userDir, std::string defaultDir)
    : userDir_(std::move(userDir)), defaultDir_(std::move(defaultDir)) {}

std::string ColourOptionStore::Path() const {
    return JoinPath(userDir_, kColourOptionFile);
}

std::string ColourOptionStore::DefaultPath() const {
    return JoinPath(defaultDir_, kColourOptionFile);
}

std::string ColourOptionStore::ColourText(uint32_t argb) {
    char text[12];
    // Eight upper-case digits, zero-padded: 0xFF00 gives "0000FF00".
    std::snprintf(text, sizeof text, "%08X", unsigned(argb));
    return text;
}

std::optional<uint32_t> ColourOptionStore::ParseColour(const std::string& text) {
    // One to eight digits, so the value cannot overflow 32 bits. Shorter texts are read as if
    // padded, so "F00" is 0x00000F00; a "0x" prefix fails because 'x' is no digit.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

ColourOptions ColourOptionStore::Load(ColourOptionsOrigin* origin) {
    auto report = [origin](ColourOptionsOrigin o) {
        if (origin) *origin = o;
    };
    Json::Value doc;
    const JsonReadStatus status = ReadDocument(Path(), doc);
    // Only a readable user file is used as is; a missing or damaged one falls through to the
    // default.
    if (status == JsonReadStatus::Ok) {
        report(ColourOptionsOrigin::User);
        return Parse(doc);
    }
    // The user's colours are never lost to the default: a damaged file that cannot be moved
    // aside stays where it is, and the defaults are shown without being written.
    bool replace = true;
    if (status == JsonReadStatus::Invalid) {
        // replace stays true only when the damaged file was moved aside, so it is never
        // overwritten.
        replace = JsonFile::KeepAside(Path());
        DebugLogf("%s cannot be read%s", Path().c_str(),
                  replace ? ": kept aside, the default takes its place" : " and cannot be moved");
    }
    Json::Value fallback;
    // With no readable default file the user's file is left alone, and empty options mean the
    // skin's colours are shown.
    if (ReadDocument(DefaultPath(), fallback) != JsonReadStatus::Ok) {
        report(ColourOptionsOrigin::None);
        return {};
    }
    if (replace) {
        MakeDirs(userDir_);
        // The default file is copied unchanged rather than re-serialised, so members the parser
        // ignores survive. A failed copy is only logged, and the defaults are still returned.
        if (!CopyFileAtomic(DefaultPath(), Path()))
            DebugLogf("%s cannot be written", Path().c_str());
    }
    // DefaultKept marks a damaged user file, Default a missing one; both parse the default
    // document.
    report(status == JsonReadStatus::Invalid ? ColourOptionsOrigin::DefaultKept
                                             : ColourOptionsOrigin::Default);
    return Parse(fallback);
}

bool ColourOptionStore::SavePresets(
    const std::array<std::optional<uint32_t>, ColourOptions::kPresets>& presets, int selected) {
    Json::Value doc;
    if (!ReadForUpdate(Path(), doc)) return false;
    Json::Value& root = ObjectMember(doc, kRoot);
    Json::Value& list = ObjectMember(root, kPresets);
    // A list member that is not an array is replaced by an empty array, so ArrayElement can grow
    // it.
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    for (int i = 0; i < ColourOptions::kPresets; ++i) {
        // Empty presets leave the file's entries as they are.
        if (!presets[size_t(i)]) continue;
        Json::Value& entry = ArrayElement(list, i);
        // Only "color" is set, so other members of an existing entry stay.
        if (!entry.isObject()) entry = Json::Value(Json::objectValue);
        entry["color"] = ColourText(*presets[size_t(i)]);
    }
    // Written as given without a range check; on load, ChosenIndex drops a value outside 0..19,
    // such as -1.
    root[kPresetChosen] = selected;
    MakeDirs(userDir_);
    return JsonFile::Write(Path(), doc);
}

bool ColourOptionStore::SaveFavourites(const std::array<std::optional<ColourOptions::Favourite>,
                                                        ColourOptions::kFavourites>& favourites,
                                       int selected) {
    Json::Value doc;
    if (!ReadForUpdate(Path(), doc)) return false;
    Json::Value& root = ObjectMember(doc, kRoot);
    Json::Value& list = ObjectMember(root, kFavourites);
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    for (int i = 0; i < ColourOptions::kFavourites; ++i) {
        const auto& slot = favourites[size_t(i)];
        if (!slot) continue;
        Json::Value& entry = ArrayElement(list, i);
        if (!entry.isObject()) entry = Json::Value(Json::objectValue);
        entry["color"] = ColourText(slot->colour);
        // An unfilled slot is written as an empty string, which reads back as not filled.
        entry["UserData"] = slot->filled ? "1" : "";
    }
    root[kFavouriteChosen] = selected;
    // The folder is created first, so the first save on a new system can write the file.
    MakeDirs(userDir_);
    return JsonFile::Write(Path(), doc);
}

}  // namespace tavro
