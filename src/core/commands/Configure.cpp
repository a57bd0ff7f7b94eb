// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl download, key, macro and light: changing a device's profile and sending it.

#include <cctype>
#include <cstdio>
#include <ostream>

#include "core/commands/Session.h"
#include "core/devices/KeyAssignments.h"
#include "core/keys/AssignmentCode.h"
#include "core/keys/KeyTables.h"
#include "core/lighting/MusicEffects.h"
#include "core/macros/MacroStore.h"
#include "core/platform/Text.h"
#include "core/protocol/RecordLayout.h"

namespace tavro::commands {

namespace {

// Empty text is not hex. The cast to unsigned char keeps std::isxdigit defined for bytes above
// 127.
bool IsHex(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// "200004", "0x200004", "20:00:04", "20 00 04", or the name of a key or function ("A",
// "keyboard_key_A", "media_play").
bool ParseCode(const std::string& text, uint32_t& code) {
    // Forms are tried in order: six bare hex digits, then hex bytes with separators, then names. A
    // six-digit hex word is therefore always read as a code and never looked up as a name.
    std::string hex = text;
    // The prefix is stripped from a copy only, so the separator and name forms below still see the
    // text as given.
    if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0) hex = hex.substr(2);
    // Six digits are three bytes, so "0x200004" becomes "200004" and gives the code 0x200004.
    if (hex.size() == 6 && IsHex(hex)) {
        code = uint32_t(std::stoul(hex, nullptr, 16));
        return true;
    }
    // Colons, spaces and dashes are dropped, so "20:00:04" and "20 00 04" both become "200004".
    std::string bytes;
    for (const char c : text)
        if (c != ':' && c != ' ' && c != '-') bytes += c;
    // The comparison only accepts the result if a separator was removed. A prefix is not stripped
    // here, so "0x20:00:04" keeps eight characters and falls through to the names.
    if (bytes.size() == 6 && IsHex(bytes) && bytes != text) {
        code = uint32_t(std::stoul(bytes, nullptr, 16));
        return true;
    }
    // A row matches when its name equals the text, or equals the text with "keyboard_key_" in
    // front, ignoring case. So "a" matches a row named "keyboard_key_A".
    auto named = [&](const char* name, AssignmentCode c) {
        if (!EqualsIgnoreCase(name, text) && !EqualsIgnoreCase(name, "keyboard_key_" + text))
            return false;
        code = c.Value();
        return true;
    };
    // Stops at the first matching row; `code` is only written on a match.
    auto inTable = [&](const auto& table) {
        return std::any_of(std::begin(table), std::end(table),
                           [&](const auto& row) { return named(row.name, row.code); });
    };
    // The tables are searched in this order, so if a name appears in more than one, the key table
    // wins, then media, mouse buttons and system.
    return inTable(kKeyTable) || inTable(kMediaChoices) || inTable(kMouseButtonChoices) ||
           inTable(kSystemChoices);
}

// Key positions of the --device kind: 0-169 on the keyboard, 0-10 on the mouse.
bool ParsePosition(Context& context, const std::string& text, int& position, int& exitCode) {
    // The range depends on the kind given with --device, not on a connected device, so it is
    // checked before any device is opened.
    const int count =
        CableKind(uint16_t(context.kind)) == kKindMouse ? kMouseKeyCount : kKeyboardKeyCount;
    long value = 0;
    // On failure `position` is left unchanged and `exitCode` holds the usage failure for the
    // caller to return.
    if (!ParseNumber(text, 0, count - 1, value)) {
        exitCode =
            context.Fail(kExitUsage, "a key position is a number from 0 to " +
                                         std::to_string(count - 1) + ", not \"" + text + "\"");
        return false;
    }
    position = int(value);
    return true;
}

// Text mode prints only `text` and JSON mode prints only `json`, so each caller must put the same
// facts into both.
void Report(Context& context, const Json::Value& json, const std::string& text) {
    if (context.json)
        context.PrintJson(json);
    else
        context.out << text << "\n";
}

// "RRGGBB" or "#RRGGBB".
bool ParseColour(std::string text, LightColor& colour) {
    // The text is taken by value, so dropping the '#' changes only the local copy.
    if (!text.empty() && text[0] == '#') text = text.substr(1);
    if (text.size() != 6 || !IsHex(text)) return false;
    // Example: "#FF8000" gives rgb 0xFF8000. Shifting by 16 gives red 0xFF, shifting by 8 and
    // truncating gives green 0x80, and the low byte gives blue 0x00. The fourth field is always 0.
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    colour = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0};
    return true;
}

// A key of the keyboard: its position (0-169) or the name of its own key (A, F1, Esc).
bool ParseKeyPosition(const std::string& word, int& position) {
    long number = 0;
    // A number in range is taken as a position before the word is tried as a name or code.
    if (ParseNumber(word, 0, kKeyboardKeyCount - 1, number)) {
        position = int(number);
        return true;
    }
    uint32_t code = 0;
    // Names and hex codes are both accepted here, since ParseCode handles both.
    if (!ParseCode(word, code)) return false;
    // The position is the index of the first of the download keys whose default code equals the
    // parsed code. A code that is no key's default gives false.
    for (int k = 0; k < kKeyboardDownloadKeys; ++k)
        if (DefaultKeyCodes[k].Value() == code) {
            position = k;
            return true;
        }
    return false;
}

// The device's state as the lighting commands change it: read when it is connected, the
// selected profile otherwise.
int LoadLighting(Session& session, DeviceModel& device, bool& connected) {
    // The open flag of the command channel is read once here. The caller keeps `connected` to
    // decide later whether anything is sent.
    connected = device.commandChannel.open.load();
    // Reading returns a nonzero exit code on failure, which the caller passes on.
    if (connected) return session.ReadDevice(device);
    device.UseSelectedProfile();
    return kExitOk;
}

// Stores a key's new code (its default when `code` is null) in the selected profile (the device
// need not be connected). The mouse's last left button is kept unless `force` is given.
int StoreKey(Context& context, DeviceModel& device, int position, const uint32_t* code,
             bool force) {
    // A device without a key table is a usage error, not a failed operation.
    KeyTableCapability* keys = FindCapability<KeyTableCapability>(device);
    if (!keys) return context.Fail(kExitUsage, "this device has no key table");
    // The selected profile is loaded before the key list is read, so both the check and the change
    // act on that profile.
    device.UseSelectedProfile();
    if (!force && CableKind(uint16_t(device.GetDeviceKind())) == kKindMouse) {
        const std::vector<KeyListEntry> list = keys->GetKeyListCopy();
        const bool listed = size_t(position) < list.size();
        // The code the key would hold afterwards: the given code, or for a reset that entry's
        // default code, or 0 when the position is past the end of the list. Example: resetting key
        // 3 checks list[3].DefaultCode().
        const uint32_t next = code ? *code : listed ? list[size_t(position)].DefaultCode() : 0;
        // Only mice are checked, and only when --force is absent.
        if (TakesLastLeftButton(list, position, next))
            return context.Fail(kExitUsage,
                                "key " + std::to_string(position) +
                                    " is the mouse's only left button: give another key the left "
                                    "button (10 01 00) first, or add --force to leave the mouse "
                                    "without one");
    }
    // Both calls return 1 on success. Any other value is reported as a failure to write the
    // profile file.
    const int saved = code ? keys->SetKeyCode(position, *code) : keys->RestoreKeyDefault(position);
    if (saved != 1)
        return context.Fail(kExitFailed,
                            "the profile \"" + device.GetProfilePath() + "\" could not be written");
    // A fresh copy is read after saving, so the report shows the stored code and whether it now
    // equals the default.
    const KeyListEntry e = keys->GetKeyListCopy()[size_t(position)];
    Json::Value v(Json::objectValue);
    v["position"] = position;
    v["code"] = CodeWord(e.Code());
    v["default"] = e.IsDefault();
    Report(context, v,
           "key " + std::to_string(position) + ": " + CodeText(e.Code()) +
               (e.IsDefault() ? " (default)" : "") +
               " saved in the profile; \"tavroctl download\" sends it");
    return kExitOk;
}

}  // namespace

