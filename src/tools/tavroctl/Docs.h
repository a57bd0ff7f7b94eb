// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What tavroctl tells about itself: the help text, the manual page and the shell completions.
// All of them are written from the same rows, so that they cannot say different things.

#include <string>
#include <vector>

namespace tavro::tools {

// A command as the documents show it: a row of the command table without its code.
struct CommandDoc {
    std::string name;
    std::string arguments;  // e.g. "list|select P|import FILE"
    std::string summary;
};
// The rows of the command table, in its order. The documents read the table only here.
std::vector<CommandDoc> CommandDocs();

// A global option.
struct OptionDoc {
    const char* shortName;  // "-h", or ""
    const char* name;       // "--help"
    const char* value;      // "DIR", or "" for a switch
    bool valueOptional;     // given as --name=VALUE or not at all
    const char* summary;
    const char* choices;  // the words the value may be, separated by spaces, or ""
};
const std::vector<OptionDoc>& GlobalOptions();

struct ExitCodeDoc {
    int code;
    const char* meaning;
};
const std::vector<ExitCodeDoc>& ExitCodeDocs();

// The words that may follow a command: "list", "select", ... of "list|select P|add", read from
// its arguments text. A bar binds the words next to it, so that "enable STAGE on|off" offers
// "enable" and not "off".
std::vector<std::string> SubcommandWords(const std::string& arguments);
// The options a command takes ("--mode", "--count", ...), read from its arguments text.
std::vector<std::string> CommandOptionWords(const std::string& arguments);

std::string UsageText();
// The manual page (roff), dated `date` (YYYY-MM-DD).
std::string ManPage(const std::string& date);
std::string BashCompletion();
std::string ZshCompletion();

}  // namespace tavro::tools
