// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/tavroctl/Tavroctl.h"

#include <cstdlib>
#include <optional>
#include <ostream>

#include <pthread.h>

#include <thread>

#include "core/commands/Session.h"
#include "core/ipc/PortClient.h"
#include "core/platform/Diagnostics.h"
#include "core/profiles/JsonFile.h"
#include "sim/Simulation.h"
#include "tools/tavroctl/Docs.h"

namespace tavro::tools {

namespace {

void PrintUsage(std::ostream& out) {
    out << UsageText();
}

// The value of "--name=value" or of the next argument for "--name value".
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::string& value) {
    // "--device=mouse" gives "mouse" and leaves i alone. "--device mouse" takes the next argument
    // and advances i past it. A trailing "--device", or a word such as "--devicex", gives false.
    const std::string& arg = args[i];
    if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    // A plain match with no argument after it fails, so the caller reports a missing value.
    if (arg != name || i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
}

// Hands the command to the running program and writes what it writes. False, with nothing
// written, when no program listens on the message port.
bool RunInProgram(const CommandLine& line, std::ostream& out, std::ostream& err, int& exitCode) {
    MessagePortClient client;
    // No listener on the port: the caller goes on and runs the command itself.
    if (!client.Connect()) return false;
    // Ctrl-C ends the wait; the program then stops the command that was its client's.
    BlockedStopSignals blocked;
    // The thread waits on the blocked stop signals. A real stop aborts the request; the SIGUSR1
    // sent after the request only wakes it so it can end.
    std::thread signals([&client] {
        const sigset_t set = BlockedStopSignals::Set();
        int signal = 0;
        if (sigwait(&set, &signal) == 0 && signal != SIGUSR1) client.Abort();
    });
    PortReply reply;
    // Waits with no time limit. Output messages are forwarded as they come: lParam 2 goes to the
    // error stream, anything else to the output stream.
    const int r = client.Request(kCommandRequest, EncodeCommandLine(line), &reply, -1,
                                 [&](const PortMessage& m) {
                                     if (m.name != kCommandOutput || !m.hasData) return;
                                     (m.lParam == 2 ? err : out) << m.data << std::flush;
                                 });
    pthread_kill(signals.native_handle(), SIGUSR1);
    signals.join();
    Json::Value body;
    // The exit code counts only when the request completed, the status is kPortOk, and the body is
    // a JSON object with an integer "exit".
    if (r == 1 && reply.status == kPortOk && JsonFile::Parse(reply.body, body) && body.isObject() &&
        body["exit"].isInt()) {
        exitCode = body["exit"].asInt();
    } else if (r == 0) {
        // Interrupted: a watch ends so, as it does on its own; anything else did not finish.
        exitCode = line.command == "watch" ? kExitOk : kExitFailed;
    } else {
        err << "tavroctl: the running program did not carry out the command"
            << (client.Error().empty() ? std::string() : ": " + client.Error()) << "\n";
        exitCode = kExitFailed;
    }
    return true;
}

}  // namespace

// Reads the global options and the command, settles simulation from the option or TAVRO_SIMULATE,
// and sends program-side commands to a running program when there is one. Otherwise it starts the
// virtual devices if asked and runs the command here, then saves their state.
int RunTavroctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Context context{out, err};
    context.usage = PrintUsage;
    std::unique_ptr<Simulation> simulation;
    bool simulate = false;
    std::string simulateList, stateDir;
    bool stateGiven = false;
    std::string commandName;
    std::vector<std::string> commandArgs;

    // Global options may stand anywhere before "--"; the first other word is the command.
    bool optionsDone = false;
    // Once the command is known, unknown dashed words are passed on as its arguments ("profile
    // --mode x" gives "--mode" to the command). Known global options are still taken anywhere
    // before "--".
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && (arg == "-h" || arg == "--help")) {
            // After a command: that command's help.
            if (!commandName.empty()) return RunHelp(context, {commandName});
            PrintUsage(out);
            return kExitOk;
        } else if (!optionsDone && (arg == "-V" || arg == "--version")) {
            out << "tavroctl " << TAVRO_VERSION << "\n";
            return kExitOk;
        } else if (!optionsDone && (arg == "-v" || arg == "--verbose")) {
            EnableDebugOutput();
        } else if (!optionsDone && arg == "--json") {
            context.json = true;
        } else if (!optionsDone && arg == "--simulate") {
            simulate = true;
        } else if (!optionsDone && arg.rfind("--simulate=", 0) == 0) {
            simulate = true;
            // 11 is the length of "--simulate=".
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
        // An unset variable, "" and "0" leave simulation off. "1" keeps the default list (empty
        // simulateList), and any other value is the list itself.
        if (env && *env && std::string(env) != "0") {
            simulate = true;
            const std::string value = env;
            if (value != "1") simulateList = value;
        }
    }
    // Checked after the environment, so TAVRO_SIMULATE=1 with --sim-state is accepted.
    if (stateGiven && !simulate)
        return context.Fail(kExitUsage, "--sim-state needs --simulate (or TAVRO_SIMULATE)");

    if (commandName.empty()) {
        PrintUsage(err);
        return kExitUsage;
    }
    // An unknown name fails with kExitUsage before any device or program is touched.
    const Command* command = FindCommand(commandName);
    if (!command)
        return context.Fail(kExitUsage, "unknown command \"" + commandName + "\" (try --help)");

    // The program owns the devices while it runs: it carries out what drives them. With
    // virtual devices of its own tavroctl works alone.
    if (command->where == Where::kProgram && !simulate) {
        const CommandLine line{context.json, context.kind, context.kindGiven, commandName,
                               commandArgs};
        int exitCode = kExitOk;
        // When false, nothing was written and the command falls through to run locally on the
        // devices found here.
        if (RunInProgram(line, out, err, exitCode)) return exitCode;
    }

    // Before any thread starts, so that every thread inherits the mask.
    std::optional<BlockedStopSignals> signals;
    // Only a watch blocks the stop signals, so that it can end in an orderly way.
    if (command->run == RunWatch) signals.emplace();

    if (simulate) {
        std::vector<SimDeviceSpec> specs;
        std::string error;
        if (!ParseSimulationList(simulateList, specs, error))
            return context.Fail(kExitUsage, "--simulate: " + error);
        simulation = std::make_unique<Simulation>();
        if (!simulation->Start(specs, stateDir, error)) {
            simulation.reset();
            return context.Fail(kExitFailed, "virtual devices: " + error);
        }
        // isVirtual is set only after Install, and it asks the same backend that owns the virtual
        // paths.
        simulation->Install();
        context.isVirtual = [sim = simulation.get()](const std::string& path) {
            return sim->Backend()->Owns(path);
        };
    }

    // A damaged document a command keeps aside is told as it happens, once.
    JsonFile::SetKeptAsideHandler([&err](const std::string& path, const std::string& aside) {
        err << "tavroctl: " << path << " is damaged; it is kept as " << aside << "\n";
    });
    // The handler reports each kept-aside file while the command runs. It is cleared afterwards,
    // so it never outlives `err`.
    int result = command->run(context, commandArgs);
    JsonFile::SetKeptAsideHandler({});
    if (simulation) {
        std::string error;
        // A failed save turns success into kExitFailed but keeps any failure code the command
        // returned.
        if (!simulation->Save(error)) {
            context.Fail(kExitFailed, "virtual devices: " + error);
            if (result == kExitOk) result = kExitFailed;
        }
    }
    return result;
}

}  // namespace tavro::tools
