// SPDX-License-Identifier: GPL-2.0-or-later
#include <iostream>
#include <string>
#include <vector>

#include "tools/audio-capture/CaptureHelper.h"

// Passes the arguments after the program name, with stdout and stderr, to RunAudioCapture and
// returns its result as the exit status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tavro::tools::RunAudioCapture(args, std::cout, std::cerr);
}
