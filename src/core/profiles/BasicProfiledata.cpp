// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/Diagnostics.h"
#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/Profiledata.h"

namespace tavro {

namespace {

// The byte members of a record and their document keys; flags are read as booleans.
template <typename Record>
struct ByteField {
    // The key under which the member is stored in the JSON object.
    const char* key;
    uint8_t Record::*member;
    // When true the value is read as a JSON boolean and stored as 0 or 1; writing always stores
    // the byte as a number.
    bool flag = false;
};

constexpr ByteField<LightRecord> kLightInfoFields[] = {
    {"SelectItem", &LightRecord::SelectItem},
    {"Light", &LightRecord::Light},
    {"Speed", &LightRecord::Speed},
    {"Fx", &LightRecord::Fx},
    {"MultiColor", &LightRecord::MultiColor, true},
    {"Red", &LightRecord::Red},
    {"Green", &LightRecord::Green},
    {"Blue", &LightRecord::Blue},
    {"ZZCCLedMode", &LightRecord::ZZCCLedMode},
    {"CustomGroup", &LightRecord::CustomGroup},
    {"OldLedmode", &LightRecord::OldLedmode},
};
// The same LightRecord members under the keys a LightList element uses. Here Fx is read from
// "LEDDirection" as a flag, while LightInfo reads it as a number.
constexpr ByteField<LightRecord> kLightListFields[] = {
    {"LEDREGMode", &LightRecord::SelectItem},
    {"LEDBrightness", &LightRecord::Light},
    {"LEDSpeed", &LightRecord::Speed},
    {"LEDDirection", &LightRecord::Fx, true},
    {"LEDMultiColor", &LightRecord::MultiColor, true},
    {"red", &LightRecord::Red},
    {"green", &LightRecord::Green},
    {"blue", &LightRecord::Blue},
};
constexpr ByteField<AudioLightRecord> kAudioFields[] = {
    {"AudioMode", &AudioLightRecord::AudioMode},
    {"BkColorR", &AudioLightRecord::BkColorR},
    {"BkColorG", &AudioLightRecord::BkColorG},
    {"BkColorB", &AudioLightRecord::BkColorB},
    {"FgColorR", &AudioLightRecord::FgColorR},
    {"FgColorG", &AudioLightRecord::FgColorG},
    {"FgColorB", &AudioLightRecord::FgColorB},
    {"7ColorFlags", &AudioLightRecord::SevenColorFlags, true},
    {"ColorTypeFlags", &AudioLightRecord::ColorTypeFlags, true},
};
// Every step field is read as a number, direction and multi-colour included; the 32-bit Time and
// Cyle values are read separately by GetCustomEffect.
constexpr ByteField<LightEffectStep> kEffectStepFields[] = {
    {"LEDREGMode", &LightEffectStep::Mode},
    {"LEDBrightness", &LightEffectStep::Brightness},
    {"LEDSpeed", &LightEffectStep::Speed},
    {"LEDDirection", &LightEffectStep::Direction},
    {"LEDMultiColor", &LightEffectStep::MultiColor},
    {"red", &LightEffectStep::Red},
    {"green", &LightEffectStep::Green},
    {"blue", &LightEffectStep::Blue},
};

// A missing object reads as an all-zero record; numbers are truncated to bytes.
template <typename Record, size_t N>
Record ReadFields(const Json::Value& object, const ByteField<Record> (&fields)[N]) {
    Record r{};
    if (!object.isObject()) return r;
    for (const auto& f : fields) {
        // A flag becomes 0 or 1. Any other value keeps only the low eight bits of JsonInt, so 300
        // is stored as 44.
        r.*f.member = f.flag ? (JsonBool(object, f.key) ? 1 : 0)
                             : static_cast<uint8_t>(JsonInt(object, f.key));
    }
    return r;
}

template <typename Record, size_t N>
Json::Value WriteFields(const Record& r, const ByteField<Record> (&fields)[N]) {
    Json::Value object(Json::objectValue);
    for (const auto& f : fields)
        object[f.key] = r.*f.member;
    return object;
}

// The folder part of a path, with its trailing '/'; empty for a bare file name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/b/x.json" gives "a/b/", and "x.json" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads a document that is about to be rewritten around one of its entries. A root that is
// not an object, or a "Device" member that is not an array, counts as unreadable.
bool ReadForUpdate(const std::string& path, Json::Value& file) {
    return JsonFile::ReadForRewrite(path, file, [](const Json::Value& root) {
        const Json::Value& device = JsonMember(root, "Device");
        // A missing "Device" is accepted, so that the save can create the array.
        return root.isObject() && (device.isNull() || device.isArray());
    });
}

}  // namespace

void CBasicProfiledata::SetDocumentPath(const std::string& path) {
    // An empty path is ignored and the previous one stays.
    if (!path.empty()) documentPath_ = path;
}

void CBasicProfiledata::SetDefaultPath(const std::string& path) {
    if (!path.empty()) defaultPath_ = path;
}

void CBasicProfiledata::SetDeviceIndex(int index) {
    // A negative index is ignored and the previous one stays.
    if (index >= 0) deviceIndex_ = index;
}

Json::Value CBasicProfiledata::LoadEntry(const std::string& path, Json::Value& into) {
    Json::Value file;
    // The read status is not checked: when no object sits at deviceIndex_, the default document's
    // entry is used instead.
    JsonFile::Read(path, file);
    Json::Value entry = JsonAt(JsonMember(file, "Device"), deviceIndex_);
    if (!entry.isObject()) {
        const Json::Value defaults = JsonFile::ReadJsonFile(defaultPath_);
        entry = JsonAt(JsonMember(defaults, "Device"), deviceIndex_);
        // If the default document has no object there either, a null entry is saved and returned.
        if (!entry.isObject()) entry = Json::Value();
        // The default document itself is never written (it may be loaded to restore defaults).
        if (!path.empty() && path != defaultPath_) SaveEntry(entry, path);
    }
    // The target member (document_ or sideDocument_) and the return value receive the same entry.
    into = entry;
    return entry;
}

bool CBasicProfiledata::SaveEntry(const Json::Value& value, const std::string& path) {
    if (path.empty()) return false;
    Json::Value file;
    // A document that cannot be read for rewriting is left untouched, and the save reports
    // failure.
    if (!ReadForUpdate(path, file)) return false;
    // Only the entry at deviceIndex_ is replaced; the other devices' entries stay as they were
    // read.
    ArrayElement(ObjectMember(file, "Device"), deviceIndex_) = value;
    return JsonFile::Write(path, file);
}

Json::Value CBasicProfiledata::LoadDocument(const std::string& path) {
    return LoadEntry(path, document_);
}

Json::Value CBasicProfiledata::LoadSideDocument(const std::string& path) {
    return LoadEntry(path, sideDocument_);
}

Json::Value CBasicProfiledata::LoadLightList(const std::string& path) {
    lightListDocument_ = JsonFile::ReadJsonFile(path);
    return lightListDocument_;
}

int CBasicProfiledata::Save() {
    // Writes document_ into the entry of the file at documentPath_; 1 on success, 0 otherwise.
    return WriteDeviceEntry(document_, documentPath_);
}

int CBasicProfiledata::WriteDeviceEntry(const Json::Value& value, const std::string& path) {
    return SaveEntry(value, path) ? 1 : 0;
}

int CBasicProfiledata::SaveSideDocument(const std::string& path) {
    return WriteDeviceEntry(sideDocument_, path);
}

int CBasicProfiledata::WriteWholeFile(const Json::Value& value, const std::string& path) {
    // Replaces the whole file with value, unlike WriteDeviceEntry, which keeps the other device
    // entries.
    return JsonFile::Write(path, value) ? 1 : 0;
}

LightRecord CBasicProfiledata::GetLightInfo() {
    // The cached lightInfo_ is refreshed on each call. GetCustomEffect uses its SelectItem, so
    // this (or SetLightInfo) must come first.
    lightInfo_ = ReadFields<LightRecord>(JsonMember(document_, "LightInfo"), kLightInfoFields);
    return lightInfo_;
}

void CBasicProfiledata::SetLightInfo(const LightRecord& r) {
    lightInfo_ = r;
    // Only document_ and the cache change; the file changes on Save.
    ObjectMember(document_, "LightInfo") = WriteFields(r, kLightInfoFields);
}

AudioLightRecord CBasicProfiledata::GetAudioLightInfo() {
    audioLightInfo_ =
        ReadFields<AudioLightRecord>(JsonMember(document_, "AudioLightInfo"), kAudioFields);
    return audioLightInfo_;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightRecord& r) {
    audioLightInfo_ = r;
    ObjectMember(document_, "AudioLightInfo") = WriteFields(r, kAudioFields);
}

std::vector<LightRecord> CBasicProfiledata::GetLightList() {
    lightList_.clear();
    const Json::Value& list = JsonMember(document_, "LightList");
    // A LightList that is not an array gives an empty list.
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        LightRecord r = ReadFields<LightRecord>(list[i], kLightListFields);
        r.Present = list[i].isObject() ? 1 : 0;  // a null element is no light setting
        lightList_.push_back(r);
    }
    return lightList_;
}

