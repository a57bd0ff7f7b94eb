// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/ProfileList.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "core/platform/Files.h"
#include "core/platform/Text.h"
#include "core/platform/Time.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

const char* const kFunctionTabNames[8] = {"deng_Op_tab",   "key_Op_tab",       "macro_Op_tab",
                                          "system_Op_tab", "cursor_Op_tab",    "6533_voice_Op_tab",
                                          "magic_Op_tab",  "Virtual7.1_Op_tab"};

// The first list names tabs to hide, the second tabs to force visible. Kinds 1, 3, 4 and 5 only
// hide tabs, and kind 7 also forces three tabs visible. Any other kind, unknown ones included,
// gets two empty lists and so changes nothing.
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

// Each entry the program adds carries the two link members, set to 0 and an empty string, beside
// its name and UUID.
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
    // The trailing '/' lets ListPath and DocumentPath append file names directly: "/d/kb" becomes
    // "/d/kb/", and the list is then "/d/kb/ProfileList.ini". An empty folder stays empty.
    if (!dataDir_.empty() && dataDir_.back() != '/') dataDir_ += '/';
    defaultDocument_ = defaultDocument;
}

std::string ProfileList::ListPath() const {
    return dataDir_ + "ProfileList.ini";
}

std::string ProfileList::DocumentPath(const std::string& uuid) const {
    // Only a UUID that IsPlainFileName accepts yields a path, e.g. "abc" gives dataDir_ +
    // "abc.Json". Any other UUID yields an empty string.
    return IsPlainFileName(uuid) ? dataDir_ + uuid + ".Json" : std::string();
}

std::string ProfileList::UuidAt(const Json::Value& list, int index) const {
    const std::string uuid = JsonString(JsonAt(JsonMember(list, kList), index), kUuid);
    return IsPlainFileName(uuid) ? uuid : std::string();
}

std::string ProfileList::NewUuid() const {
    // The callback reports a candidate as taken when a document of that name exists or any entry
    // of list_ carries it. During Reload, list_ still holds the unrepaired entries, so a new UUID
    // avoids every old one, duplicates included.
    return MakeTimestampId([this](const std::string& id) {
        if (FileExists(DocumentPath(id))) return true;
        const Json::Value& list = JsonMember(list_, kList);
        for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i)
            if (JsonString(list[i], kUuid) == id) return true;
        return false;
    });
}

void ProfileList::Begin() {
    notWritten_.clear();
    Reload();
}

bool ProfileList::Reload() {
    Json::Value file;
    // The validator accepts only an object whose list member is absent or an array. When the file
    // fails it and cannot be kept aside, blocked_ is set and WriteList refuses every write.
    blocked_ = !JsonFile::ReadForRewrite(ListPath(), file, [](const Json::Value& root) {
        const Json::Value& list = JsonMember(root, kList);
        return root.isObject() && (list.isNull() || list.isArray());
    });
    // Only a file whose list is an array replaces list_. A valid object without a list counts as
    // not on disk, so the next Select rewrites the file.
    listOnDisk_ = JsonMember(file, kList).isArray();
    if (listOnDisk_) list_ = file;
    // Otherwise the list as last read stays: a list file that vanished or broke since must not
    // make the next write forget every profile.
    if (!list_.isObject()) list_ = Json::Value(Json::objectValue);
    // This is a copy, not a reference, because list_[kList] is replaced below.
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
        // With UUIDs "A", "A", the first entry keeps its UUID and the second gets a fresh one.
        // seen records the UUID each entry ends with.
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
    // A selection past the end moves to the last profile, e.g. 5 with three names becomes 2. With
    // no names it becomes -1.
    if (selected_ >= static_cast<int>(names_.size()))
        selected_ = static_cast<int>(names_.size()) - 1;
    // Repairs go back to the file at once, and listOnDisk_ then tells whether that write
    // succeeded.
    if (changed) listOnDisk_ = WriteList(list_);
    return !names_.empty();
}

bool ProfileList::NoteNotWritten(const std::string& path, const std::string& why) {
    notWritten_ = path + ": " + why;
    return false;
}

bool ProfileList::WriteList(const Json::Value& list) {
    // A damaged list that could not be kept aside is never overwritten.
    if (blocked_) return NoteNotWritten(ListPath(), "it is damaged and could not be kept aside");
    if (JsonFile::Write(ListPath(), list)) return true;
    return NoteNotWritten(ListPath(), std::strerror(errno));
}

bool ProfileList::WriteProfileDocument(Json::Value doc, const std::string& name,
                                       const std::string& uuid) {
    // The list's name and UUID override whatever the document carried, such as an imported file's
    // own values.
    ObjectMember(doc, kName) = name;
    ObjectMember(doc, kUuid) = uuid;
    if (JsonFile::Write(DocumentPath(uuid), doc)) return true;
    return NoteNotWritten(DocumentPath(uuid), std::strerror(errno));
}

