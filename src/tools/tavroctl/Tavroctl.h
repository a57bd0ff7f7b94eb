// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/commands/Commands.h"

namespace tavro::tools {

using namespace tavro::commands;

// The whole program: global options, the simulation, dispatch. A command that drives devices
// goes to the running desktop program when there is one (and no virtual devices were asked
// for), so that one process owns each device; otherwise it runs here.
int RunTavroctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tavro::tools
