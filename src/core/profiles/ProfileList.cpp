// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/ProfileList.h"

#include <set>

#include "core/platform/Files.h"
#include "core/platform/Text.h"
#include "core/platform/Time.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

const char* const kFunctionTabNames[8] = {"deng_Op_tab",   "key_Op_tab",       "macro_Op_tab",
                                          "system_Op_tab", "cursor_Op_tab",    "6533_voice_Op_tab",
                                          "magic_Op_tab",  "Virtual7.1_Op_tab"};

FunctionTabVisibility FunctionTabsForKind(int kind) {
    switch (kind) {
        case 1:
            return {{"cursor_Op_tab"}, {}};
        case 3:
        case 5:
            return {{"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"}, {}};
        case 4:
            return {{"cursor_Op_tab", "macro_Op_tab", "key_Op_tab"}, {}};
        case 7:  // no lights either: its page offers no lighting to change
            return {{"deng_Op_tab", "cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"},
                    {"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"}};
        default:  // 2 and 6 show every tab the skin shows
            return {};
    }
}

namespace {
constexpr const char* kList = "profilelist";
constexpr const char* kName = "profilename";
constexpr const char* kUuid = "profileUUID";
constexpr const char* kSelect = "profileselect";

Json::Value ListElement(const std::string& name, const std::string& uuid) {
    Json::Value e(Json::objectValue);
    e[kName] = name;
    e[kUuid] = uuid;
    e["profileislink"] = 0;
    e["profilelinkmame"] = "";
    return e;
}

}  // namespace

void ProfileList::SetPaths(const std::string& dataDir, const std::string& defaultDocument) {
    dataDir_ = dataDir;
    if (!dataDir_.empty() && dataDir_.back() != '/') dataDir_ += '/';
    defaultDocument_ = defaultDocument;
}

std::string ProfileList::ListPath() const {
    return dataDir_ + "ProfileList.ini";
}

std::string ProfileList::DocumentPath(const std::string& uuid) const {
    return IsPlainFileName(uuid) ? dataDir_ + uuid + ".Json" : std::string();
}

std::string ProfileList::UuidAt(const Json::Value& list, int index) const {
    const std::string uuid = JsonString(JsonAt(JsonMember(list, kList), index), kUuid);
    return IsPlainFileName(uuid) ? uuid : std::string();
}

std::string ProfileList::NewUuid() const {
    return MakeTimestampId([this](const std::string& id) {
        if (FileExists(DocumentPath(id))) return true;
        const Json::Value& list = JsonMember(list_, kList);
        for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i)
            if (JsonString(list[i], kUuid) == id) return true;
        return false;
    });
}

bool ProfileList::Reload() {
    Json::Value file;
    const JsonReadStatus status = JsonFile::Read(ListPath(), file);
    if (status == JsonReadStatus::Ok && JsonMember(file, kList).isArray()) list_ = file;
    // Otherwise the list as last read stays: a list file that vanished or broke since must not
    // make the next write forget every profile.
    if (!list_.isObject()) list_ = Json::Value(Json::objectValue);
    const Json::Value list = JsonMember(list_, kList);

    // UUIDs become file names: an entry whose UUID is not a plain name, or repeats one used
    // before it, gets a new one (its document is then created from the default on load).
    // Elements that are not profiles are dropped.
    Json::Value kept(Json::arrayValue);
    std::set<std::string> seen;
    bool changed = false;
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        Json::Value e = list[i];
        if (!e.isObject()) {
            changed = true;
            continue;
        }
        const std::string uuid = JsonString(e, kUuid);
        if (!IsPlainFileName(uuid) || seen.count(uuid)) {
            e[kUuid] = NewUuid();
            changed = true;
        }
        seen.insert(JsonString(e, kUuid));
        kept.append(e);
    }
    list_[kList] = kept;

    names_.clear();
    for (Json::ArrayIndex i = 0; i < kept.size(); ++i)
        names_.push_back(JsonString(kept[i], kName));
    if (selected_ >= static_cast<int>(names_.size()))
        selected_ = static_cast<int>(names_.size()) - 1;
    if (changed) WriteList();
    return !names_.empty();
}

bool ProfileList::WriteList() {
    return JsonFile::Write(ListPath(), list_);
}

bool ProfileList::WriteProfileDocument(Json::Value doc, const std::string& name,
                                       const std::string& uuid) {
    ObjectMember(doc, kName) = name;
    ObjectMember(doc, kUuid) = uuid;
    return JsonFile::Write(DocumentPath(uuid), doc);
}

bool ProfileList::NameTaken(const std::string& name, int except) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (static_cast<int>(i) != except && EqualsIgnoreCase(names_[i], name)) return true;
    return false;
}

void ProfileList::CreateFirstProfile() {
    list_ = Json::Value(Json::objectValue);
    const std::string uuid = NewUuid();
    list_[kList].append(ListElement("Profile1", uuid));
    list_[kSelect] = 0;
    WriteList();
    WriteProfileDocument(JsonFile::ReadJsonFile(defaultDocument_), "Profile1", uuid);
}

int ProfileList::InitProfiles() {
    Json::Value file;
    if (JsonFile::Read(ListPath(), file) == JsonReadStatus::Invalid)
        JsonFile::KeepAside(ListPath());
    list_ = Json::Value();
    selected_ = -1;
    if (!Reload()) {
        CreateFirstProfile();
        Reload();
    }
    int select = static_cast<int>(JsonInt(list_, kSelect));
    if (select < 0 || select >= static_cast<int>(names_.size())) select = 0;
    return SelectProfile(select);
}