// Builds both the JSON and text reports from one DownloadResult. The text only reports success;
// each failure case becomes an error message instead.
int DownloadAndReport(Context& context, DeviceModel& device) {
    const std::string kind = KindWord(device.GetDeviceKind());
    const DownloadResult r = device.DownloadProfile();
    // When the download did not cover keys, only the settings part counts for success and for the
    // report.
    const bool keys = r.keys;
    Json::Value v(Json::objectValue);
    v["settings"] = r.settings == 1;
    Json::Value used(Json::arrayValue);
    std::string usedText;
    // Example: used macros 1 and 4 give the JSON array [1, 4] and the text "1, 4".
    for (int m : r.usedMacros) {
        used.append(m);
        usedText += (usedText.empty() ? "" : ", ") + std::to_string(m);
    }
    v["usedMacros"] = used;
    v["macroResult"] = r.macros;
    v["keyTable"] = r.keyTableSent;
    // A positive macro result means the block did not fit. It is checked first because the
    // settings were already sent in that case. The excess is at least (r.macros - 1) * 4 bytes, so
    // a result of 3 reports at least 8 bytes.
    if (r.macros > 0) {
        // Capacity is the number of macro units in the device's info block times the bytes per
        // unit.
        const int capacity =
            int(device.DeviceInfo()[info_block::kMacroUnits] * info_block::kMacroUnitBytes);
        return context.Fail(kExitFailed,
                            "the used macros (" + usedText + ") do not fit the " + kind + "'s " +
                                std::to_string(capacity) +
                                " bytes of macro memory: the block is at least " +
                                std::to_string((r.macros - 1) * 4) +
                                " bytes too long. The settings were sent; the macros and the "
                                "key table were not");
    }
    // Settings that were not taken, or a key table that was due but not sent, fail the whole
    // download.
    if (r.settings != 1 || (keys && !r.keyTableSent))
        return context.Fail(kExitFailed, "the " + kind + " did not take the download");
    // A negative macro result is a build or send failure. Here the settings and key table did go
    // through, so the message says so.
    if (r.macros < 0)
        return context.Fail(kExitFailed,
                            "the macro block could not be built or sent; the settings and the key "
                            "table were sent");
    if (!keys) {
        Report(context, v, "settings sent");
        return kExitOk;
    }
    Report(context, v,
           "settings sent\n" +
               (usedText.empty() ? std::string("no macros used") : "macros " + usedText + " sent") +
               "\nkey table sent");
    return kExitOk;
}

