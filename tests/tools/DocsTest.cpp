// SPDX-License-Identifier: GPL-2.0-or-later
// What the help, the manual page and the completions read from a command's arguments text.

#include <gtest/gtest.h>

#include "tools/tavroctl/Docs.h"

using namespace tavro::tools;

TEST(Docs, SubcommandsAndOptionsAreReadFromTheArgumentsText) {
    using Words = std::vector<std::string>;
    const struct {
        const char* arguments;
        Words subcommands;
        Words options;
    } cases[] = {
        {"list|select P|add|copy|rename NAME|delete [P]|import FILE|export FILE|reset",
         {"list", "select", "add", "copy", "rename", "delete", "import", "export", "reset"},
         {}},
        // "on|off" are the values of "enable", not commands of their own.
        {"list|set STAGE DPI [--position]|enable STAGE on|off|select STAGE",
         {"list", "set", "enable", "select"},
         {"--position"}},
        // A bar inside brackets separates options.
        {"list|import FILE|assign POSITION MACRO [--repeat 0-3|--count N]",
         {"list", "import", "assign"},
         {"--repeat", "--count"}},
        {"set [--mode M] [--direction 0|1] [--multicolor on|off]",
         {"set"},
         {"--mode", "--direction", "--multicolor"}},
        {"NAME WPARAM LPARAM [--data FILE --dwdata N]", {}, {"--data", "--dwdata"}},
        // Options bars apart, and an option two subcommands share, offered once.
        {"set [--color RRGGBB]|keys KEY... --color RRGGBB|--off|sync",
         {"set", "keys", "sync"},
         {"--color", "--off"}},
        {"[OPTION]", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(SubcommandWords(c.arguments), c.subcommands);
        EXPECT_EQ(CommandOptionWords(c.arguments), c.options);
    }
}
