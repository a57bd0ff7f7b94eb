// SPDX-License-Identifier: GPL-2.0-or-later
#include "e2e/DesktopSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace tavro::test {

namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts `argv` with extra environment, its output going to the two files (or, for an empty
// path, where ours goes). -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& outPath, const std::string& errPath, int keepFd = -1) {
    // The parent gets the child's pid, or -1 when fork fails; only the child runs the rest.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);  // its own group: ending it ends what it started
    // Changes the environment only in the child and what it runs; existing values are overwritten.
    for (const auto& [name, value] : env)
        ::setenv(name.c_str(), value.c_str(), 1);
    // Opened with O_CLOEXEC, but the dup2 copy does not carry that flag, so the standard stream
    // survives exec while the extra descriptor closes.
    auto redirect = [](const std::string& path, int fd) {
        if (path.empty()) return true;
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        return file >= 0 && ::dup2(file, fd) == fd;
    };
    // Exit code 127 is what Reap then reports; _exit skips the atexit handlers and buffered output
    // copied from the parent.
    if (!redirect(outPath, STDOUT_FILENO) || !redirect(errPath, STDERR_FILENO)) ::_exit(127);
    // Clears close-on-exec on this one descriptor so the program can write to it after exec, as
    // Xvfb does with the -displayfd pipe.
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    // The pointers refer to the caller's strings, which stay alive until execvp replaces the
    // process; if execvp returns, it failed.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Waits up to `ms` for the end of `pid`; its exit code, or -1 when it did not end normally.
int Reap(pid_t pid, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (true) {
        // WNOHANG makes this a poll: 0 means it is still running.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // For example, exit(3) gives 3, and an end by a signal gives -1.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        // Past the deadline, the negative pid kills the whole group that Spawn set up, and a
        // blocking wait then collects the child.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Visits a control and then its "children" depth first, in order; a control without children adds
// nothing.
void Walk(const Json::Value& control, const std::function<void(const Json::Value&)>& visit) {
    visit(control);
    for (const Json::Value& child : control["children"])
        Walk(child, visit);
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, int timeoutMs) {
    TempDir dir;
    CommandResult r;
    // Output goes to files, which a child cannot fill up and block on, and they are read only
    // after the child ends.
    const pid_t pid = Spawn(argv, env, dir.Path() + "out", dir.Path() + "err");
    if (pid < 0) return r;
    r.code = Reap(pid, timeoutMs);
    r.out = ReadFile(dir.Path() + "out");
    r.err = ReadFile(dir.Path() + "err");
    return r;
}

// Falls back to "/usr/bin:/bin" when PATH is unset; empty entries are skipped rather than taken as
// the current directory.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Checks before sleeping, so a condition that already holds returns at once. After that it polls
// every 50 ms and gives false once the deadline passes with the condition still false.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// shownRect is [x, y, width, height]; for example, [100, 40, 81, 20] gives {140, 50} with integer
// halves.
std::array<int, 2> UiControl::Centre() const {
    const Json::Value& r = json["shownRect"];
    return {r[0].asInt() + r[2].asInt() / 2, r[1].asInt() + r[3].asInt() / 2};
}

// A missing tool skips the test instead of failing it.
void DesktopSession::SetUp() {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup-deps)";
    // Xvfb picks a free display and tells its number through the pipe.
    int fds[2];
    // Both ends close on exec; only the write end is handed on to Xvfb through keepFd.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1440x900x24",
                   "-nolisten", "tcp", "-noreset"},
                  {}, dir_.Path() + "xvfb.out", dir_.Path() + "xvfb.err", fds[1]);
    ::close(fds[1]);
    std::string number;
    // Each byte waits up to 10 s. The loop ends on a newline, a timeout, end of file or an error,
    // and the parent has closed its write end so an Xvfb that dies gives end of file. For example,
    // "1\n" gives display ":1".
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << ReadFile(dir_.Path() + "xvfb.err");
    display_ = ":" + number;
}