// `sent` is only looked at when a device is connected. Without one, the change stays in the
// profile and the report says nothing was sent.
int ReportSent(Context& context, DeviceModel& device, bool connected, int sent,
               const std::string& what) {
    const std::string kind = KindWord(device.GetDeviceKind());
    // A connected device that does not return 1 counts as not having taken the settings.
    if (connected && sent != 1)
        return context.Fail(kExitFailed, "the " + kind + " did not take the settings");
    Json::Value v(Json::objectValue);
    // The JSON "sent" field follows `connected`, because a failed send has already returned above.
    v["sent"] = connected;
    Report(context, v,
           connected
               ? what + " sent"
               : what + " saved in the profile (no " + kind + " connected: nothing was sent)");
    return kExitOk;
}

int RunDownload(Context& context, const std::vector<std::string>& args) {
    // ReadDevice runs before the download, so the device's current state is loaded before the
    // profile is sent.
    if (!args.empty()) return context.Fail(kExitUsage, "download takes no arguments");
    Session session(context);
    int code = kExitOk;
    // A null device means DeviceFor already failed and put the exit code into `code`.
    DeviceModel* device = session.DeviceFor("download", Needs::Settings, code);
    if (!device) return code;
    if ((code = session.ReadDevice(*device))) return code;
    return DownloadAndReport(context, *device);
}

