// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>
#include <signal.h>

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// The command table of tavroctl. The same commands run in two hosts: tavroctl on its own,
// against the devices one pass of its own scan opens, and the running desktop program, against
// the devices it owns, when tavroctl hands it the command over the message port.

namespace tavro {

class DeviceHub;
class Event;

namespace commands {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // the command could not do what was asked
inline constexpr int kExitUsage = 2;     // bad command line
inline constexpr int kExitNoDevice = 3;  // the device is not connected, or not linked

// Where the devices of a command come from when it does not scan for its own: the running
// program's hub, whose devices it hands over parked (their workers wait while the command runs,
// so the command's commands come in their order), and a stop event that ends a command that
// waits (watch) when its client goes away.
class RunningProgram {
  public:
    virtual DeviceHub& Hub() = 0;
    virtual Event& Cancel() = 0;

  protected:
    ~RunningProgram() = default;
};

// What every command gets: the global options and the streams to write to.
struct Context {
    Context(std::ostream& output, std::ostream& errors) : out(output), err(errors) {}

    std::ostream& out;
    std::ostream& err;
    bool json = false;
    int kind = 1;  // --device: the kind code commands work on
    bool kindGiven = false;
    // The running program's devices; null when the command scans for its own.
    RunningProgram* program = nullptr;
    // Whether a HID path is one of the virtual devices' (tavroctl --simulate).
    std::function<bool(const std::string& path)> isVirtual;
    // Writes the usage text (the help command).
    std::function<void(std::ostream& out)> usage;

    // "tavroctl: <message>" on the error stream; returns `code`.
    int Fail(int code, const std::string& message) const;
    // The value as indented JSON and a line end on the output stream.
    void PrintJson(const Json::Value& value) const;
};

// Where a command runs when the desktop program is running.
enum class Where {
    kProgram,  // in the program, against its devices
    kHere,     // in tavroctl itself: it drives no device (help, messages, the udev rule)
};

// One command. `run` gets the arguments after the command name and returns an exit code.
struct Command {
    const char* name;
    const char* arguments;  // for the usage text, e.g. "[NAME]"
    const char* summary;
    int (*run)(Context& context, const std::vector<std::string>& args);
    Where where;
};

// The commands, in the order the help lists them. Add new commands here.
const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

int RunHelp(Context& context, const std::vector<std::string>& args);
int RunInterfaces(Context& context, const std::vector<std::string>& args);
int RunDevices(Context& context, const std::vector<std::string>& args);
int RunInfo(Context& context, const std::vector<std::string>& args);
int RunProfile(Context& context, const std::vector<std::string>& args);
int RunDownload(Context& context, const std::vector<std::string>& args);
int RunKey(Context& context, const std::vector<std::string>& args);
int RunMacro(Context& context, const std::vector<std::string>& args);
int RunLight(Context& context, const std::vector<std::string>& args);
int RunWatch(Context& context, const std::vector<std::string>& args);
int RunDpi(Context& context, const std::vector<std::string>& args);
int RunPointer(Context& context, const std::vector<std::string>& args);
int RunPollingRate(Context& context, const std::vector<std::string>& args);
int RunSettings(Context& context, const std::vector<std::string>& args);
int RunFireKeys(Context& context, const std::vector<std::string>& args);
int RunSend(Context& context, const std::vector<std::string>& args);
int RunListen(Context& context, const std::vector<std::string>& args);
int RunUdevRules(Context& context, const std::vector<std::string>& args);
int RunUi(Context& context, const std::vector<std::string>& args);

// Blocks SIGINT and SIGTERM in the calling thread and in the threads started while it lives,
// so that watch takes them with sigwait instead of dying in whichever thread gets them.
class BlockedStopSignals {
  public:
    BlockedStopSignals();
    ~BlockedStopSignals();
    BlockedStopSignals(const BlockedStopSignals&) = delete;
    BlockedStopSignals& operator=(const BlockedStopSignals&) = delete;
    static sigset_t Set();  // SIGINT, SIGTERM and SIGUSR1 (which ends the waiting thread)

  private:
    sigset_t previous_;
};

// A command line handed to the running program: the global options that matter there and
// the command with its arguments, as the body of a port request of kind kCommandRequest. The
// program answers with kCommandOutput messages as the command writes (wParam the request id,
// lParam 1 output, 2 errors) and a reply whose body is {"exit": code}.
inline constexpr const char* kCommandRequest = "tavroctl.run";
inline constexpr const char* kCommandOutput = "tavro:output";
struct CommandLine {
    bool json = false;
    int kind = 1;
    bool kindGiven = false;
    std::string command;
    std::vector<std::string> args;
};
std::string EncodeCommandLine(const CommandLine& line);
// False when the text is not a command line.
bool DecodeCommandLine(const std::string& text, CommandLine* line);

}  // namespace commands
}  // namespace tavro
