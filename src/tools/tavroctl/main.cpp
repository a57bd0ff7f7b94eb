// SPDX-License-Identifier: GPL-2.0-or-later
#include <iostream>
#include <string>
#include <vector>

#include "tools/tavroctl/Tavroctl.h"

int main(int argc, char** argv) {
    // Drops argv[0], so RunTavroctl sees only the user's arguments; its result becomes the exit
    // status.
    std::vector<std::string> args(argv + 1, argv + argc);
    return tavro::tools::RunTavroctl(args, std::cout, std::cerr);
}