bool ProfileList::NameTaken(const std::string& name, int except) const {
    // The comparison ignores case, so "Profile1" blocks "profile1". The except index lets a
    // profile be renamed to a case variant of its own name.
    for (size_t i = 0; i < names_.size(); ++i)
        if (static_cast<int>(i) != except && EqualsIgnoreCase(names_[i], name)) return true;
    return false;
}

void ProfileList::CreateFirstProfile() {
    const std::string uuid = NewUuid();
    Json::Value list(Json::objectValue);
    list[kList].append(ListElement("Profile1", uuid));
    list[kSelect] = 0;
    // A profile that cannot be stored still serves this run, from the defaults.
    if (WriteProfileDocument(JsonFile::ReadJsonFile(defaultDocument_), "Profile1", uuid))
        WriteList(list);
    // list_ is set even when nothing was written. Reload then keeps this in-memory list while the
    // file has none, so names_ still holds "Profile1" for the run.
    list_ = list;
    Reload();
}

int ProfileList::InitProfiles() {
    notWritten_.clear();
    // Nulling list_ keeps Reload from falling back on a list read earlier when the file has none.
    list_ = Json::Value();
    selected_ = -1;
    currentUuid_.clear();
    if (!Reload()) CreateFirstProfile();
    int select = static_cast<int>(JsonInt(list_, kSelect));
    if (select < 0 || select >= static_cast<int>(names_.size())) select = 0;
    if (Select(select) == kNotWritten) {  // the selection serves this run all the same
        selected_ = select;
        currentUuid_ = UuidAt(list_, select);
    }
    // Any failed write during setup, such as the repair in Reload or the first profile, makes the
    // result kNotWritten although the list is usable.
    return notWritten_.empty() ? 1 : kNotWritten;
}

int ProfileList::SelectProfile(int index) {
    // Reloading first makes index refer to the list as the file holds it now.
    Begin();
    return Select(index);
}

int ProfileList::Select(int index) {
    if (index < 0 || index >= static_cast<int>(names_.size())) return 0;
    const Json::Value& stored = JsonMember(list_, kSelect);
    // The file is rewritten only when it lacks this list or a usable selection, or when it holds
    // another index. The change is made on a copy, so a failed write leaves list_ as it was.
    if (!listOnDisk_ || !stored.isIntegral() || JsonInt(stored) != index) {
        Json::Value next = list_;
        next[kSelect] = index;
        if (!WriteList(next)) return kNotWritten;
        list_ = std::move(next);
        listOnDisk_ = true;
    }
    selected_ = index;
    currentUuid_ = UuidAt(list_, index);
    return 1;
}

int ProfileList::GetProfileCount() {
    // This reads into countList_, apart from list_, with no repair or keeping aside; a missing
    // file or a non-array list counts as 0. GetProfilePath indexes this copy, so call this first.
    countList_ = JsonFile::ReadJsonFile(ListPath());
    const Json::Value& list = JsonMember(countList_, kList);
    return list.isArray() ? static_cast<int>(list.size()) : 0;
}

std::string ProfileList::GetProfilePath(int index) {
    return DocumentPath(UuidAt(countList_, index));
}

// The document first, then the list that names it: a failed write leaves neither behind.
int ProfileList::AppendProfile(Json::Value next, const Json::Value& doc, const std::string& name,
                               const std::string& uuid) {
    next[kList].append(ListElement(name, uuid));
    if (!WriteProfileDocument(doc, name, uuid)) return kNotWritten;
    if (!WriteList(next)) {
        // Without this, a list that could not be written would leave the new document orphaned on
        // disk.
        RemoveFile(DocumentPath(uuid));
        return kNotWritten;
    }
    list_ = std::move(next);
    names_.push_back(name);
    return 1;
}

int ProfileList::AddProfile() {
    Begin();
    if (static_cast<int>(names_.size()) >= kMaxProfiles) return 0;
    std::string name;
    // The first free "profile" + n is taken, checked ignoring case: with "Profile1" and "profile2"
    // present, the new name is "profile3".
    for (int n = 1;; ++n) {
        name = "profile" + std::to_string(n);
        if (!NameTaken(name)) break;
    }
    Json::Value next = list_;
    // names_.size() is the index the appended entry will get.
    next[kSelect] = static_cast<int>(names_.size());
    return AppendProfile(std::move(next), JsonFile::ReadJsonFile(defaultDocument_), name,
                         NewUuid());
}