int RunKey(Context& context, const std::vector<std::string>& args) {
    // "names" is passed on before option parsing, so its own arguments are never checked against
    // the key options.
    if (!args.empty() && args[0] == "names")
        return RunKeyNames(context, {args.begin() + 1, args.end()});
    Arguments a;
    std::string error;
    // --force is the only flag and no valued options are accepted.
    if (!ParseArguments(args, {}, {"force"}, a, error)) return context.Fail(kExitUsage, error);
    const std::vector<std::string>& w = a.words;
    const bool set = !w.empty() && w[0] == "set";
    const bool reset = !w.empty() && w[0] == "reset";
    // Only "set POSITION CODE" or "reset POSITION" pass; every other word count gets the usage
    // text.
    if (!(set && w.size() == 3) && !(reset && w.size() == 2))
        return context.Fail(kExitUsage,
                            "usage: key set POSITION CODE [--force] | key reset "
                            "POSITION [--force] | key names");
    int position = 0, code = kExitOk;
    // The position and the code are both parsed before the session is opened, so bad input never
    // touches a device.
    if (!ParsePosition(context, w[1], position, code)) return code;
    uint32_t value = 0;
    if (set && !ParseCode(w[2], value))
        return context.Fail(kExitUsage, "\"" + w[2] +
                                            "\" is no assignment code: give three hex bytes "
                                            "(200004) or a key name (A, F1, media_play)");
    Session session(context);
    DeviceModel* device = session.DeviceFor("key", Needs::Keys, code);
    if (!device) return code;
    // A null code pointer tells StoreKey to restore the key's default.
    return StoreKey(context, *device, position, set ? &value : nullptr, a.Has("force"));
}

int RunMacro(Context& context, const std::vector<std::string>& args) {
    // A missing action becomes "", which matches none of the actions below and gets the usage
    // text.
    const std::string action = args.empty() ? "" : args[0];
    // Edit actions get the full argument list, including the action word.
    if (IsMacroEditAction(action)) return RunMacroEdit(context, args);
    Arguments a;
    std::string error;
    // The action word is skipped before parsing. With no arguments the range starts at begin(), so
    // nothing is skipped.
    if (!ParseArguments({args.begin() + (args.empty() ? 0 : 1), args.end()}, {"repeat", "count"},
                        {"force"}, a, error))
        return context.Fail(kExitUsage, error);
    const bool force = a.Has("force");
    const bool ok = (action == "list" && a.words.empty() && a.options.empty()) ||
                    (action == "import" && a.words.size() == 1 && a.options.empty()) ||
                    (action == "assign" && a.words.size() == 2 && a.options.size() - force <= 1);
    if (!ok)
        return context.Fail(
            kExitUsage,
            "usage: macro list | macro import FILE | macro assign "
            "POSITION MACRO [--repeat 0-3 | --count N] [--force] | macro show|add|rename|"
            "delete|export|record ...");
    int code = kExitOk, position = 0;
    long repeat = 0, count = 0;
    if (action == "assign") {
        // These checks run before the session opens. --repeat allows 0 to 3 and --count 1 to 255,
        // so either fits the byte PackAssignment takes.
        if (!ParsePosition(context, a.words[0], position, code)) return code;
        if (a.Has("repeat") && !ParseNumber(a.options["repeat"], 0, 3, repeat))
            return context.Fail(kExitUsage, "--repeat is a repeat mode from 0 to 3");
        if (a.Has("count") && !ParseNumber(a.options["count"], 1, 255, count))
            return context.Fail(kExitUsage, "--count is a number of repetitions from 1 to 255");
    }
    Session session(context);
    MacroStore store;
    // MacroDevice fills `store`, which every action below reads.
    DeviceModel* device = session.MacroDevice("macro", store, code);
    if (!device) return code;

    if (action == "import") {
        const std::string name = store.ImportMacro(a.words[0]);
        // An empty name with a file left unwritten means the store could not be saved. An empty
        // name on its own means the file was rejected or the list is full.
        if (name.empty() && !store.NotWritten().empty())
            return context.Fail(kExitFailed,
                                "cannot write " + store.NotWritten() + "; nothing was changed");
        if (name.empty())
            return context.Fail(kExitFailed, a.words[0] + ": not a macro file, or the list of " +
                                                 std::to_string(MacroStore::kMaxMacros) +
                                                 " macros is full");
        // The macro capability is told about the new list when the device has one; without it the
        // import still succeeds.
        if (auto* macros = FindCapability<MacroCapability>(*device)) macros->OnMacroListChanged();
        Json::Value v(Json::objectValue);
        v["name"] = name;
        // The index reported is the store's selected macro after the import.
        v["index"] = store.GetSelectedMacro();
        Report(context, v,
               "imported as \"" + name + "\" (macro " + std::to_string(store.GetSelectedMacro()) +
                   ")");
        return kExitOk;
    }
    if (action == "assign") {
        const int macro = FindMacro(store, a.words[1]);
        if (macro < 0) return context.Fail(kExitFailed, "no macro \"" + a.words[1] + "\"");
        // --count takes precedence over --repeat. With neither, the repeat mode is 0. Example:
        // macro 2 with --count 5 packs (kMacroRepeatCount, 2, 5).
        const uint32_t value =
            a.Has("count")
                ? PackAssignment(code_type::kMacroRepeatCount, uint8_t(macro), uint8_t(count))
                : PackAssignment(code_type::kMacroRepeatMode, uint8_t(macro), uint8_t(repeat));
        // The assignment is stored like any key code, so the mouse left-button check and --force
        // apply here too.
        return StoreKey(context, *device, position, &value, force);
    }

    // list
    Json::Value list(Json::arrayValue);
    std::string text;
    // Each macro's keys are found by scanning the key list for entries with a macro type whose
    // High byte equals the macro's index. Their default positions are shown.
    for (size_t i = 0; i < store.Macros().size(); ++i) {
        Json::Value m(Json::objectValue);
        m["index"] = Json::UInt(i);
        m["name"] = store.Macros()[i].name;
        m["events"] = Json::UInt(store.LoadEvents(int(i)).size());
        Json::Value keys(Json::arrayValue);
        std::string keyText;
        // Without a key table, every macro is listed with no keys.
        const auto* keyTable = FindCapability<KeyTableCapability>(*device);
        for (const KeyListEntry& e :
             keyTable ? keyTable->GetKeyListCopy() : std::vector<KeyListEntry>{}) {
            if (!IsMacroCode(e.Type) || e.High != i) continue;
            keys.append(e.DefaultPosition);
            keyText += (keyText.empty() ? "" : ", ") + std::to_string(e.DefaultPosition);
        }
        m["keys"] = keys;
        list.append(m);
        char line[64];
        // Names are padded to 24 columns and counts to 4, so the rows line up.
        std::snprintf(line, sizeof line, "%2zu  %-24s %4u events", i,
                      store.Macros()[i].name.c_str(), m["events"].asUInt());
        text += line + (keyText.empty() ? "" : "  keys " + keyText) + "\n";
    }
    if (context.json)
        context.PrintJson(list);
    else
        context.out << (text.empty() ? "No macros.\n" : text);
    return kExitOk;
}

