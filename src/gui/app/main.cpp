// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/Program.h"

// The process exit status is whatever RunProgram returns.
int main(int argc, char** argv) {
    return tavro::RunProgram(argc, argv);
}