int ProfileList::DeleteProfile() {
    Begin();
    const int sel = selected_;
    if (sel < 0 || names_.size() <= 1) return 0;
    // The selection moves back one, e.g. deleting index 2 selects 1. Deleting index 0 selects the
    // new index 0, the profile that followed it.
    const int after = sel == 0 ? 0 : sel - 1;
    const std::string uuid = UuidAt(list_, sel);
    Json::Value next = list_;
    Json::Value removed;
    next[kList].removeIndex(static_cast<Json::ArrayIndex>(sel), &removed);
    next[kSelect] = after;
    if (!WriteList(next)) return kNotWritten;
    list_ = std::move(next);
    names_.erase(names_.begin() + sel);
    selected_ = after;
    currentUuid_ = UuidAt(list_, after);
    // Only once no list names it: removed before, it would come back as the defaults.
    if (!uuid.empty()) RemoveFile(DocumentPath(uuid));
    return 1;
}

int ProfileList::CopyProfile() {
    Begin();
    const int sel = selected_;
    if (sel < 0) return 0;
    // Each clash adds another suffix: "A" becomes "A copy", then "A copy copy".
    std::string name = names_[sel] + " copy";
    while (NameTaken(name))
        name += " copy";
    const std::string source = DocumentPath(UuidAt(list_, sel));
    // The copy is made from the source document as stored on disk. Neither the selection here nor
    // the stored one changes.
    return AppendProfile(list_, JsonFile::ReadJsonFile(source), name, NewUuid());
}

int ProfileList::ImportProfile(const std::string& path) {
    // Only a profile document is taken: an object that names itself.
    Json::Value doc;
    // This check runs before Begin, so a rejected file returns 0 without re-reading the list or
    // clearing NotWritten.
    if (JsonFile::Read(path, doc) != JsonReadStatus::Ok || !doc.isObject() ||
        !doc.isMember(kName) || !doc.isMember(kUuid))
        return 0;
    Begin();
    std::string name = FileTitle(path);
    // Suffixes accumulate: "x" becomes "x(1)", then "x(1)(2)", until no profile has the name,
    // ignoring case.
    for (int n = 1; NameTaken(name); ++n)
        name += "(" + std::to_string(n) + ")";
    return AppendProfile(list_, doc, name, NewUuid());
}

int ProfileList::ExportProfile(const std::string& path) {
    Begin();
    if (selected_ < 0 || path.empty()) return 0;
    Json::Value doc;
    // A profile whose document is missing or unreadable has nothing to export.
    if (JsonFile::Read(DocumentPath(UuidAt(list_, selected_)), doc) != JsonReadStatus::Ok) return 0;
    // A failed write here returns 0 and records nothing in NotWritten.
    return JsonFile::Write(path, doc) ? 1 : 0;
}

int ProfileList::ResetProfile() {
    Begin();
    if (selected_ < 0) return 0;
    const std::string uuid = UuidAt(list_, selected_);
    Json::Value doc = JsonFile::ReadJsonFile(defaultDocument_);
    if (kind_ == 7) {
        // The user's own equalisers survive a reset of a headset profile.
        const Json::Value current = JsonFile::ReadJsonFile(DocumentPath(uuid));
        // Only Device[0] of the current document is read. Each custom equaliser member present
        // there replaces the default's value in Device[0].
        const Json::Value& from = JsonAt(JsonMember(current, "Device"), 0);
        for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            const Json::Value& kept = JsonMember(from, key);
            if (!kept.isNull())
                ObjectMember(ArrayElement(ObjectMember(doc, "Device"), 0), key) = kept;
        }
    }
    return WriteProfileDocument(doc, names_[selected_], uuid) ? 1 : kNotWritten;
}

int ProfileList::RenameProfile(const std::string& name) {
    Begin();
    if (IsBlank(name)) return 2;
    if (selected_ < 0 || NameTaken(name, selected_)) return 0;
    Json::Value next = list_;
    next[kList][selected_][kName] = name;
    if (!WriteList(next)) return kNotWritten;
    list_ = std::move(next);
    names_[selected_] = name;
    // The document carries its name too; a document that cannot be read is left alone (its
    // device keeps it aside when it loads it).
    const std::string uuid = UuidAt(list_, selected_);
    Json::Value doc;
    const JsonReadStatus status = JsonFile::Read(DocumentPath(uuid), doc);
    // Only a missing document or a readable object is written. A damaged or non-object document
    // keeps its old name while the list has the new one.
    if ((status == JsonReadStatus::Missing || (status == JsonReadStatus::Ok && doc.isObject())) &&
        !WriteProfileDocument(doc, name, uuid))
        return kNotWritten;
    return 1;
}

}  // namespace tavro