// The XDG directories point into the session's own directory, so the program's config, data and
// runtime files live there, and tavroctl finds the program through the same runtime directory.
std::map<std::string, std::string> DesktopSession::ProgramEnv() const {
    return {{"DISPLAY", display_},
            {"QT_QPA_PLATFORM", "xcb"},
            {"XDG_RUNTIME_DIR", dir_.Path() + "run"},
            {"XDG_CONFIG_HOME", dir_.Path() + "config"},
            {"XDG_DATA_HOME", dir_.Path() + "data"},
            {"TAVRO_DEBUG", LogPath()}};
}

void DesktopSession::StartProgram(const std::string& simulate, int entries) {
    // XDG_RUNTIME_DIR must exist with mode 0700; EEXIST lets a second start in one session go on.
    ASSERT_TRUE(::mkdir((dir_.Path() + "run").c_str(), 0700) == 0 || errno == EEXIST);
    std::map<std::string, std::string> env = ProgramEnv();
    env["TAVRO_SIMULATE"] = simulate;
    // The macro and the literal join at compile time; the --sim-state directory is what DeviceArea
    // reads later.
    program_ = Spawn({TAVRO_RUNTIME_DIR "/tavro-qlx40", "--sim-state", dir_.Path() + "state"}, env,
                     dir_.Path() + "program.out", dir_.Path() + "program.err");
    ASSERT_GT(program_, 0);
    // Waits until exactly `entries` visible device names appear across the visible windows. While
    // tavroctl fails, the tree is empty and the count is 0, so `entries` of 0 holds at once.
    const bool listed = WaitUntil(
        [&] {
            int shown = 0;
            for (const Json::Value& w : Tree())
                if (w["visible"].asBool())
                    for (const Json::Value& root : w["controls"])
                        Walk(root, [&](const Json::Value& c) {
                            shown += c["name"] == "device_select_name" && c["visible"].asBool();
                        });
            return shown == entries;
        },
        20000);
    ASSERT_TRUE(listed) << "the window did not list " << entries << " devices; "
                        << ReadFile(dir_.Path() + "program.err");
    // A device is read 500 ms after its entry shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

CommandResult DesktopSession::Tavroctl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {TAVRO_RUNTIME_DIR "/tavroctl"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, ProgramEnv());
}

// Any failure, a nonzero exit or text that is not JSON, gives a null value, which the callers'
// loops iterate as empty.
Json::Value DesktopSession::Tree(const std::string& window) const {
    const CommandResult r = Tavroctl({"ui", "tree", "--window", window});
    Json::Value tree;
    Json::CharReaderBuilder reader;
    std::istringstream in(r.out);
    std::string error;
    if (r.code != 0 || !Json::parseFromStream(reader, in, &tree, &error)) return {};
    return tree["windows"];
}

// Finds the n-th visible match, counting from 0, in tree order. seen grows only for visible
// matches with the name, so hidden ones do not count; with n = 1, the second visible match is
// taken.
std::optional<UiControl> DesktopSession::Find(const std::string& name, int n,
                                              const std::string& window) const {
    std::optional<UiControl> found;
    int seen = 0;
    for (const Json::Value& w : Tree(window))
        for (const Json::Value& root : w["controls"])
            Walk(root, [&](const Json::Value& c) {
                if (!found && c["name"].asString() == name && c["visible"].asBool() && seen++ == n)
                    found = UiControl{c};
            });
    return found;
}

UiControl DesktopSession::WaitForControl(const std::string& name, int n, int ms,
                                         const std::string& window) const {
    std::optional<UiControl> found;
    // The assignment keeps the last Find result, which is empty on a timeout.
    WaitUntil([&] { return (found = Find(name, n, window)).has_value(); }, ms);
    EXPECT_TRUE(found) << "no visible control \"" << name << "\" (" << n << ")";
    // EXPECT lets the caller go on with an empty control; a later Click then fails on Visible().
    return found.value_or(UiControl{});
}

