// SPDX-License-Identifier: GPL-2.0-or-later
// Writes tavroctl's manual page and shell completions into a folder; run by the build.
// Usage: tavroctl-docs FOLDER YYYY-MM-DD

#include <cstdio>
#include <string>

#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "tools/tavroctl/Docs.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavroctl-docs FOLDER YYYY-MM-DD\n");
        return 2;
    }
    using namespace tavro;
    const std::string folder = argv[1];
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"tavroctl.1", tools::ManPage(argv[2])},
        {"tavroctl.bash", tools::BashCompletion()},
        {"_tavroctl", tools::ZshCompletion()},
    };
    for (const auto& file : files) {
        if (!WriteFileAtomic(JoinPath(folder, file.name), file.text)) {
            std::fprintf(stderr, "tavroctl-docs: cannot write %s in %s\n", file.name,
                         folder.c_str());
            return 1;
        }
    }
    return 0;
}
