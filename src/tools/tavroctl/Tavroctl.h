#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "sim/Simulation.h"

namespace tavro::tools {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the command could not do what was asked
inline constexpr int kExitUsage = 2;   // bad command line

// What every command gets: the global options and the streams to write to.
struct Context {
    std::ostream& out;
    std::ostream& err;
    bool json = false;
    std::unique_ptr<Simulation> simulation;  // set with --simulate or TAVRO_SIMULATE

    // "tavroctl: <message>" on the error stream; returns `code`.
    int Fail(int code, const std::string& message) const;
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

int RunDevices(Context& context, const std::vector<std::string>& args);

// The whole program: global options, the simulation, dispatch.
int RunTavroctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tavro::tools