int RunLight(Context& context, const std::vector<std::string>& args) {
    // "modes" gets the arguments after the subcommand word. "keys", "music" and "sync" get the
    // full list and skip the word themselves.
    if (!args.empty() && args[0] == "modes")
        return RunLightModes(context, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "keys") return RunLightKeys(context, args);
    if (!args.empty() && args[0] == "music") return RunLightMusic(context, args);
    if (!args.empty() && args[0] == "sync") return RunLightSync(context, args);
    Arguments a;
    std::string error;
    if (args.empty() || args[0] != "set")
        return context.Fail(kExitUsage,
                            "usage: light set [--mode M] [--brightness 0-4] "
                            "[--speed 0-4] [--direction 0|1] [--color RRGGBB] "
                            "[--multicolor on|off] [--submode N]");
    if (!ParseArguments(
            {args.begin() + 1, args.end()},
            {"mode", "brightness", "speed", "direction", "color", "multicolor", "submode"}, {}, a,
            error))
        return context.Fail(kExitUsage, error);
    if (!a.words.empty()) return context.Fail(kExitUsage, "light set takes only options");
    if (a.options.empty()) return context.Fail(kExitUsage, "light set needs at least one option");

    // -1 marks an option that was not given, since every valid value is 0 or more.
    long brightness = -1, speed = -1, direction = -1;
    if (a.Has("brightness") && !ParseNumber(a.options["brightness"], 0, 4, brightness))
        return context.Fail(kExitUsage, "--brightness is a level from 0 to 4");
    if (a.Has("speed") && !ParseNumber(a.options["speed"], 0, 4, speed))
        return context.Fail(kExitUsage, "--speed is a level from 0 to 4");
    if (a.Has("direction") && !ParseNumber(a.options["direction"], 0, 1, direction))
        return context.Fail(kExitUsage, "--direction is 0 or 1");
    // All options are checked before the session opens, so a bad value changes nothing.
    LightColor colour{};
    if (a.Has("color") && !ParseColour(a.options["color"], colour))
        return context.Fail(kExitUsage, "--color is six hex digits, RRGGBB");
    const std::string multi = a.Has("multicolor") ? a.options["multicolor"] : "";
    if (a.Has("multicolor") && multi != "on" && multi != "off")
        return context.Fail(kExitUsage, "--multicolor is on or off");

    Session session(context);
    int code = kExitOk;
    DeviceModel* device = session.DeviceFor("light", Needs::Settings, code);
    if (!device) return code;
    bool connected = false;
    // On a connected device the current lighting is read from the device; otherwise it comes from
    // the selected profile.
    if ((code = LoadLighting(session, *device, connected))) return code;

    LightRecord light = device->GetLightInfo();
    if (a.Has("mode")) {
        const std::vector<std::string>& names = device->NameLists().defaultLightNames;
        int mode = -1;
        // Names are matched ignoring case, with or without the "light_mode_" prefix, and the first
        // match wins. Only if no name matches is the option read as an index.
        for (size_t i = 0; i < names.size() && mode < 0; ++i)
            if (EqualsIgnoreCase(names[i], a.options["mode"]) ||
                EqualsIgnoreCase(names[i], "light_mode_" + a.options["mode"]))
                mode = int(i);
        long index = 0;
        if (mode < 0 && ParseNumber(a.options["mode"], 0, long(names.size()) - 1, index))
            mode = int(index);
        if (mode < 0)
            return context.Fail(kExitUsage, "no light mode \"" + a.options["mode"] + "\" (0 to " +
                                                std::to_string(names.size() - 1) + ")");
        // The mode is stored as its index in the device's list of default light names.
        light.SelectItem = uint8_t(mode);
    }
    if (brightness >= 0) light.Light = uint8_t(brightness);
    if (speed >= 0) light.Speed = uint8_t(speed);
    // --direction is stored in the Fx field.
    if (direction >= 0) light.Fx = uint8_t(direction);
    if (a.Has("color")) {
        light.Red = colour.r, light.Green = colour.g, light.Blue = colour.b;
        light.MultiColor = 0;  // a colour of its own replaces the colour wheel
    }
    // This runs after --color, so "--color ... --multicolor on" keeps the colour wheel on with the
    // new colour stored.
    if (a.Has("multicolor")) light.MultiColor = multi == "on";
    if (a.Has("submode")) {
        const size_t zones = device->NameLists().areaLightNames.size();
        long zone = 0;
        // A device with no zone names rejects --submode entirely, instead of checking against an
        // empty range.
        if (zones == 0)
            return context.Fail(kExitUsage, "--submode: the " +
                                                std::string(KindWord(device->GetDeviceKind())) +
                                                " has no zone choices");
        if (!ParseNumber(a.options["submode"], 0, long(zones) - 1, zone))
            return context.Fail(
                kExitUsage, "--submode is a zone choice from 0 to " + std::to_string(zones - 1));
        light.ZZCCLedMode = uint8_t(zone);
    }

    // As the lighting editor stores a change: record, profile, the effect, then the device.
    device->Light().LightSynced = 0;
    // The sync mark is cleared before the record is stored, so the stored record carries the
    // cleared mark.
    device->SetLightInfo(light);
    // The profile is saved before anything is applied or sent. A failed save returns before the
    // device is touched.
    if (device->SaveProfile() != 1)
        return context.Fail(kExitFailed, "the profile \"" + device->GetProfilePath() +
                                             "\" could not be written; nothing was sent");
    device->ApplyProfile();
    // The download runs only when connected. Otherwise 0 is passed, which ReportSent ignores and
    // reports as saved.
    return ReportSent(context, *device, connected,
                      connected ? device->DownloadCurrentSettings() : 0, "lighting");
}