void DesktopSession::SelectDevice(const std::string& entry, const std::string& pageControl) {
    std::optional<UiControl> name;
    // Tries indexes 0, 1, 2, … until an entry's text matches or no control has that index, which
    // leaves name empty for the ASSERT.
    for (int i = 0; (name = Find("device_select_name", i)); ++i)
        if (name->json["text"].asString() == entry) break;
    ASSERT_TRUE(name) << "the device list has no " << entry;
    Click(*name);  // the name lets the click through to the entry's option
    WaitForControl(pageControl);
}

void DesktopSession::ChooseItem(const std::string& combo, int index, const std::string& window,
                                bool check) const {
    Click(WaitForControl(combo, 0, 10000, window));
    UiControl open;
    ASSERT_TRUE(WaitUntil([&] {
        open = Find(combo, 0, window).value_or(UiControl{});
        return open.json["open"].asBool();
    })) << combo
        << " did not open";
    // The items are [x, y, width, height] rectangles; an index past the list gives a null value
    // whose width reads as 0.
    const Json::Value& r = open.json["itemRects"][index];
    ASSERT_GT(r[2].asInt(), 0) << "item " << index << " of " << combo << " is not shown";
    // A list that opens under the pointer takes a release soon after it opened as the end of
    // the opening click, not as a choice; a user's second click comes later than that.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // For example, the item [200, 300, 120, 24] is clicked at (260, 312).
    Click(r[0].asInt() + r[2].asInt() / 2, r[1].asInt() + r[3].asInt() / 2);
    // With check false, the click is sent and the result is not verified.
    if (!check) return;
    ASSERT_TRUE(WaitUntil([&] {
        const std::optional<UiControl> c = Find(combo, 0, window);
        return c && !c->json["open"].asBool() && c->json["current"].asInt() == index;
    })) << combo
        << " does not show item " << index << "; the list was " << open.json;
}

// A failed ASSERT here returns only from this function; the caller goes on.
void DesktopSession::Click(const UiControl& control) const {
    ASSERT_TRUE(control.Visible()) << control.Name() << " is not shown";
    const auto [x, y] = control.Centre();
    Click(x, y);
}

// Returns the notice text only when it went away or changed after the click. It returns an empty
// string when there is no text or the text stayed.
std::string DesktopSession::AnswerNotice() const {
    const UiControl ok = WaitForControl("confirm_btn", 0, 10000, "MsgWnd");
    const std::optional<UiControl> text = Find("MessageText", 0, "MsgWnd");
    if (!text) return {};
    const std::string said = text->json["text"].asString();
    Click(ok);
    // The next notice may take its place at once.
    const bool gone = WaitUntil([&] {
        const std::optional<UiControl> now = Find("MessageText", 0, "MsgWnd");
        return !now || now->json["text"].asString() != said;
    });
    return gone ? said : std::string();
}

// The extra environment holds only DISPLAY; the rest is inherited.
void DesktopSession::Click(int x, int y) const {
    const CommandResult r =
        RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"},
                   {{"DISPLAY", display_}});
    ASSERT_EQ(r.code, 0) << r.err;
}

void DesktopSession::PressKey(const std::string& keysym) const {
    const CommandResult r = RunCommand({"xdotool", "key", keysym}, {{"DISPLAY", display_}});
    ASSERT_EQ(r.code, 0) << r.err;
}

void DesktopSession::TypeText(const std::string& text) const {
    // Waits 30 ms between keystrokes.
    const CommandResult r =
        RunCommand({"xdotool", "type", "--delay", "30", text}, {{"DISPLAY", display_}});
    ASSERT_EQ(r.code, 0) << r.err;
}

// ctrl+a selects the current text so the typing replaces it, and Return commits it.
void DesktopSession::TypeInto(const UiControl& edit, const std::string& text) const {
    Click(edit);
    PressKey("ctrl+a");
    TypeText(text);
    PressKey("Return");
}

