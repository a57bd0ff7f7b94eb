// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl settings: the keyboard's polling rate, sleep time, switches and key repeat.

#include <cstdio>
#include <map>
#include <ostream>

#include "core/commands/Session.h"

namespace tavro::commands {

namespace {

// The settings by the names the command takes, with their ranges.
struct SettingKey {
    // The word the `set` command and the `show` output use for this setting; FindKey compares it
    // exactly, so case matters.
    const char* name;
    // The largest value accepted; the smallest is always 0, because RunSettings passes 0 as
    // ParseNumber's lower bound.
    long max;
    // A pointer to a member of KeyboardSettings, so one table both reads the field (SettingsText)
    // and writes it (RunSettings).
    uint16_t KeyboardSettings::*field;
};
// The order of this table is the order of the `show` lines and of the key list in the usage error.
constexpr SettingKey kKeys[] = {
    {"polling", kPollingRateOptions - 1, &KeyboardSettings::PollingRate},
    {"sleep", kSleepOptions - 1, &KeyboardSettings::Sleep},
    {"win-lock", 1, &KeyboardSettings::WinFlag},
    {"w-flag", 1, &KeyboardSettings::WFlag},
    {"six-key", 1, &KeyboardSettings::Key6Flag},
    {"repeat-rate", 31, &KeyboardSettings::Repeat},
    {"repeat-delay", kRepeatDelayOptions - 1, &KeyboardSettings::RepeatDelay},
};

// Scans the table in order; null for an unknown name, which RunSettings turns into a usage error
// listing the keys.
const SettingKey* FindKey(const std::string& name) {
    for (const SettingKey& k : kKeys)
        if (name == k.name) return &k;
    return nullptr;
}

// Builds the list for that error, for example "..., win-lock (0-1), w-flag (0-1), ...", with a
// comma only between entries.
std::string KeyNames() {
    std::string names;
    for (const SettingKey& k : kKeys)
        names += (names.empty() ? "" : ", ") + std::string(k.name) + " (0-" +
                 std::to_string(k.max) + ")";
    return names;
}

// One line per table entry; only sleep and repeat-delay get a note with the value converted to
// minutes or milliseconds.
std::string SettingsText(const KeyboardSettings& s) {
    std::string text;
    for (const SettingKey& k : kKeys) {
        // The uint16_t field is widened to int so it matches the %d below.
        const int value = s.*k.field;
        std::string note;
        if (k.field == &KeyboardSettings::Sleep) {
            const int minutes = SleepMinutesOfOption(value);
            // A result of 0xFFFF from SleepMinutesOfOption is printed as "never"; a negative
            // result leaves the line without a note.
            note = minutes == 0xFFFF ? "never"
                   : minutes < 0     ? ""
                                     : std::to_string(minutes) + " min";
        } else if (k.field == &KeyboardSettings::RepeatDelay) {
            // The stored value is turned into a delay option first, then into milliseconds.
            note = std::to_string(RepeatDelayMs(RepeatDelayOption(value))) + " ms";
        }
        // The name is padded to 13 columns, for example "win-lock      1"; snprintf cuts off
        // anything past 63 characters.
        char line[64];
        std::snprintf(line, sizeof line, "%-13s %d%s\n", k.name, value,
                      note.empty() ? "" : ("  (" + note + ")").c_str());
        text += line;
    }
    return text;
}

}  // namespace

// Raw option numbers sit next to their derived minutes and milliseconds; the three flags become
// booleans, with any non-zero value true.
Json::Value KeyboardSettingsJson(const KeyboardSettings& s) {
    Json::Value v(Json::objectValue);
    v["pollingRate"] = s.PollingRate;
    v["sleep"] = s.Sleep;
    v["sleepMinutes"] = SleepMinutesOfOption(s.Sleep);
    v["repeatRate"] = s.Repeat;
    v["repeatDelay"] = s.RepeatDelay;
    v["repeatDelayMs"] = RepeatDelayMs(RepeatDelayOption(s.RepeatDelay));
    v["winLock"] = s.WinFlag != 0;
    v["wFlag"] = s.WFlag != 0;
    v["key6Flag"] = s.Key6Flag != 0;
    return v;
}

int RunSettings(Context& context, const std::vector<std::string>& args) {
    // `show` means no arguments at all, or exactly the single word "show".
    const bool show = args.empty() || (args.size() == 1 && args[0] == "show");
    // `set` needs at least one KEY VALUE pair, and an odd size means every key has its value: "set
    // sleep 2" passes, "set sleep" fails.
    const bool set = !args.empty() && args[0] == "set" && args.size() >= 3 && args.size() % 2 == 1;
    if (!show && !set)
        return context.Fail(kExitUsage, "usage: settings [show] | settings set KEY VALUE...");
    // Every pair is checked before anything is changed.
    std::map<const SettingKey*, uint16_t> changes;
    // This loop runs only for `set`; a key given twice keeps its last value, because the map entry
    // is overwritten.
    for (size_t i = 1; set && i < args.size(); i += 2) {
        const SettingKey* key = FindKey(args[i]);
        if (!key)
            return context.Fail(kExitUsage,
                                "no setting \"" + args[i] + "\"; the keys are " + KeyNames());
        long value = 0;
        // Rejects anything outside 0..max, and text ParseNumber does not accept as a number.
        if (!ParseNumber(args[i + 1], 0, key->max, value))
            return context.Fail(kExitUsage, std::string(key->name) + " is a number from 0 to " +
                                                std::to_string(key->max) + ", not \"" +
                                                args[i + 1] + "\"");
        // The value lies within 0..max, so it fits the uint16_t field.
        changes[key] = uint16_t(value);
    }

    Session session(context);
    int code = kExitOk;
    // On failure DeviceFor leaves the exit code in `code`, and that code is returned unchanged.
    DeviceModel* device = session.DeviceFor("settings", Needs::Keyboard, code);
    if (!device) return code;
    // A dynamic_cast: device kinds without system settings give null here.
    auto* keyboard = FindCapability<SystemSettingsCapability>(*device);
    if (!keyboard) return context.Fail(kExitUsage, "this device has no keyboard settings");
    // A connected device is read first so the values shown or changed are the device's own;
    // otherwise the selected profile supplies them.
    const bool connected = device->IsOpen();
    if (connected) {
        if ((code = session.ReadDevice(*device))) return code;
    } else {
        device->UseSelectedProfile();
    }
    // A copy: changes go into it and it is handed back whole, so fields the user did not name keep
    // their current values.
    KeyboardSettings s = keyboard->GetSystemSettings();
    if (show) {
        if (context.json)
            context.PrintJson(KeyboardSettingsJson(s));
        else
            context.out << SettingsText(s);
        return kExitOk;
    }
    // Every entry writes a different field, so the map's pointer order does not matter.
    for (const auto& [key, value] : changes)
        s.*key->field = value;
    // 1 means sent, 0 means kept only in the profile; ReportSent gets `connected` to tell the two
    // cases apart.
    const int sent = keyboard->ChangeSystemSettings(s);
    return ReportSent(context, *device, connected, sent, "settings");
}

}  // namespace tavro::commands