int RunLightKeys(Context& context, const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    // args[0] is "keys", so parsing starts after it.
    if (!ParseArguments({args.begin() + 1, args.end()}, {"group", "color"}, {"off"}, a, error))
        return context.Fail(kExitUsage, error);
    // Exactly one of --color and --off must be given, and at least one key. With --off the colour
    // keeps its value-initialised fields.
    if (a.words.empty() || a.Has("color") == a.Has("off"))
        return context.Fail(kExitUsage,
                            "usage: light keys [--group G] KEY... --color RRGGBB | --off");
    LightColor colour{};
    if (a.Has("color") && !ParseColour(a.options["color"], colour))
        return context.Fail(kExitUsage, "--color is six hex digits, RRGGBB");
    long group = -1;
    if (a.Has("group") && !ParseNumber(a.options["group"], 0, kCustomGroups - 1, group))
        return context.Fail(
            kExitUsage, "--group is a custom group from 0 to " + std::to_string(kCustomGroups - 1));
    std::vector<int> lights;
    // Every key word must parse before the session opens; the first bad word fails the command.
    for (const std::string& word : a.words) {
        int position = 0;
        if (!ParseKeyPosition(word, position))
            return context.Fail(kExitUsage, "\"" + word +
                                                "\" is no key: give a key position (0 to 169) "
                                                "or the name of a key (A, F1, Esc)");
        lights.push_back(position);
    }

    Session session(context);
    int code = kExitOk;
    DeviceModel* device = session.DeviceFor("light keys", Needs::Keys, code);
    if (!device) return code;
    // Only devices with the per-key colour capability are accepted, even though DeviceFor already
    // found a device.
    auto* keys = FindCapability<PerKeyColourCapability>(*device);
    if (!keys) return context.Fail(kExitUsage, "light keys works on the keyboard only");
    bool connected = false;
    if ((code = LoadLighting(session, *device, connected))) return code;
    // Without --group, the custom group comes from the lighting just loaded.
    if (group < 0) group = device->GetLightInfo().CustomGroup;
    // PaintCustomKeys' return value is passed to ReportSent as the send result. ReportSent ignores
    // it when no device is connected.
    const int sent = keys->PaintCustomKeys(lights, colour, int(group));
    return ReportSent(context, *device, connected, sent,
                      "key colours of group " + std::to_string(group));
}

