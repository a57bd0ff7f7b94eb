// SPDX-License-Identifier: GPL-2.0-or-later
// The core's modules depend on each other in one direction only. This reads the include lines
// of every source of src/core and checks them against the table below; the table itself must
// stay free of cycles, so that a new arrow cannot quietly close a loop.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Module -> the modules its files may include (besides its own).
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"platform", {}},
    {"hid", {"platform"}},
    {"protocol", {"hid", "platform"}},
    {"discovery", {"hid", "platform"}},
    {"lighting", {"platform"}},
    {"profiles", {"lighting", "platform"}},
    {"keys", {"profiles", "lighting", "platform"}},
    {"macros", {"keys", "profiles", "lighting", "platform"}},
    {"devices",
     {"discovery", "hid", "keys", "lighting", "macros", "platform", "profiles", "protocol"}},
    {"hub", {"devices", "discovery", "hid", "lighting", "platform", "profiles", "protocol"}},
    {"ipc", {"platform"}},
    {"commands",
     {"hub", "devices", "discovery", "hid", "ipc", "keys", "lighting", "macros", "platform",
      "profiles", "protocol"}},
};

TEST(CoreLayering, TheAllowedTableHasNoCycle) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::function<bool(const std::string&)> acyclic = [&](const std::string& m) {
        if (state[m] == 1) return false;
        if (state[m] == 2) return true;
        state[m] = 1;
        const auto it = kAllowed.find(m);
        if (it != kAllowed.end())
            for (const std::string& d : it->second)
                if (!acyclic(d)) return false;
        state[m] = 2;
        return true;
    };
    for (const auto& [module, deps] : kAllowed) {
        EXPECT_TRUE(acyclic(module)) << module << " is on a cycle of the table";
        for (const std::string& d : deps)
            EXPECT_TRUE(kAllowed.count(d)) << module << " -> " << d;
    }
}

TEST(CoreLayering, EveryIncludeFollowsTheTable) {
    const fs::path core = fs::path(TAVRO_SOURCE_DIR) / "src" / "core";
    const std::regex include(R"re(^\s*#\s*include\s*"core/([A-Za-z_]+)/)re");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(core)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        const std::string module = fs::relative(path, core).begin()->string();
        const auto allowed = kAllowed.find(module);
        ASSERT_NE(allowed, kAllowed.end()) << "module " << module << " is not in the table";
        ++files;
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            EXPECT_TRUE(target == module || allowed->second.count(target))
                << path.string() << ":" << number << " includes core/" << target << "/";
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
