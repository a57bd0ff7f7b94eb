// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The desktop program as a user has it: tavro-qlx40 on virtual devices under a virtual X
// display of its own, found through `tavroctl ui tree`, driven by real clicks and keys
// (xdotool), its results read from the virtual devices' state files and from the screen.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test_support/TempDir.h"

namespace tavro::test {

struct CommandResult {
    int code = -1;  // the exit code; -1 when it did not end in time or could not start
    std::string out, err;
};

// Runs a program (found on PATH unless the name holds a slash) with extra environment and
// waits up to `timeoutMs` for its end.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {}, int timeoutMs = 10000);
bool OnPath(const std::string& program);

// Polls `done` every 50 ms for up to `ms`.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000);

// A control of a window's description: what `tavroctl ui tree` says of it.
struct UiControl {
    Json::Value json;
    std::string Name() const { return json["name"].asString(); }
    bool Visible() const { return json["visible"].asBool(); }
    // The centre of its part on the screen.
    std::array<int, 2> Centre() const;
};

// One run of the program on virtual devices (--simulate, the keyboard, mouse and pad by cable
// unless `simulate` names others) with its own display, folders and device memory.
class DesktopSession : public ::testing::Test {
  protected:
    // Skips the test when the virtual display or the input tool is not installed.
    void SetUp() override;
    // Ends the program (as the tray menu's exit does); after a failure the screen and the
    // program's diagnostics are kept under the build folder and named in the output.
    void TearDown() override;

    // Starts the program and waits until its window lists `entries` devices. After
    // StopProgram it starts anew with the folders and device memory of the run before.
    void StartProgram(const std::string& simulate = "keyboard,mouse,pad", int entries = 3);
    // Ends the program as the tray menu's exit does.
    void StopProgram();
    // Starts `tavroctl listen --json --as TITLE` beside the program; it ends with the session.
    // Returns the file its lines go to.
    std::string Listen(const std::string& title);

    // The description of the program's windows (all, or those of one class).
    Json::Value Tree(const std::string& window = "MainWnd") const;
    // The `n`-th visible control of that name in a window (the main one unless named), if
    // there is one now.
    std::optional<UiControl> Find(const std::string& name, int n = 0,
                                  const std::string& window = "MainWnd") const;
    // Waits until the `n`-th visible control of that name is there, and returns it.
    UiControl WaitForControl(const std::string& name, int n = 0, int ms = 10000,
                             const std::string& window = "MainWnd") const;

    // Clicks the device list entry named `entry` and waits until its page shows
    // `pageControl`.
    void SelectDevice(const std::string& entry, const std::string& pageControl);

    // Opens the combo box `combo` of `window` and clicks its item `index`, as a user would.
    // With `check`, waits until the box shows that item, closed.
    void ChooseItem(const std::string& combo, int index, const std::string& window = "MainWnd",
                    bool check = true) const;

    // Real input on the program's display.
    void Click(const UiControl& control) const;
    void Click(int x, int y) const;
    void PressKey(const std::string& keysym) const;
    // Types into the focused control.
    void TypeText(const std::string& text) const;
    // Clicks an edit, replaces its text with `text` and presses Enter.
    void TypeInto(const UiControl& edit, const std::string& text) const;

    // Waits for a notice box, presses its OK and returns what it said once it is gone (empty
    // when none came or it stayed).
    std::string AnswerNotice() const;

    // tavroctl with the arguments, as a client of the running program.
    CommandResult Tavroctl(const std::vector<std::string>& args) const;

    // The colour (red, green, blue) of one pixel of the screen.
    std::array<int, 3> Pixel(int x, int y) const;
    // Saves the whole screen; false when it could not.
    bool Screenshot(const std::string& path) const;

    // A memory area of a virtual device as its state file holds it now ("params" of
    // "keyboard", ...); empty when the file cannot be read.
    std::vector<uint8_t> DeviceArea(const std::string& kind, const std::string& area) const;

    const std::string& Display() const { return display_; }
    std::string LogPath() const { return dir_.Path() + "program.log"; }
    // The program's folders: its settings, and its data, which on virtual devices it keeps
    // with their state.
    std::string ConfigDir() const { return dir_.Path() + "config/TAVRO QLX40 Driver/"; }
    std::string DataDir() const { return dir_.Path() + "state/data/"; }

  private:
    std::map<std::string, std::string> ProgramEnv() const;

    TempDir dir_;
    std::string display_;
    pid_t xvfb_ = -1;
    pid_t program_ = -1;
    std::vector<pid_t> listeners_;
};

}  // namespace tavro::test