int RunLightMusic(Context& context, const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    // args[0] is "music", so parsing starts after it.
    if (!ParseArguments({args.begin() + 1, args.end()},
                        {"style", "background", "foreground", "multicolor"}, {}, a, error))
        return context.Fail(kExitUsage, error);
    // At least one option is required, and no plain words are allowed.
    if (!a.words.empty() || a.options.empty())
        return context.Fail(kExitUsage, "usage: light music [--style 0-" +
                                            std::to_string(kMusicPictures - 1) +
                                            "] [--background RRGGBB] [--foreground RRGGBB] "
                                            "[--multicolor on|off]");
    long style = -1;
    if (a.Has("style") && !ParseNumber(a.options["style"], 0, kMusicPictures - 1, style))
        return context.Fail(kExitUsage, "--style is a music picture from 0 to " +
                                            std::to_string(kMusicPictures - 1));
    LightColor background{}, foreground{};
    if (a.Has("background") && !ParseColour(a.options["background"], background))
        return context.Fail(kExitUsage, "--background is six hex digits, RRGGBB");
    if (a.Has("foreground") && !ParseColour(a.options["foreground"], foreground))
        return context.Fail(kExitUsage, "--foreground is six hex digits, RRGGBB");
    const std::string multi = a.Has("multicolor") ? a.options["multicolor"] : "";
    if (a.Has("multicolor") && multi != "on" && multi != "off")
        return context.Fail(kExitUsage, "--multicolor is on or off");

    Session session(context);
    int code = kExitOk;
    DeviceModel* device = session.DeviceFor("light music", Needs::Keys, code);
    if (!device) return code;
    // The music colours are the program's own: the device needs no reading.
    device->UseSelectedProfile();
    // Only the given fields change; the rest keep their profile values.
    AudioLightRecord music = device->GetAudioLightInfo();
    if (style >= 0) music.AudioMode = uint8_t(style);
    if (a.Has("background"))
        music.BkColorR = background.r, music.BkColorG = background.g, music.BkColorB = background.b;
    if (a.Has("foreground")) {
        music.FgColorR = foreground.r, music.FgColorG = foreground.g, music.FgColorB = foreground.b;
        // --multicolor is applied after this line, so "on" still restores the cycle when given
        // together with --foreground.
        music.SevenColorFlags = 0;  // a foreground colour of its own ends its colour cycle
    }
    if (a.Has("multicolor")) music.SevenColorFlags = multi == "on";
    // Any result other than 1 is reported as a failure to write the profile. Nothing is sent to a
    // device here.
    if (device->ChangeAudioLight(music) != 1)
        return context.Fail(
            kExitFailed, "the profile \"" + device->GetProfilePath() + "\" could not be written");
    // The JSON shows the whole stored record, including fields this call did not change.
    Json::Value v(Json::objectValue);
    v["style"] = music.AudioMode;
    v["background"] = Hex2(music.BkColorR) + Hex2(music.BkColorG) + Hex2(music.BkColorB);
    v["foreground"] = Hex2(music.FgColorR) + Hex2(music.FgColorG) + Hex2(music.FgColorB);
    v["multicolor"] = music.SevenColorFlags != 0;
    Report(context, v,
           "music colours saved in the profile (the program draws them in the music mode)");
    return kExitOk;
}

