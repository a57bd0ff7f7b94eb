// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What the device commands share: the devices as one pass of the device scan finds them, the
// choice of the device a command works on, the refusals, and argument parsing.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/commands/Commands.h"
#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "core/hub/DeviceHub.h"

namespace tavro {
class MacroStore;
}

namespace tavro::commands {

// The kind code of a KindWord (Catalogue.h).
bool ParseKindWord(const std::string& word, int& kind);
const char* RouteWord(const DeviceModel& device);  // "cable" or "receiver"

// What a command needs of its device.
enum class Needs {
    Keys,      // a key list and macros: keyboard, mouse
    Settings,  // a settings record: keyboard, mouse, pad
    Mouse,     // the mouse's own settings; the mouse unless --device names another kind
    Keyboard,  // the keyboard's own settings
};

// The devices of a command: the running program's (when it runs the command), or else the
// program's devices created as the desktop program creates them at its start and opened by one
// pass of the device scan.
class Session {
  public:
    explicit Session(Context& context);

    DeviceHub& Hub() { return *hub_; }
    // The device of the --device kind (the keyboard unless another was named), or null with
    // the refusal written. A device that is not connected is still returned.
    DeviceModel* Device(int& exitCode);
    // The device for a command with these needs; refuses (kExitUsage) a --device kind without
    // them, and (kExitNoDevice) a kind the program has no device of.
    DeviceModel* DeviceFor(const char* command, Needs needs, int& exitCode);
    // DeviceFor(command, Needs::Keys) with its selected profile in use and `store` holding its
    // macro list.
    DeviceModel* MacroDevice(const char* command, MacroStore& store, int& exitCode);
    // Refuses (kExitNoDevice) a device that is not connected, or whose receiver cannot reach it.
    int RequireLinked(DeviceModel& device);
    // Says, for every interface of that kind (0: any) found but not opened for want of
    // permission, what to do; kExitNoDevice when there was one.
    int ReportDenied(int kindCode);
    // RequireLinked, then the device's tables and record; refuses a device that does not
    // answer. A mouse keeps the screen size its record holds (a tool has no desktop to measure).
    int ReadDevice(DeviceModel& device);

  private:
    Context& context_;
    std::unique_ptr<DeviceHub> own_;  // when the command scans for itself
    DeviceHub* hub_;
};

bool Linked(DeviceModel& device);

// Downloads the device's current profile in the desktop program's order and reports the
// outcome: a macro block too large for the device is refused before the key table.
int DownloadAndReport(Context& context, DeviceModel& device);
// Reports a change stored in the profile and, when `connected`, sent with `sent` as the
// device's answer.
int ReportSent(Context& context, DeviceModel& device, bool connected, int sent,
               const std::string& what);

// The keyboard's settings as `info` and `settings show` print them.
Json::Value KeyboardSettingsJson(const KeyboardSettings& settings);

// The mouse's DPI stages (with their DPI when the scale is known: the mouse was read) and a
// line of text for them.
Json::Value DpiJson(const DpiCapability& mouse, bool scaleKnown);
std::string DpiText(const Json::Value& dpi);

// Command arguments: positional words and "--name value" / "--name=value" options. Options
// not in `withValue` or `flags` are refused.
struct Arguments {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
    bool Has(const std::string& name) const { return options.count(name) != 0; }
};
bool ParseArguments(const std::vector<std::string>& args, const std::set<std::string>& withValue,
                    const std::set<std::string>& flags, Arguments& out, std::string& error);
// A decimal number within [min, max].
bool ParseNumber(const std::string& text, long min, long max, long& value);

// What to do about a device found but not opened for want of permission.
std::string DeniedText(int kindCode, const std::string& path);

std::string Hex2(unsigned value);
// "20 00 04"
std::string CodeText(uint32_t code);
// "200004": a code as the command line takes it (and JSON gives it).
std::string CodeWord(uint32_t code);
// "wave" for the mode text id "light_mode_wave": the name the command line takes.
std::string StableModeName(const std::string& textId);

// A macro of the list by its name or its index; -1 when there is none.
int FindMacro(const MacroStore& store, const std::string& word);
// "macro show|add|rename|delete|export|record" (Macros.cpp).
bool IsMacroEditAction(const std::string& action);
int RunMacroEdit(Context& context, const std::vector<std::string>& args);

// The lists behind "light modes" and "key names".
int RunLightModes(Context& context, const std::vector<std::string>& args);
int RunKeyNames(Context& context, const std::vector<std::string>& args);

}  // namespace tavro::commands
