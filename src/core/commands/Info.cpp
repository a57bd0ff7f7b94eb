// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl info: what the device holds and what its current profile says.

#include <cstdio>
#include <ostream>

#include "core/commands/Session.h"
#include "core/devices/KeyboardData.h"
#include "core/keys/AssignmentCode.h"
#include "core/protocol/RecordLayout.h"

namespace tavro::commands {

namespace {

// Returns the default light name at index mode, or an empty string when mode is negative or past
// the end of the list, so a short or empty name list still yields a record.
std::string ModeName(const DeviceModel& device, int mode) {
    const auto& names = device.NameLists().defaultLightNames;
    return mode >= 0 && size_t(mode) < names.size() ? names[size_t(mode)] : std::string();
}

// Builds the JSON object that both the JSON output and LightText read; Fx is reported as
// "direction" and MultiColor as a boolean.
Json::Value LightJson(const DeviceModel& device, const LightRecord& l) {
    Json::Value v(Json::objectValue);
    v["mode"] = l.SelectItem;
    v["modeName"] = StableModeName(ModeName(device, l.SelectItem));
    v["brightness"] = l.Light;
    v["speed"] = l.Speed;
    v["direction"] = l.Fx;
    v["multicolor"] = l.MultiColor != 0;
    // Eight bytes hold the six hex digits and the terminating NUL; red 255, green 128, blue 0
    // become "ff8000".
    char color[8];
    std::snprintf(color, sizeof color, "%02x%02x%02x", l.Red, l.Green, l.Blue);
    v["color"] = color;
    return v;
}

// Builds the text form from the JSON that LightJson made, so text and JSON report the same values;
// the parenthesised mode name is left out when it is empty.
std::string LightText(const Json::Value& l) {
    std::string name = l["modeName"].asString();
    return "mode " + std::to_string(l["mode"].asInt()) + (name.empty() ? "" : " (" + name + ")") +
           ", brightness " + std::to_string(l["brightness"].asInt()) + ", speed " +
           std::to_string(l["speed"].asInt()) + ", direction " +
           std::to_string(l["direction"].asInt()) + ", multicolour " +
           (l["multicolor"].asBool() ? "on" : "off") + ", colour " + l["color"].asString();
}

// Pads the label to 16 columns after two spaces so the values line up; the 24-byte buffer fits
// that 18-character head.
void Line(std::ostream& out, const char* label, const std::string& text) {
    char head[24];
    std::snprintf(head, sizeof head, "  %-16s", label);
    out << head << text << "\n";
}

}  // namespace

// Gathers everything into one JSON object first and renders the text output from that same object,
// so both forms agree; extra arguments, a missing device or an unlinked one end the command before
// anything is read.
int RunInfo(Context& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.Fail(kExitUsage, "info takes no arguments");
    Session session(context);
    int code = kExitOk;
    DeviceModel* device = session.Device(code);
    if (!device) return code;
    if ((code = session.RequireLinked(*device))) return code;
    const auto* keyboard = FindCapability<SystemSettingsCapability>(*device);
    const auto* mouse = FindCapability<DpiCapability>(*device);
    const auto* keyTable = FindCapability<KeyTableCapability>(*device);
    auto* macros = FindCapability<MacroCapability>(*device);
    // A device with an active profile index of 0 or more is read in full; any other device only
    // loads its selected profile, and that profile's light is shown only if loading it returned 1.
    const bool reads = device->ActiveProfile() >= 0;  // keyboard, mouse, pad
    bool profileLoaded = true;
    if (reads) {
        if ((code = session.ReadDevice(*device))) return code;
    } else {
        profileLoaded = device->UseSelectedProfile() == 1;
        device->LoadNameLists();
    }
    // PollStatus is called before LastStatus is read; with no status, battery and charge become
    // JSON null.
    device->PollStatus();

    Json::Value info(Json::objectValue);
    info["kind"] = KindWord(device->GetDeviceKind());
    info["route"] = RouteWord(*device);
    info["linked"] = true;
    const std::optional<DeviceStatus> status = device->LastStatus();
    info["battery"] = status ? Json::Value(status->Battery()) : Json::Value();
    info["charge"] = status ? Json::Value(ChargeStateName(status->ChargeState())) : Json::Value();
    ProfileList& profiles = device->Profiles();
    const int selected = profiles.GetSelectedIndex();
    // The profile name is empty when the selected index is -1 or past the name list, while
    // profileIndex keeps the raw index either way.
    info["profile"] = selected >= 0 && size_t(selected) < profiles.GetNames().size()
                          ? profiles.GetNames()[size_t(selected)]
                          : std::string();
    info["profileIndex"] = selected;
    info["profileCount"] = Json::UInt(profiles.GetNames().size());
    if (profileLoaded)
        info["profileLight"] = LightJson(*device, device->ProfileDocument().GetLightInfo());

    // The raw device info, the device's active profile and the light it runs are reported only
    // after a full read.
    if (reads) {
        const auto deviceInfo = device->DeviceInfo();
        std::string hex;
        // Each byte adds two characters from Hex2, so the string is twice the length of the info
        // block.
        for (uint8_t b : deviceInfo)
            hex += Hex2(b);
        info["deviceInfo"] = hex;
        info["activeProfile"] = device->ActiveProfile();
        info["deviceLight"] = LightJson(*device, device->DeviceLight());
    }
    // Macro memory is the unit count stored in the device info block times the bytes per unit.
    if (keyTable && macros) {
        info["macroMemory"] =
            Json::UInt(device->DeviceInfo()[info_block::kMacroUnits] * info_block::kMacroUnitBytes);
        Json::Value changed(Json::arrayValue);
        for (const KeyListEntry& e : keyTable->GetKeyListCopy()) {
            // Only keys moved off their default are listed, each by its default position; macro
            // assignments also carry e.High under "macro".
            if (e.IsDefault()) continue;
            Json::Value key(Json::objectValue);
            key["position"] = e.DefaultPosition;
            key["code"] = CodeWord(e.Code());
            if (IsMacroCode(e.Type)) key["macro"] = e.High;
            changed.append(key);
        }
        info["changedKeys"] = changed;
        Json::Value used(Json::arrayValue);
        for (int m : macros->GetUsedMacros())
            used.append(m);
        info["usedMacros"] = used;
    }
    if (keyboard) {
        info["settings"] = KeyboardSettingsJson(keyboard->GetSystemSettings());
    }
    if (mouse) {
        info["dpi"] = DpiJson(*mouse, true);
        info["pollingRate"] = mouse->PollingRate();
    }

    if (context.json) {
        context.PrintJson(info);
        return kExitOk;
    }
    std::ostream& out = context.out;
    out << info["kind"].asString() << " (" << info["route"].asString() << ", linked)\n";
    if (status)
        Line(out, "battery",
             std::to_string(status->Battery()) + "% (" + ChargeStateName(status->ChargeState()) +
                 ")");
    Line(out, "profile",
         info["profile"].asString() + " (index " + std::to_string(selected) + " of " +
             std::to_string(profiles.GetNames().size()) + " profiles)");
    if (profileLoaded) Line(out, "profile light", LightText(info["profileLight"]));
    if (reads) {
        Line(out, "device profile", std::to_string(info["activeProfile"].asInt()));
        Line(out, "device light", LightText(info["deviceLight"]));
    }
    if (keyTable && macros)
        Line(out, "macro memory", std::to_string(info["macroMemory"].asInt()) + " bytes");
    if (keyboard) {
        const Json::Value& s = info["settings"];
        // The code treats a sleep time of 0xFFFF as "never" and prints any other value in minutes.
        Line(out, "settings",
             "polling rate option " + std::to_string(s["pollingRate"].asInt()) + ", sleep option " +
                 std::to_string(s["sleep"].asInt()) + " (" +
                 (s["sleepMinutes"].asInt() == 0xFFFF
                      ? std::string("never")
                      : std::to_string(s["sleepMinutes"].asInt()) + " min") +
                 "), repeat rate " + std::to_string(s["repeatRate"].asInt()) + ", repeat delay " +
                 std::to_string(s["repeatDelayMs"].asInt()) + " ms, Win lock " +
                 (s["winLock"].asBool() ? "on" : "off"));
    }
    if (mouse) {
        Line(out, "polling rate", "option " + std::to_string(info["pollingRate"].asInt()));
        Line(out, "dpi stages", DpiText(info["dpi"]));
    }
    if (keyTable && macros) {
        std::string keys;
        // Joins the changed keys as "position: code" pairs separated by commas; an empty list
        // prints "none".
        for (const Json::Value& k : info["changedKeys"])
            keys += (keys.empty() ? "" : ", ") + std::to_string(k["position"].asInt()) + ": " +
                    k["code"].asString();
        Line(out, "changed keys", keys.empty() ? "none" : keys);
        std::string used;
        for (const Json::Value& m : info["usedMacros"])
            used += (used.empty() ? "" : ", ") + std::to_string(m.asInt());
        Line(out, "used macros", used.empty() ? "none" : used);
    }
    return kExitOk;
}

}  // namespace tavro::commands
