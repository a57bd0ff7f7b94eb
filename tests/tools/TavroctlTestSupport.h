// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Runs the built tavroctl as a user does: its output and its exit code.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/platform/Files.h"
#include "sim/SimTables.h"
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

// Starts the program `name` of the build with the arguments, its output going to the two
// files; `prepare` runs first in the new process (to set its environment). Its id, or -1.
inline pid_t StartProgram(const std::string& name, const std::vector<std::string>& args,
                          const std::string& outPath, const std::string& errPath,
                          const std::function<void()>& prepare = {}) {
    const std::string program = std::string(TAVRO_RUNTIME_DIR) + "/" + name;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(outPath.c_str(), "w", stdout) ||
            !std::freopen(errPath.c_str(), "w", stderr))
            ::_exit(127);
        ::unsetenv("TAVRO_DEBUG");
        if (prepare) prepare();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Runs build/bin/tavroctl with the arguments; `simulate` sets TAVRO_SIMULATE (nullptr: unset),
// `dataHome` XDG_DATA_HOME (nullptr: a folder of its own that is removed afterwards); `prepare`
// runs in the new process before it starts tavroctl.
inline Result RunTavroctl(const std::vector<std::string>& args, const char* simulate = nullptr,
                          const char* dataHome = nullptr,
                          const std::function<void()>& prepare = {}) {
    tavro::test::TempDir dir;
    const std::string outPath = dir.Path() + "out", errPath = dir.Path() + "err";
    const pid_t pid = StartProgram("tavroctl", args, outPath, errPath, [&] {
        if (simulate)
            ::setenv("TAVRO_SIMULATE", simulate, 1);
        else
            ::unsetenv("TAVRO_SIMULATE");
        ::setenv("XDG_DATA_HOME", dataHome ? dataHome : dir.Path().c_str(), 1);
        if (prepare) prepare();
    });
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

// A user: a data folder and a folder for the virtual devices' memory.
class User : public ::testing::Test {
  protected:
    Result Run(std::vector<std::string> args, const char* simulate = "keyboard") {
        args.insert(args.begin(), {"--sim-state", state.Path()});
        return RunTavroctl(args, simulate, home.Path().c_str());
    }
    // A memory area of the virtual keyboard as the state file holds it.
    std::vector<uint8_t> Area(const std::string& name, const std::string& kind = "keyboard") {
        std::string text;
        EXPECT_TRUE(tavro::ReadFileBytes(state.Path() + kind + ".json", text));
        const std::string hex = ParseJson(text)["areas"][name].asString();
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    void SetArea(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string text;
        ASSERT_TRUE(tavro::ReadFileBytes(state.Path() + "keyboard.json", text));
        Json::Value doc = ParseJson(text);
        std::string hex;
        char two[3];
        for (uint8_t b : bytes) {
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        doc["areas"][name] = hex;
        ASSERT_TRUE(tavro::WriteFileAtomic(state.Path() + "keyboard.json", doc.toStyledString()));
    }
    // The virtual keyboard's data folder in runs of Run.
    std::string KeyboardFolder() { return state.Path() + "data/keyboard/"; }
    // A macro file of `events` presses and releases of key `button`.
    std::string MacroFile(const std::string& name, int events, int button) {
        Json::Value doc;
        for (int e = 0; e < events; ++e) {
            Json::Value ev;
            ev["Action"] = e % 2 ? "up" : "down";
            ev["Type"] = 10;
            ev["Button"] = button;
            ev["Delay"] = "15";
            doc["Events"].append(ev);
        }
        const std::string path = files.Path() + name + ".mac";
        EXPECT_TRUE(tavro::WriteFileAtomic(path, doc.toStyledString()));
        return path;
    }
    static size_t SlotOf(int position) {
        for (size_t s = 0; s < tavro::kSimKeyboardSlotKeys.size(); ++s)
            if (tavro::kSimKeyboardSlotKeys[s] == position) return s;
        return 0;
    }
    std::vector<uint8_t> Key(const std::vector<uint8_t>& table, int position) {
        const size_t s = 3 * SlotOf(position);
        return {table[s], table[s + 1], table[s + 2]};
    }

    TempDir home, state, files;
};

}  // namespace tavro::test
