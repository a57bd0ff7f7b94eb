// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace tavro {

// The whole program, from its start to its end: a second start hands over to the running
// one and returns 0 at once; the first start runs the main window until it is told to exit.
// Options: --simulate (or TAVRO_SIMULATE) adds virtual devices, whose memory --sim-state DIR
// keeps between runs.
int RunProgram(int argc, char** argv);

}  // namespace tavro
