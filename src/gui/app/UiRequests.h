// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace tavro {

class MessagePort;

// The request kind that describes the windows the program shows (UiTree.h): body
// {"window": NAME} or empty for every window; reply {"windows": [...]}.
inline constexpr const char* kUiTreeRequest = "ui.tree";

// Lets the port answer the read-only requests about the user interface.
void RegisterUiRequests(MessagePort& port);

}  // namespace tavro
