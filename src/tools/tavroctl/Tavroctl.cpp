#include "tools/tavroctl/Tavroctl.h"

#include <cstdlib>
#include <ostream>

namespace tavro::tools {

namespace {

int RunHelp(Context& context, const std::vector<std::string>& args);

void PrintUsage(std::ostream& out) {
    out << "Usage: tavroctl [OPTIONS] COMMAND [ARGUMENTS]\n"
           "\n"
           "Options:\n"
           "  --simulate[=LIST]  add virtual devices to the HID devices found; LIST is\n"
           "                     keyboard,mouse,pad,headset, each optionally followed by\n"
           "                     :cable, :receiver or :both (default keyboard,mouse,pad);\n"
           "                     TAVRO_SIMULATE=LIST does the same\n"
           "  --sim-state DIR    keep the virtual devices' memory in DIR between runs\n"
           "  --json             print results as JSON\n"
           "  -h, --help         show this help\n"
           "  --version          show the version\n"
           "\n"
           "Commands:\n";
    for (const Command& c : Commands()) {
        std::string head = std::string(c.name) + (*c.arguments ? " " : "") + c.arguments;
        if (head.size() < 18) head.resize(18, ' ');
        out << "  " << head << " " << c.summary << "\n";
    }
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

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"devices", "", "list the supported HID interfaces found (real and virtual)", RunDevices},
        {"help", "", "show this help", RunHelp},
    };
    return commands;
}

int RunTavroctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Context context{out, err, false, nullptr};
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