std::array<int, 3> DesktopSession::Pixel(int x, int y) const {
    const CommandResult r =
        RunCommand({"import", "-display", display_, "-window", "root", "-crop",
                    "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "rgb:-"});
    if (r.code != 0 || r.out.size() < 3) return {-1, -1, -1};
    // Casting through uint8_t keeps bytes above 127 positive, in the range 0 to 255.
    return {uint8_t(r.out[0]), uint8_t(r.out[1]), uint8_t(r.out[2])};
}

bool DesktopSession::Screenshot(const std::string& path) const {
    return RunCommand({"import", "-display", display_, "-window", "root", path}).code == 0;
}

// Reads the state that the program keeps under --sim-state as JSON and turns the area's hex string
// into bytes. For example, "0aFF" gives {10, 255}, and a trailing odd digit is ignored. A missing
// file or area gives an empty vector.
std::vector<uint8_t> DesktopSession::DeviceArea(const std::string& kind,
                                                const std::string& area) const {
    Json::Value state;
    Json::CharReaderBuilder reader;
    std::istringstream in(ReadFile(dir_.Path() + "state/" + kind + ".json"));
    std::string error;
    if (!Json::parseFromStream(reader, in, &state, &error)) return {};
    const std::string hex = state["areas"][area].asString();
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string DesktopSession::Listen(const std::string& title) {
    // The file name is numbered by the listeners started so far, so listen0, listen1 and so on
    // stay apart.
    const std::string out = dir_.Path() + "listen" + std::to_string(listeners_.size());
    const pid_t pid = Spawn({TAVRO_RUNTIME_DIR "/tavroctl", "--json", "listen", "--as", title},
                            ProgramEnv(), out, out + ".err");
    EXPECT_GT(pid, 0);
    // TearDown stops each stored listener.
    if (pid > 0) listeners_.push_back(pid);
    return out;
}

void DesktopSession::StopProgram() {
    // Makes a second call, or a call before any start, do nothing.
    if (program_ <= 0) return;
    ::kill(program_, SIGTERM);
    // SIGTERM goes to the program alone; if it has not ended within 15 s, Reap kills its whole
    // group.
    const int code = Reap(program_, 15000);
    if (code != 0) {
        // A sanitizer's report says why; else the end of the error stream might.
        const std::string err = ReadFile(dir_.Path() + "program.err");
        // The excerpt starts at the first "ERROR: ", or else covers the last 3000 characters, and
        // at most 8000 characters are shown.
        size_t from = err.find("ERROR: ");
        if (from == std::string::npos) from = err.size() > 3000 ? err.size() - 3000 : 0;
        ADD_FAILURE() << "the program did not end cleanly (" << code << "):\n"
                      << err.substr(from, 8000);
    }
    program_ = -1;
}

// On failure, it saves a screenshot and the program's log as Suite.Test.png and .log under the
// build directory, while Xvfb is still up. copy_file errors go into ec and are ignored. Listeners
// and the program end before Xvfb.
void DesktopSession::TearDown() {
    if (HasFailure() && !display_.empty()) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string keep = std::string(TAVRO_BINARY_DIR) + "/e2e-failures/";
        std::filesystem::create_directories(keep);
        const std::string name = std::string(test->test_suite_name()) + "." + test->name();
        Screenshot(keep + name + ".png");
        std::error_code ec;
        std::filesystem::copy_file(LogPath(), keep + name + ".log",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        std::cerr << "kept the screen and the program's diagnostics: " << keep << name
                  << ".{png,log}\n";
    }
    for (const pid_t listener : listeners_) {
        ::kill(listener, SIGTERM);
        Reap(listener, 5000);
    }
    listeners_.clear();
    StopProgram();
    // The negative pid ends Xvfb's whole process group.
    if (xvfb_ > 0) {
        ::kill(-xvfb_, SIGTERM);
        Reap(xvfb_, 5000);
        xvfb_ = -1;
    }
}

}  // namespace tavro::test
