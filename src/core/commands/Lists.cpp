// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl light modes and key names: the words the other commands take.

#include <cstdio>
#include <ostream>

#include "core/commands/Session.h"
#include "core/keys/KeyTables.h"

namespace tavro::commands {

namespace {

// "keyboard_key_A" -> "A", "light_mode_wave" -> "wave": the word a command line takes.
std::string Word(const std::string& name, const char* prefix) {
    // A starts-with test: rfind from position 0 can only match at the start, and a name without
    // the prefix comes back whole.
    return name.rfind(prefix, 0) == 0 ? name.substr(std::char_traits<char>::length(prefix)) : name;
}

}  // namespace

// Lists the light modes a user can pick, by their index in the default light names; the state lock
// is held while the lists are read, and the output is printed only after the lock is released.
int RunLightModes(Context& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.Fail(kExitUsage, "light modes takes no arguments");
    Session session(context);
    int code = kExitOk;
    DeviceModel* device = session.DeviceFor("light", Needs::Settings, code);
    if (!device) return code;
    device->LoadNameLists();
    Json::Value list(Json::arrayValue);
    std::string text;
    {
        auto lock = device->LockState();
        const DeviceNameLists& names = device->NameLists();
        // The index i is the mode number the other commands take, so hidden entries are skipped
        // without renumbering the rest.
        for (size_t i = 0; i < names.defaultLightNames.size(); ++i) {
            // A mode also counts as shown when the visibility list is shorter than the name list
            // and has no entry for it.
            const bool shown =
                i >= names.defaultLightVisible.size() || names.defaultLightVisible[i];
            if (!shown) continue;  // the device's own programs, which no editor offers
            Json::Value m(Json::objectValue);
            m["mode"] = Json::UInt(i);
            m["name"] = StableModeName(names.defaultLightNames[i]);
            // The code field is added only where the values list reaches this index.
            if (i < names.defaultLightValues.size()) m["code"] = names.defaultLightValues[i];
            list.append(m);
            char line[96];
            std::snprintf(line, sizeof line, "%3zu  %s\n", i, m["name"].asCString());
            text += line;
        }
    }
    if (context.json)
        context.PrintJson(list);
    else
        context.out << text;
    return kExitOk;
}

// Needs no device: lists the built-in key, mouse button, media and system tables in that order,
// and tags each entry with its group.
int RunKeyNames(Context& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.Fail(kExitUsage, "key names takes no arguments");
    Json::Value list(Json::arrayValue);
    std::string text;
    auto add = [&](const char* name, const AssignmentCode& c, const char* group) {
        Json::Value k(Json::objectValue);
        // Only the keyboard_key_ prefix is stripped, so names from the other tables keep their
        // full form.
        k["name"] = Word(name, "keyboard_key_");
        k["code"] = CodeWord(c.Value());
        k["group"] = group;
        list.append(k);
        char line[96];
        std::snprintf(line, sizeof line, "%-18s %s  %s\n", k["name"].asCString(),
                      k["code"].asCString(), group);
        text += line;
    };
    for (const KeyTableRow& row : kKeyTable)
        add(row.name, row.code, "key");
    for (const NamedCode& c : kMouseButtonChoices)
        add(c.name, c.code, "mouse");
    for (const NamedCode& c : kMediaChoices)
        add(c.name, c.code, "media");
    for (const NamedCode& c : kSystemChoices)
        add(c.name, c.code, "system");
    if (context.json)
        context.PrintJson(list);
    else
        context.out << text;
    return kExitOk;
}

}  // namespace tavro::commands
