// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl profile: the device's named profiles, as the profile manager keeps them.

#include <ostream>

#include "core/commands/Session.h"
#include "core/platform/Text.h"
#include "core/profiles/JsonFile.h"

namespace tavro::commands {

namespace {

// A profile by name (exact, then ignoring case) or by its index in the list.
int FindProfile(const ProfileList& list, const std::string& word) {
    // Exact names win over case-insensitive ones, and names win over indices. A profile literally
    // named "2" is therefore found by name before index 2 is tried.
    const std::vector<std::string>& names = list.GetNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == word) return int(i);
    for (size_t i = 0; i < names.size(); ++i)
        if (EqualsIgnoreCase(names[i], word)) return int(i);
    long index = 0;
    // With an empty list the range is [0, -1], so no index can parse and the function returns -1.
    if (ParseNumber(word, 0, long(names.size()) - 1, index)) return int(index);
    return -1;
}

// Returns an empty name when the selected index is negative or past the end of the list.
std::string SelectedName(const ProfileList& list) {
    const int i = list.GetSelectedIndex();
    return i >= 0 && size_t(i) < list.GetNames().size() ? list.GetNames()[size_t(i)] : "";
}

int PrintList(Context& context, const ProfileList& list) {
    const std::vector<std::string>& names = list.GetNames();
    if (context.json) {
        Json::Value v(Json::objectValue);
        // The top-level "selected" is the raw index, so it carries whatever GetSelectedIndex
        // returns, a negative value included. Each profile also gets its own boolean flag.
        v["selected"] = list.GetSelectedIndex();
        Json::Value profiles(Json::arrayValue);
        for (size_t i = 0; i < names.size(); ++i) {
            Json::Value p(Json::objectValue);
            p["index"] = Json::UInt(i);
            p["name"] = names[i];
            p["selected"] = int(i) == list.GetSelectedIndex();
            profiles.append(p);
        }
        v["profiles"] = profiles;
        context.PrintJson(v);
        return kExitOk;
    }
    // Text form marks the selected profile with "* ", for example "* 0  Default" followed by "  1
    // Games".
    for (size_t i = 0; i < names.size(); ++i)
        context.out << (int(i) == list.GetSelectedIndex() ? "* " : "  ") << i << "  " << names[i]
                    << "\n";
    return kExitOk;
}

// A change the data folder did not take: nothing of it was kept.
int NotWritten(Context& context, const ProfileList& list) {
    // Used whenever a ProfileList call returns kNotWritten. The message names the item that
    // NotWritten() reports.
    return context.Fail(kExitFailed, "cannot write " + list.NotWritten() + "; nothing was changed");
}

void Report(Context& context, const std::string& text) {
    if (context.json) {
        Json::Value v(Json::objectValue);
        v["result"] = text;
        context.PrintJson(v);
    } else {
        context.out << text << "\n";
    }
}

// After a selection or a reset the device takes the profile and, when it is connected and has
// settings to send, gets it downloaded. A device that is connected but cannot be reached is
// refused first.
int SwitchTo(Context& context, Session& session, DeviceModel& device, int index, bool reset) {
    // An index of -1 means no new selection, which is how reset uses this function. Settings are
    // sent only for keyboard, mouse and pad kinds (as CableKind maps them), and only when the
    // command channel is open.
    ProfileList& list = device.Profiles();
    const int kind = CableKind(uint16_t(device.GetDeviceKind()));
    const bool sends = kind == kKindKeyboard || kind == kKindMouse || kind == kKindMousePad;
    const bool connected = device.commandChannel.open.load();
    // The device is read, and an unlinked or silent device refused, before the selection or reset
    // is stored. A refusal at this point therefore leaves the profile list untouched.
    if (sends && connected)
        if (const int code = session.ReadDevice(device)) return code;
    if (index >= 0) {
        const int selected = list.SelectProfile(index);
        if (selected == ProfileList::kNotWritten) return NotWritten(context, list);
        // Profile calls report success as 1, with kNotWritten kept apart so that its message can
        // name what was not written.
        if (selected != 1) return context.Fail(kExitFailed, "the profile could not be selected");
    }
    if (reset) {
        const int done = list.ResetProfile();
        if (done == ProfileList::kNotWritten) return NotWritten(context, list);
        if (done != 1) return context.Fail(kExitFailed, "the profile could not be reset");
    }
    // Applied whether or not anything is sent, so the device model follows the newly selected or
    // reset profile.
    device.UseSelectedProfile();
    const std::string done =
        std::string(reset ? "reset " : "selected ") + "profile \"" + SelectedName(list) + "\"";
    // When nothing can be sent the outcome is reported as done, with a note that nothing was sent
    // when the device could have taken settings. A headset gets the plain message.
    if (!sends || !connected) {
        Report(context, done + (sends ? std::string(" (no ") + KindWord(kind) +
                                            " connected: nothing was sent)"
                                      : std::string()));
        return kExitOk;
    }
    // JSON output is left to DownloadAndReport, so only text mode prints the line before the
    // download result.
    if (!context.json) context.out << done << "\n";
    return DownloadAndReport(context, device);
}

}  // namespace

