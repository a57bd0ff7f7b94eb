// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/tavroctl/Tavroctl.h"

#include <cstdlib>
#include <optional>
#include <ostream>

#include "tools/tavroctl/Docs.h"
#include "tools/tavroctl/Session.h"

namespace tavro::tools {

namespace {

int RunHelp(Context& context, const std::vector<std::string>& args);

void PrintUsage(std::ostream& out) {
    out << UsageText();
}

int RunHelp(Context& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.Fail(kExitUsage, "help takes no arguments");
    PrintUsage(context.out);
    return kExitOk;
}

// The value of "--name=value" or of the next argument for "--name value".
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::string& value) {
    const std::string& arg = args[i];
    if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (arg != name || i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
}

}  // namespace

int Context::Fail(int code, const std::string& message) const {
    err << "tavroctl: " << message << "\n";
    return code;
}

void Context::PrintJson(const Json::Value& value) const {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    out << Json::writeString(writer, value) << "\n";
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"devices", "", "list the connected devices: kind, route, link, battery", RunDevices},
        {"interfaces", "", "list the supported HID interfaces found (real and virtual)",
         RunInterfaces},
        {"info", "", "the device's tables, its state and its current profile", RunInfo},
        {"profile", "list|select P|add|copy|rename NAME|delete [P]|import FILE|export FILE|reset",
         "manage the device's profiles (selecting or resetting downloads the profile)", RunProfile},
        {"download", "", "send the current profile: settings, used macros, macro block, key table",
         RunDownload},
        {"key", "set POSITION CODE|reset POSITION",
         "assign a key position (CODE: hex bytes like 200004, or a key name like A)", RunKey},
        {"macro", "list|import FILE|assign POSITION MACRO [--repeat 0-3|--count N]",
         "list, import and assign macros", RunMacro},
        {"light",
         "set [--mode M] [--brightness 0-4] [--speed 0-4] [--direction 0|1] "
         "[--color RRGGBB] [--multicolor on|off]",
         "change the lighting and send it", RunLight},
        {"dpi", "list|set STAGE DPI [--position]|enable STAGE on|off|select STAGE",
         "the mouse's DPI stages (0-4): list, set, switch on or off, select; changes are sent",
         RunDpi},
        {"polling-rate", "[OPTION]", "show or set the mouse's polling rate option (0-4)",
         RunPollingRate},
        {"fire-keys",
         "show [GUN]|set GUN BULLET X Y DELAY|reset GUN|import GUN FILE|export GUN FILE|download",
         "the mouse's four fire-key guns of 30 bullets (X, Y: negative moves left, up)",
         RunFireKeys},
        {"watch", "[--for SECONDS] [--count N]", "print events, status and hot-plug as they arrive",
         RunWatch},
        {"send", "NAME WPARAM LPARAM [--data FILE --dwdata N]",
         "send a message to the running program (e.g. Game_Start 0 0)", RunSend},
        {"listen", "[--as TITLE] [--for SECONDS] [--count N]",
         "print what the running program sends to its clients", RunListen},
        {"udev-rules", "",
         "print the udev rule file that lets the logged-in user open the supported devices",
         RunUdevRules},
        {"help", "", "show this help", RunHelp},
    };
    return commands;
}

int RunTavroctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Context context{out, err, false, nullptr, 1, false};
    bool simulate = false;
    std::string simulateList, stateDir;
    bool stateGiven = false;
    std::string commandName;
    std::vector<std::string> commandArgs;

    // Global options may stand anywhere before "--"; the first other word is the command.
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && (arg == "-h" || arg == "--help")) {
            PrintUsage(out);
            return kExitOk;
        } else if (!optionsDone && arg == "--version") {
            out << "tavroctl " << TAVRO_VERSION << "\n";
            return kExitOk;
        } else if (!optionsDone && arg == "--json") {
            context.json = true;
        } else if (!optionsDone && arg == "--simulate") {
            simulate = true;
        } else if (!optionsDone && arg.rfind("--simulate=", 0) == 0) {
            simulate = true;
            simulateList = arg.substr(11);
            if (simulateList.empty()) return context.Fail(kExitUsage, "--simulate= needs a list");
        } else if (!optionsDone && (arg == "--device" || arg.rfind("--device=", 0) == 0)) {
            std::string word;
            if (!OptionValue(args, i, "--device", word) || !ParseKindWord(word, context.kind))
                return context.Fail(kExitUsage,
                                    "--device needs a kind: keyboard, mouse, pad or headset");
            context.kindGiven = true;
        } else if (!optionsDone && (arg == "--sim-state" || arg.rfind("--sim-state=", 0) == 0)) {
            if (!OptionValue(args, i, "--sim-state", stateDir) || stateDir.empty())
                return context.Fail(kExitUsage, "--sim-state needs a folder");
            stateGiven = true;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-' && commandName.empty()) {
            return context.Fail(kExitUsage, "unknown option \"" + arg + "\" (try --help)");
        } else if (commandName.empty()) {
            commandName = arg;
        } else {
            commandArgs.push_back(arg);
        }
    }

    if (!simulate) {
        const char* env = std::getenv("TAVRO_SIMULATE");
        if (env && *env && std::string(env) != "0") {
            simulate = true;
            const std::string value = env;
            if (value != "1") simulateList = value;
        }
    }
    if (stateGiven && !simulate)
        return context.Fail(kExitUsage, "--sim-state needs --simulate (or TAVRO_SIMULATE)");

    if (commandName.empty()) {
        PrintUsage(err);
        return kExitUsage;
    }
    const Command* command = nullptr;
    for (const Command& c : Commands())
        if (commandName == c.name) command = &c;
    if (!command)
        return context.Fail(kExitUsage, "unknown command \"" + commandName + "\" (try --help)");

    // Before any thread starts, so that every thread inherits the mask.
    std::optional<BlockedStopSignals> signals;
    if (command->run == RunWatch) signals.emplace();

    if (simulate) {
        std::vector<SimDeviceSpec> specs;
        std::string error;
        if (!ParseSimulationList(simulateList, specs, error))
            return context.Fail(kExitUsage, "--simulate: " + error);
        context.simulation = std::make_unique<Simulation>();
        if (!context.simulation->Start(specs, stateDir, error)) {
            context.simulation.reset();
            return context.Fail(kExitFailed, "virtual devices: " + error);
        }
        context.simulation->Install();
    }

    int result = command->run(context, commandArgs);
    if (context.simulation) {
        std::string error;
        if (!context.simulation->Save(error)) {
            context.Fail(kExitFailed, "virtual devices: " + error);
            if (result == kExitOk) result = kExitFailed;
        }
    }
    return result;
}

}  // namespace tavro::tools
