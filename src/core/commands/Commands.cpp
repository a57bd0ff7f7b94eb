// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/commands/Commands.h"

#include <ostream>

#include "core/profiles/JsonFile.h"

namespace tavro::commands {

// Returns `code` so callers can write `return context.Fail(...)` in one line.
int Context::Fail(int code, const std::string& message) const {
    err << "tavroctl: " << message << "\n";
    return code;
}

// Two-space indentation for people to read, unlike EncodeCommandLine, which writes one compact
// line.
void Context::PrintJson(const Json::Value& value) const {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    out << Json::writeString(writer, value) << "\n";
}

const std::vector<Command>& Commands() {
    // A function-local static, built on the first call (C++ makes that initialization thread-safe)
    // and kept until exit, so the returned reference and the pointers FindCommand hands out stay
    // valid.
    static const std::vector<Command> commands = {
        {"devices", "", "list the connected devices: kind, route, link, battery", RunDevices,
         Where::kProgram},
        {"interfaces", "", "list the supported HID interfaces found (real and virtual)",
         RunInterfaces, Where::kHere},
        {"info", "", "the device's tables, its state and its current profile", RunInfo,
         Where::kProgram},
        {"profile", "list|select P|add|copy|rename NAME|delete [P]|import FILE|export FILE|reset",
         "manage the device's profiles (selecting or resetting downloads the profile)", RunProfile,
         Where::kProgram},
        {"download", "", "send the current profile: settings, used macros, macro block, key table",
         RunDownload, Where::kProgram},
        {"key", "set POSITION CODE|reset POSITION [--force]|names",
         "assign a key position (CODE: hex bytes like 200004, or a key name like A; \"key "
         "names\" lists the names); the mouse keeps its last left button unless --force is given",
         RunKey, Where::kProgram},
        {"macro",
         "list|show MACRO|add NAME|rename MACRO NAME|delete MACRO|import FILE|export MACRO "
         "FILE|assign POSITION MACRO [--repeat 0-3|--count N] [--force]|record MACRO [--seconds "
         "N|--until "
         "KEY] [--delays measured|fixed|none] [--fixed MS]",
         "list, show, add, rename, delete (the keys on it take their defaults in every "
         "profile), import, export and assign macros; record one from the keyboard and mouse "
         "(MACRO: a name or its number in \"macro list\")",
         RunMacro, Where::kProgram},
        {"light",
         "modes|set [--mode M] [--brightness 0-4] [--speed 0-4] [--direction 0|1] "
         "[--color RRGGBB] [--multicolor on|off] [--submode N]|"
         "keys [--group G] KEY... --color RRGGBB|--off|"
         "music [--style 0-6] [--background RRGGBB] [--foreground RRGGBB] [--multicolor on|off]|"
         "sync",
         "change the lighting and send it (M: a mode's number or name; \"light modes\" lists "
         "them); colour single keys (keyboard); the music colours; light every connected device "
         "as this one (sync)",
         RunLight, Where::kProgram},
        {"dpi",
         "list|set STAGE DPI [--position]|enable STAGE on|off|select STAGE|color STAGE RRGGBB",
         "the mouse's DPI stages (0-4): list, set, switch on or off, select, colour; changes are "
         "sent",
         RunDpi, Where::kProgram},
        {"pointer", "[show|set speed|precision|scroll-page|wheel-lines|double-click VALUE]",
         "show or set the pointer settings of the mouse's profile (speed 1-20, precision and "
         "scroll-page 0|1, wheel-lines 1-100, double-click 200-900 ms)",
         RunPointer, Where::kProgram},
        {"polling-rate", "[OPTION]", "show or set the mouse's polling rate option (0-4)",
         RunPollingRate, Where::kProgram},
        {"settings", "[show]|set KEY VALUE...",
         "show or change the keyboard's settings: polling 0-3, sleep 0-4, win-lock, w-flag, "
         "six-key 0|1, repeat-rate 0-31, repeat-delay 0-3; changes are sent",
         RunSettings, Where::kProgram},
        {"fire-keys",
         "show [GUN]|set GUN BULLET X Y DELAY|reset GUN|import GUN FILE|export GUN FILE|download",
         "the mouse's four fire-key guns of 30 bullets (X, Y: negative moves left, up)",
         RunFireKeys, Where::kProgram},
        {"watch", "[--for SECONDS] [--count N]",
         "print events, status and hot-plug as they arrive (with --json: one JSON object per "
         "line, JSON Lines)",
         RunWatch, Where::kProgram},
        {"send", "NAME WPARAM LPARAM [--data FILE --dwdata N]",
         "send a message to the running program (e.g. Game_Start 0 0)", RunSend, Where::kHere},
        {"listen", "[--as TITLE] [--for SECONDS] [--count N]",
         "print what the running program sends to its clients", RunListen, Where::kHere},
        {"udev-rules", "",
         "print the udev rule file that lets the logged-in user open the supported devices",
         RunUdevRules, Where::kHere},
        {"ui", "tree [--window NAME]",
         "describe the running program's windows and controls as JSON (README)", RunUi,
         Where::kHere},
        {"help", "", "show this help", RunHelp, Where::kHere},
    };
    return commands;
}

// Linear, case-sensitive search by exact name. With duplicate names the first entry wins, and an
// unknown name gives null.
const Command* FindCommand(const std::string& name) {
    for (const Command& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

// With no argument it writes the usage text, or nothing if no `usage` callback is set, and still
// succeeds. With one argument it prints that command's usage line and summary; with more it is a
// usage error.
int RunHelp(Context& context, const std::vector<std::string>& args) {
    if (args.size() > 1) return context.Fail(kExitUsage, "help takes at most a command's name");
    if (args.empty()) {
        if (context.usage) context.usage(context.out);
        return kExitOk;
    }
    const Command* command = FindCommand(args[0]);
    if (!command)
        return context.Fail(kExitUsage, "unknown command \"" + args[0] + "\" (try --help)");
    // The space is written only when the arguments text is non-empty. "help dpi" prints "Usage:
    // tavroctl [OPTIONS] dpi list|set ...", a blank line, and the summary ending with a period.
    context.out << "Usage: tavroctl [OPTIONS] " << command->name << (*command->arguments ? " " : "")
                << command->arguments << "\n\n"
                << command->summary << ".\n";
    return kExitOk;
}

// Writes the five fields that DecodeCommandLine checks, under the same keys, as one unindented
// line, so the text fits in a single port request body.
std::string EncodeCommandLine(const CommandLine& line) {
    Json::Value v(Json::objectValue);
    v["json"] = line.json;
    v["kind"] = line.kind;
    v["kindGiven"] = line.kindGiven;
    v["command"] = line.command;
    Json::Value args(Json::arrayValue);
    for (const std::string& a : line.args)
        args.append(a);
    v["args"] = args;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, v);
}

// Rejects text that is not a JSON object, any field of the wrong type or missing (operator[] then
// yields null), and any argument that is not a string; "args":[1], for example, fails. The result
// is built in a local copy and moved into *line only on success, so a failed decode leaves *line
// unchanged.
bool DecodeCommandLine(const std::string& text, CommandLine* line) {
    Json::Value v;
    if (!JsonFile::Parse(text, v) || !v.isObject()) return false;
    const Json::Value& args = v["args"];
    if (!v["json"].isBool() || !v["kind"].isInt() || !v["kindGiven"].isBool() ||
        !v["command"].isString() || !args.isArray())
        return false;
    CommandLine out;
    out.json = v["json"].asBool();
    out.kind = v["kind"].asInt();
    out.kindGiven = v["kindGiven"].asBool();
    out.command = v["command"].asString();
    for (const Json::Value& a : args) {
        if (!a.isString()) return false;
        out.args.push_back(a.asString());
    }
    *line = std::move(out);
    return true;
}

}  // namespace tavro::commands
