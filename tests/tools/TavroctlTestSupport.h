#pragma once

// Runs the built tavroctl as a user does: its output and its exit code.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/platform/Files.h"
#include "test_support/TempDir.h"

namespace tavro::test {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs build/bin/tavroctl with the arguments; `simulate` sets TAVRO_SIMULATE (nullptr: unset),
// `dataHome` XDG_DATA_HOME (nullptr: a folder of its own that is removed afterwards).
inline Result RunTavroctl(const std::vector<std::string>& args, const char* simulate = nullptr,
                          const char* dataHome = nullptr) {
    tavro::test::TempDir dir;
    const std::string outPath = dir.Path() + "out", errPath = dir.Path() + "err";
    const std::string program = std::string(TAVRO_RUNTIME_DIR) + "/tavroctl";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(outPath.c_str(), "w", stdout) ||
            !std::freopen(errPath.c_str(), "w", stderr))
            ::_exit(127);
        if (simulate)
            ::setenv("TAVRO_SIMULATE", simulate, 1);
        else
            ::unsetenv("TAVRO_SIMULATE");
        ::unsetenv("TAVRO_DEBUG");
        ::setenv("XDG_DATA_HOME", dataHome ? dataHome : dir.Path().c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    Result r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    return r;
}

inline Json::Value ParseJson(const std::string& text) {
    Json::Value root;
    Json::CharReaderBuilder reader;
    std::istringstream in(text);
    std::string error;
    EXPECT_TRUE(Json::parseFromStream(reader, in, &root, &error)) << error << "\n" << text;
    return root;
}

}  // namespace tavro::test