std::vector<LightEffectStep> CBasicProfiledata::GetCustomEffect() {
    customEffect_.clear();
    // LoadLightList must have run first; without it no steps are returned.
    if (lightListDocument_.isNull()) return customEffect_;
    const Json::Value& effects = JsonAt(JsonMember(lightListDocument_, "LightInfo"), deviceIndex_);
    const std::string guid = JsonString(JsonAt(effects, lightInfo_.SelectItem), "Guid");
    // The Guid becomes a file name: only plain names, and only in the device's own folder.
    if (!IsPlainFileName(guid)) return customEffect_;
    // The light list's folder when lightListPath_ is set, otherwise the device document's:
    // "/p/dev.json" with Guid "abc" reads "/p/abc.light".
    const std::string folder = FolderOf(lightListPath_.empty() ? documentPath_ : lightListPath_);
    const Json::Value file = JsonFile::ReadJsonFile(folder + guid + ".light");
    const Json::Value& steps = JsonMember(file, "LEDEffectList");
    // A missing or unreadable effect file gives no steps.
    if (!steps.isArray()) return customEffect_;
    for (Json::ArrayIndex i = 0; i < steps.size(); ++i) {
        const Json::Value& e = steps[i];
        LightEffectStep s = ReadFields<LightEffectStep>(e, kEffectStepFields);
        s.Time = static_cast<uint32_t>(JsonInt(e, "Time"));
        s.Cyle = static_cast<uint32_t>(JsonInt(e, "Cyle"));
        customEffect_.push_back(s);
    }
    return customEffect_;
}

