// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/discovery/UdevRules.h"
#include "core/commands/Commands.h"

namespace tavro::commands {

// Prints the text UdevRules returns, unchanged; any argument at all is a usage error.
int RunUdevRules(Context& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.Fail(kExitUsage, "udev-rules takes no arguments");
    context.out << UdevRules();
    return kExitOk;
}

}  // namespace tavro::commands