int RunLightSync(Context& context, const std::vector<std::string>& args) {
    // args[0] is "sync", so exactly one argument means nothing follows it.
    if (args.size() != 1) return context.Fail(kExitUsage, "light sync takes no arguments");
    Session session(context);
    int code = kExitOk;
    // The device chosen with --device is the one whose light mode is spread to the others, and it
    // must be linked.
    DeviceModel* pressing = session.DeviceFor("light sync", Needs::Settings, code);
    if (!pressing) return code;
    if ((code = session.RequireLinked(*pressing))) return code;
    // Every device that takes part needs its state and profile, as the program has them.
    for (DeviceModel* d : session.Hub().Devices()) {
        if (!d->IsOpen()) continue;
        const int kind = CableKind(uint16_t(d->GetDeviceKind()));
        // Keyboards, mice and mouse pads are read from the hardware. Other open devices only load
        // their selected profile. A failed read stops the command before any sync starts.
        if (kind == kKindKeyboard || kind == kKindMouse || kind == kKindMousePad) {
            if ((code = session.ReadDevice(*d))) return code;
        } else {
            d->UseSelectedProfile();
        }
    }
    const std::string kind = KindWord(pressing->GetDeviceKind());
    // A null result means the pressing device's mode has no match on the other devices.
    const auto targets = session.Hub().Sync().BeginPress(pressing);
    if (!targets)
        return context.Fail(kExitFailed, "the " + kind + "'s light mode " +
                                             std::to_string(pressing->GetLightInfo().SelectItem) +
                                             " has no counterpart on the other devices");
    Json::Value list(Json::arrayValue);
    std::string text;
    bool allSent = true;
    for (const SyncTarget& t : *targets) {
        // Targets that are not a DeviceModel are skipped without a row in the report.
        auto* device = dynamic_cast<DeviceModel*>(t.device);
        if (!device) continue;
        const int sent = device->TakeSyncRecord(t.record);
        allSent = allSent && sent == 1;
        const std::vector<std::string>& names = device->NameLists().defaultLightNames;
        // A mode index past the device's name list gives an empty name, and the text omits the
        // parentheses.
        const std::string name =
            t.record.SelectItem < names.size() ? StableModeName(names[t.record.SelectItem]) : "";
        Json::Value v(Json::objectValue);
        v["device"] = KindWord(device->GetDeviceKind());
        v["mode"] = t.record.SelectItem;
        v["modeName"] = name;
        v["sent"] = sent == 1;
        list.append(v);
        text += std::string(KindWord(device->GetDeviceKind())) + ": mode " +
                std::to_string(t.record.SelectItem) + (name.empty() ? "" : " (" + name + ")") +
                (sent == 1 ? " sent" : " not taken") + "\n";
    }
    if (context.json)
        context.PrintJson(list);
    else
        context.out << text;
    // The list is printed in full even when a target did not take its record. Any such target
    // makes the exit code kExitFailed. With no targets the command succeeds.
    return allSent ? kExitOk : kExitFailed;
}

}  // namespace tavro::commands