std::vector<KeyListEntry> CBasicProfiledata::ReadKeyList(const Json::Value& entry) {
    std::vector<KeyListEntry> list;
    const Json::Value& keys = JsonMember(entry, "KeyList");
    if (!keys.isArray()) return list;
    for (Json::ArrayIndex i = 0; i < keys.size(); ++i) {
        const auto a = static_cast<uint32_t>(JsonInt(keys[i], "Assignment"));
        const auto d = static_cast<uint32_t>(JsonInt(keys[i], "DefaultAssignment"));
        // The element's position becomes the entry's index, and both assignments are truncated to
        // 32 bits.
        list.push_back(KeyListEntry::Make(static_cast<uint16_t>(i), a, d));
    }
    return list;
}

void CBasicProfiledata::WriteKeyList(Json::Value& entry, const std::vector<KeyListEntry>& list) {
    // Only "Assignment" is written, by list position; defaults and longer lists stay.
    Json::Value& keys = ObjectMember(entry, "KeyList");
    // Elements are addressed by position: three entries against a file list of five rewrite the
    // first three assignments and leave the last two.
    for (size_t i = 0; i < list.size(); ++i)
        ObjectMember(ArrayElement(keys, static_cast<int>(i)), "Assignment") =
            Json::Int64{list[i].Code()};
}

std::vector<KeyListEntry> CBasicProfiledata::GetKeyList() {
    keyList_ = ReadKeyList(document_);
    return keyList_;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyListEntry>& list) {
    keyList_ = list;
    // Updates the cache and document_ only; Save writes them.
    WriteKeyList(document_, list);
}

std::vector<KeyListEntry> CBasicProfiledata::GetSideKeyList() {
    sideKeyList_ = ReadKeyList(sideDocument_);
    return sideKeyList_;
}

void CBasicProfiledata::SetSideKeyList(const std::vector<KeyListEntry>& list) {
    sideKeyList_ = list;
    // Updates the cache and sideDocument_ only; SaveSideDocument writes them.
    WriteKeyList(sideDocument_, list);
}

}  // namespace tavro
