// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>
#include <signal.h>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "sim/Simulation.h"

namespace tavro::tools {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // the command could not do what was asked
inline constexpr int kExitUsage = 2;     // bad command line
inline constexpr int kExitNoDevice = 3;  // the device is not connected, or not linked

// What every command gets: the global options and the streams to write to.
struct Context {
    std::ostream& out;
    std::ostream& err;
    bool json = false;
    std::unique_ptr<Simulation> simulation;  // set with --simulate or TAVRO_SIMULATE
    int kind = 1;                            // --device: the kind code commands work on
    bool kindGiven = false;

    // "tavroctl: <message>" on the error stream; returns `code`.
    int Fail(int code, const std::string& message) const;
    // The value as indented JSON and a line end on the output stream.
    void PrintJson(const Json::Value& value) const;
};

// One command. `run` gets the arguments after the command name and returns an exit code.
struct Command {
    const char* name;
    const char* arguments;  // for the usage text, e.g. "[NAME]"
    const char* summary;
    int (*run)(Context& context, const std::vector<std::string>& args);
};

// The commands, in the order the help lists them. Add new commands here.
const std::vector<Command>& Commands();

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
int RunPollingRate(Context& context, const std::vector<std::string>& args);
int RunFireKeys(Context& context, const std::vector<std::string>& args);
int RunSend(Context& context, const std::vector<std::string>& args);
int RunListen(Context& context, const std::vector<std::string>& args);
int RunUdevRules(Context& context, const std::vector<std::string>& args);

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

// The whole program: global options, the simulation, dispatch.
int RunTavroctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tavro::tools
