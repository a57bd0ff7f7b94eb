// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/macros/MacroStore.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "core/macros/MacroActionList.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/platform/Text.h"
#include "core/platform/Time.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

namespace {

constexpr const char* kListFile = "macro.config";

// Parses "MacroInfo"; false when the document has no such list.
bool ParseMacroList(const Json::Value& document, std::vector<MacroInfo>& out) {
    const Json::Value& list = JsonMember(document, "MacroInfo");
    if (!list.isArray()) return false;
    out.clear();
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        out.push_back({JsonString(list[i], "MacroName"), JsonString(list[i], "Guid")});
    return true;
}

// A macro document whose actions the editor and the device can take: every event an object
// with a press or release, a known type, a button that fits its byte and a delay that is a
// number. Anything else would reach the device's macro block mangled.
bool IsMacroDocument(const Json::Value& document) {
    if (!document.isObject()) return false;
    const Json::Value& events = JsonMember(document, "Events");
    if (events.isNull()) return true;  // a macro never saved: no actions
    if (!events.isArray() || events.size() > Json::ArrayIndex(MacroActionList::kMaxRows))
        return false;
    for (const Json::Value& e : events) {
        if (!e.isObject()) return false;
        const Json::Value& action = JsonMember(e, "Action");
        if (!action.isString() || (action.asString() != "down" && action.asString() != "up"))
            return false;
        const Json::Value& type = JsonMember(e, "Type");
        if (!type.isIntegral() || type.asInt64() < 1 || type.asInt64() > macro_type::kKey ||
            (type.asInt64() > macro_type::kMoveY && type.asInt64() < macro_type::kModifier))
            return false;
        const Json::Value& button = JsonMember(e, "Button");
        if (!button.isIntegral() || button.asInt64() < 0 || button.asInt64() > 255) return false;
        const Json::Value& delay = JsonMember(e, "Delay");
        if (delay.isString()) {
            const std::string d = delay.asString();
            if (d.empty() || d.size() > 10 ||
                d.find_first_not_of("0123456789") != std::string::npos)
                return false;
        } else if (!delay.isNull() && (!delay.isIntegral() || delay.asInt64() < 0)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<MacroInfo> ReadMacroList(const std::string& folder) {
    std::vector<MacroInfo> macros;
    ParseMacroList(JsonFile::ReadJsonFile(JoinPath(folder, kListFile)), macros);
    // Guids become file names: anything but a plain name counts as no file.
    for (MacroInfo& m : macros)
        if (!IsPlainFileName(m.guid)) m.guid.clear();
    return macros;
}

void MacroStore::SetDataFolder(const std::string& folder) {
    folder_ = folder;
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::string MacroStore::ListPath() const {
    return folder_ + kListFile;
}

std::string MacroStore::MacroPath(int index) const {
    if (index < 0 || index >= static_cast<int>(macros_.size())) return {};
    const std::string& guid = macros_[index].guid;
    return IsPlainFileName(guid) ? folder_ + guid + ".mac" : std::string();
}

std::string MacroStore::NewGuid() const {
    return MakeTimestampId([this](const std::string& id) {
        if (FileExists(folder_ + id + ".mac")) return true;
        for (const MacroInfo& m : macros_)
            if (m.guid == id) return true;
        return false;
    });
}

void MacroStore::Reload() {
    notWritten_.clear();
    // A list file that vanished since it was read keeps the list as last read, so that the
    // next write does not forget the macros; a damaged one is first kept aside.
    Json::Value document;
    blocked_ = !JsonFile::ReadForRewrite(ListPath(), document, [](const Json::Value& root) {
        const Json::Value& list = JsonMember(root, "MacroInfo");
        return root.isObject() && (list.isNull() || list.isArray());
    });
    ParseMacroList(document, macros_);
    // A macro whose Guid is not a plain name, or repeats an earlier one, gets a new Guid: its
    // old name must not lead out of the folder, and deleting one macro must not delete
    // another's file.
    std::set<std::string> seen;
    bool changed = false;
    for (MacroInfo& m : macros_) {
        if (!IsPlainFileName(m.guid) || seen.count(m.guid)) {
            m.guid = NewGuid();
            changed = true;
        }
        seen.insert(m.guid);
    }
    if (changed) WriteList();
    if (selected_ >= static_cast<int>(macros_.size())) selected_ = -1;
}

bool MacroStore::NoteNotWritten(const std::string& path, const std::string& why) {
    notWritten_ = path + ": " + why;
    return false;
}

bool MacroStore::WriteList() {
    if (blocked_) return NoteNotWritten(ListPath(), "it is damaged and could not be kept aside");
    Json::Value document = JsonFile::ReadJsonFile(ListPath());
    Json::Value list(Json::arrayValue);
    for (const MacroInfo& m : macros_) {
        Json::Value e(Json::objectValue);
        e["MacroName"] = m.name;
        e["Guid"] = m.guid;
        list.append(e);
    }
    ObjectMember(document, "MacroInfo") = list;  // other members of the file stay
    if (JsonFile::Write(ListPath(), document)) return true;
    return NoteNotWritten(ListPath(), std::strerror(errno));
}

int MacroStore::LoadMacroList() {
    macros_.clear();
    selected_ = -1;
    if (folder_.empty()) return 0;
    Reload();
    return 1;
}

std::vector<std::string> MacroStore::GetMacroNames() const {
    std::vector<std::string> names;
    for (const MacroInfo& m : macros_)
        names.push_back(m.name);
    return names;
}

void MacroStore::SelectMacro(int index) {
    selected_ = (index >= 0 && index < static_cast<int>(macros_.size())) ? index : -1;
}

std::vector<MacroEvent> MacroStore::LoadEvents(int index) const {
    const std::string path = MacroPath(index);
    return path.empty() ? std::vector<MacroEvent>() : EventsOf(JsonFile::ReadJsonFile(path));
}

bool MacroStore::NameTaken(const std::string& name) const {
    for (const MacroInfo& m : macros_)
        if (EqualsIgnoreCase(m.name, name)) return true;
    return false;
}

std::string MacroStore::AppendMacro(const std::string& name, const std::string& guid) {
    macros_.push_back({name, guid});
    if (!WriteList()) {
        macros_.pop_back();
        return {};
    }
    selected_ = static_cast<int>(macros_.size()) - 1;
    return name;
}

std::string MacroStore::AddMacro() {
    if (folder_.empty()) return {};
    Reload();
    if (static_cast<int>(macros_.size()) >= kMaxMacros) return {};
    std::string name;
    for (int n = 1;; ++n) {
        name = "macro_" + std::to_string(n);
        if (!NameTaken(name)) break;
    }
    return AppendMacro(name, NewGuid());
}

std::string MacroStore::ImportMacro(const std::string& path) {
    if (folder_.empty() || path.empty()) return {};
    Reload();
    if (static_cast<int>(macros_.size()) >= kMaxMacros) return {};
    // Only a macro document is taken; it is copied as it is.
    Json::Value document;
    if (JsonFile::Read(path, document) != JsonReadStatus::Ok || !IsMacroDocument(document))
        return {};
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return {};
    std::string name = FileTitle(path);
    for (int n = 1; NameTaken(name); ++n)
        name += "_" + std::to_string(n);
    const std::string guid = NewGuid();
    const std::string file = folder_ + guid + ".mac";
    if (!WriteFileAtomic(file, bytes)) {
        NoteNotWritten(file, std::strerror(errno));
        return {};
    }
    const std::string added = AppendMacro(name, guid);
    if (added.empty()) RemoveFile(file);
    return added;
}

std::string MacroStore::RenameMacro(const std::string& text, int& index) {
    Reload();
    index = -1;
    if (selected_ < 0) return {};
    if (IsBlank(text)) return "IsEmpty";
    index = selected_;
    if (NameTaken(text)) return {};
    const std::string old = macros_[selected_].name;
    macros_[selected_].name = text;
    if (!WriteList()) {
        macros_[selected_].name = old;
        index = -1;
        return {};
    }
    return text;
}

int MacroStore::DeleteMacro() {
    Reload();
    const int index = selected_;
    if (index < 0) return -1;
    const std::string file = MacroPath(index);
    const MacroInfo removed = macros_[index];
    macros_.erase(macros_.begin() + index);
    if (!WriteList()) {
        macros_.insert(macros_.begin() + index, removed);
        return -1;
    }
    // Only once the list no longer names it.
    if (!file.empty()) RemoveFile(file);
    selected_ = macros_.empty() ? -1 : 0;
    return index;
}

Json::Value MacroStore::MacroDocument(const MacroInfo& macro,
                                      const std::vector<MacroEvent>& events) {
    Json::Value document(Json::objectValue);
    document["MacroName"] = macro.name;
    document["Guid"] = macro.guid;
    document["Events"] = EventsToJson(events);
    document["Version"] = kMacroFileVersion;
    return document;
}

int MacroStore::SaveMacro(const std::vector<MacroEvent>& events) {
    const std::string path = MacroPath(selected_);
    if (path.empty()) return 0;
    return JsonFile::Write(path, MacroDocument(macros_[selected_], events)) ? 1 : 0;
}

int MacroStore::ExportMacro(const std::string& path) const {
    const std::string source = MacroPath(selected_);
    if (path.empty() || source.empty()) return 0;
    if (FileExists(source)) return CopyFileAtomic(source, path) ? 1 : 0;
    // Never saved: the macro is empty, and so is the document that stands for it.
    return JsonFile::Write(path, MacroDocument(macros_[selected_], {})) ? 1 : 0;
}

}  // namespace tavro