int ProfileList::SelectProfile(int index) {
    Reload();
    if (index < 0 || index >= static_cast<int>(names_.size())) return 0;
    selected_ = index;
    list_[kSelect] = index;
    currentUuid_ = UuidAt(list_, index);
    WriteList();
    return 1;
}

int ProfileList::GetProfileCount() {
    countList_ = JsonFile::ReadJsonFile(ListPath());
    const Json::Value& list = JsonMember(countList_, kList);
    return list.isArray() ? static_cast<int>(list.size()) : 0;
}

std::string ProfileList::GetProfilePath(int index) {
    return DocumentPath(UuidAt(countList_, index));
}

int ProfileList::AppendProfile(const std::string& name, const std::string& uuid) {
    list_[kList].append(ListElement(name, uuid));
    names_.push_back(name);
    return static_cast<int>(names_.size()) - 1;
}

int ProfileList::AddProfile() {
    Reload();
    if (static_cast<int>(names_.size()) >= kMaxProfiles) return 0;
    std::string name;
    for (int n = 1;; ++n) {
        name = "profile" + std::to_string(n);
        if (!NameTaken(name)) break;
    }
    const std::string uuid = NewUuid();
    list_[kSelect] = AppendProfile(name, uuid);
    WriteList();
    WriteProfileDocument(JsonFile::ReadJsonFile(defaultDocument_), name, uuid);
    return 1;
}

int ProfileList::DeleteProfile() {
    Reload();
    const int sel = selected_;
    if (sel < 0 || names_.size() <= 1) return 0;
    const int next = sel == 0 ? 0 : sel - 1;
    const std::string uuid = UuidAt(list_, sel);
    Json::Value removed;
    list_[kList].removeIndex(static_cast<Json::ArrayIndex>(sel), &removed);
    names_.erase(names_.begin() + sel);
    if (!uuid.empty()) RemoveFile(DocumentPath(uuid));
    list_[kSelect] = next;
    selected_ = next;
    currentUuid_ = UuidAt(list_, next);
    WriteList();
    return 1;
}

int ProfileList::CopyProfile() {
    Reload();
    const int sel = selected_;
    if (sel < 0) return 0;
    std::string name = names_[sel] + " copy";
    while (NameTaken(name))
        name += " copy";
    const std::string source = DocumentPath(UuidAt(list_, sel));
    const std::string uuid = NewUuid();
    AppendProfile(name, uuid);
    WriteList();
    WriteProfileDocument(JsonFile::ReadJsonFile(source), name, uuid);
    return 1;
}

int ProfileList::ImportProfile(const std::string& path) {
    // Only a profile document is taken: an object that names itself.
    Json::Value doc;
    if (JsonFile::Read(path, doc) != JsonReadStatus::Ok || !doc.isObject() ||
        !doc.isMember(kName) || !doc.isMember(kUuid))
        return 0;
    Reload();
    std::string name = FileTitle(path);
    for (int n = 1; NameTaken(name); ++n)
        name += "(" + std::to_string(n) + ")";
    const std::string uuid = NewUuid();
    AppendProfile(name, uuid);
    WriteList();
    WriteProfileDocument(doc, name, uuid);
    return 1;
}

int ProfileList::ExportProfile(const std::string& path) {
    Reload();
    if (selected_ < 0 || path.empty()) return 0;
    Json::Value doc;
    // A profile whose document is missing or unreadable has nothing to export.
    if (JsonFile::Read(DocumentPath(UuidAt(list_, selected_)), doc) != JsonReadStatus::Ok) return 0;
    return JsonFile::Write(path, doc) ? 1 : 0;
}

int ProfileList::ResetProfile() {
    Reload();
    if (selected_ < 0) return 0;
    const std::string uuid = UuidAt(list_, selected_);
    Json::Value doc = JsonFile::ReadJsonFile(defaultDocument_);
    if (kind_ == 7) {
        // The user's own equalisers survive a reset of a headset profile.
        const Json::Value current = JsonFile::ReadJsonFile(DocumentPath(uuid));
        const Json::Value& from = JsonAt(JsonMember(current, "Device"), 0);
        for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            const Json::Value& kept = JsonMember(from, key);
            if (!kept.isNull())
                ObjectMember(ArrayElement(ObjectMember(doc, "Device"), 0), key) = kept;
        }
    }
    return WriteProfileDocument(doc, names_[selected_], uuid) ? 1 : 0;
}

int ProfileList::RenameProfile(const std::string& name) {
    Reload();
    if (IsBlank(name)) return 2;
    if (selected_ < 0 || NameTaken(name, selected_)) return 0;
    names_[selected_] = name;
    list_[kList][selected_][kName] = name;
    WriteList();
    // The document carries its name too; a document that cannot be read is left alone (its
    // device keeps it aside when it loads it).
    const std::string path = DocumentPath(UuidAt(list_, selected_));
    Json::Value doc;
    const JsonReadStatus status = JsonFile::Read(path, doc);
    if (status == JsonReadStatus::Missing || (status == JsonReadStatus::Ok && doc.isObject()))
        WriteProfileDocument(doc, name, UuidAt(list_, selected_));
    return 1;
}

}  // namespace tavro