int RunProfile(Context& context, const std::vector<std::string>& args) {
    if (args.empty())
        return context.Fail(kExitUsage,
                            "profile needs an action: list, select, add, copy, "
                            "rename, delete, import, export or reset");
    const std::string action = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Checks the count of arguments after the action and returns context.Fail's code when it is
    // wrong, or kExitOk otherwise.
    auto wantArgs = [&](size_t min, size_t max, const char* what) {
        if (rest.size() < min || rest.size() > max)
            return context.Fail(kExitUsage, "profile " + action + " " + what);
        return kExitOk;
    };
    int code = kExitOk;
    // Arguments are checked before the Session is built, so a usage error never scans for devices.
    if (action == "list" || action == "add" || action == "copy" || action == "reset")
        code = wantArgs(0, 0, "takes no arguments");
    else if (action == "select" || action == "rename" || action == "import" || action == "export")
        code = wantArgs(1, 1, "needs one argument");
    else if (action == "delete")
        code = wantArgs(0, 1, "takes at most one profile");
    else
        return context.Fail(kExitUsage, "unknown profile action \"" + action + "\"");
    if (code) return code;

    Session session(context);
    DeviceModel* device = session.Hub().FindDevice(context.kind);
    // The comma expression lets Device write the "no device" refusal into code and then returns
    // that code.
    if (!device) return session.Device(code), code;
    ProfileList& list = device->Profiles();
    // The profile list is prepared before any action. A failure to write it ends the command with
    // nothing changed.
    if (device->InitProfiles() == ProfileList::kNotWritten) return NotWritten(context, list);

    if (action == "list") return PrintList(context, list);
    if (action == "select") {
        const int index = FindProfile(list, rest[0]);
        if (index < 0) return context.Fail(kExitFailed, "no profile \"" + rest[0] + "\"");
        return SwitchTo(context, session, *device, index, false);
    }
    if (action == "reset") return SwitchTo(context, session, *device, -1, true);
    if (action == "add") {
        const int added = list.AddProfile();
        if (added == ProfileList::kNotWritten) return NotWritten(context, list);
        if (added != 1) return context.Fail(kExitFailed, "a device keeps at most 50 profiles");
        Report(context, "added profile \"" + list.GetNames().back() + "\"");
        return kExitOk;
    }
    if (action == "copy") {
        const int copied = list.CopyProfile();
        if (copied == ProfileList::kNotWritten) return NotWritten(context, list);
        if (copied != 1) return context.Fail(kExitFailed, "the profile could not be copied");
        Report(context, "copied as \"" + list.GetNames().back() + "\"");
        return kExitOk;
    }
    if (action == "rename") {
        // Rename applies to the selected profile. A result of 2 means a blank name, and any other
        // result that is not 1 is taken as a duplicate name.
        const std::string old = SelectedName(list);
        const int result = list.RenameProfile(rest[0]);
        if (result == ProfileList::kNotWritten) return NotWritten(context, list);
        if (result == 2) return context.Fail(kExitUsage, "a profile name cannot be blank");
        if (result != 1)
            return context.Fail(kExitFailed, "another profile is named \"" + rest[0] + "\"");
        Report(context, "renamed \"" + old + "\" to \"" + SelectedName(list) + "\"");
        return kExitOk;
    }
    if (action == "delete") {
        // Delete works on the selected profile, so a named profile is selected (and that selection
        // stored) first. The check against deleting the last profile comes after this step.
        if (!rest.empty()) {
            const int index = FindProfile(list, rest[0]);
            if (index < 0) return context.Fail(kExitFailed, "no profile \"" + rest[0] + "\"");
            if (list.SelectProfile(index) == ProfileList::kNotWritten)
                return NotWritten(context, list);
        }
        // The name is captured before deleting, because afterwards SelectedName gives the profile
        // that becomes selected.
        const std::string name = SelectedName(list);
        if (list.GetNames().size() < 2)
            return context.Fail(kExitFailed, "the last profile cannot be deleted");
        const int deleted = list.DeleteProfile();
        if (deleted == ProfileList::kNotWritten) return NotWritten(context, list);
        if (deleted != 1) return context.Fail(kExitFailed, "the profile could not be deleted");
        Report(context, "deleted \"" + name + "\"; selected \"" + SelectedName(list) + "\"");
        return kExitOk;
    }
    if (action == "import") {
        Json::Value doc;
        std::string why;
        if (JsonFile::Read(rest[0], doc, &why) != JsonReadStatus::Ok)
            return context.Fail(kExitFailed, rest[0] + ": cannot be read: " + why);
        // The file is first read here and checked for the profilename and profileUUID members, so
        // that a file which is not a profile gets a clear refusal before ImportProfile sees it.
        if (!doc.isObject() || !doc.isMember("profilename") || !doc.isMember("profileUUID"))
            return context.Fail(kExitFailed, rest[0] + ": not a profile file");
        const int imported = list.ImportProfile(rest[0]);
        if (imported == ProfileList::kNotWritten) return NotWritten(context, list);
        if (imported != 1)
            return context.Fail(kExitFailed, rest[0] + ": the profile could not be imported");
        Report(context, "imported as \"" + list.GetNames().back() + "\"");
        return kExitOk;
    }
    // export
    if (list.ExportProfile(rest[0]) != 1)
        return context.Fail(kExitFailed, rest[0] + ": the profile could not be written");
    Report(context, "exported \"" + SelectedName(list) + "\" to " + rest[0]);
    return kExitOk;
}

}  // namespace tavro::commands
