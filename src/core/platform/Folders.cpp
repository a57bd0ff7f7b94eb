// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace tavro {

namespace {

std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}
std::string& ResourceOverride() {
    static std::string dir;
    return dir;
}
std::string& UserDataOverride() {
    static std::string dir;
    return dir;
}

// Appends '/' only when it is missing; an empty string becomes "/".
std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir.push_back('/');
    return dir;
}

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

std::string XdgDir(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (value && value[0] == '/') return WithSlash(value);
    // With XDG_DATA_HOME unset and HOME=/home/u, DataHome() gives "/home/u/.local/share/".
    return WithSlash(JoinPath(HomeDir(), fallbackUnderHome));
}

bool IsDir(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

// Only one slash on each side is merged: "a/" and "/b" give "a/b", and "a" and "b" give "a/b". An
// empty piece returns the other one unchanged.
std::string JoinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.back() == '/' && b.front() == '/') return a + b.substr(1);
    if (a.back() == '/' || b.front() == '/') return a + b;
    return a + "/" + b;
}

std::string ProgramDir() {
    std::error_code ec;
    // /proc/self/exe is the kernel's link to the running executable; when it cannot be read, "./"
    // is returned instead.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return WithSlash(exe.parent_path().string());
}

std::string ResourceDir() {
    {
        std::lock_guard lock(OverrideMutex());
        // The override is copied out while the lock is held, so a concurrent
        // SetResourceDirOverride cannot change the string as it is returned.
        if (!ResourceOverride().empty()) return ResourceOverride();
    }
    const std::string beside = ProgramDir();
    // Search order: the override, then the executable's folder when it holds DefaultData or skin,
    // then the installed share folder, resolved without ".." when possible, and otherwise the
    // executable's folder after all.
    if (IsDir(beside + "DefaultData") || IsDir(beside + "skin")) return beside;
    const std::string installed = beside + "../share/tavro-qlx40/";
    if (IsDir(installed)) {
        std::error_code ec;
        auto canonical = std::filesystem::canonical(installed, ec);
        return ec ? installed : WithSlash(canonical.string());
    }
    return beside;
}

void SetResourceDirOverride(const std::string& dir) {
    std::lock_guard lock(OverrideMutex());
    ResourceOverride() = dir.empty() ? std::string() : WithSlash(dir);
}

void SetUserDataDirOverride(const std::string& dir) {
    std::lock_guard lock(OverrideMutex());
    UserDataOverride() = dir.empty() ? std::string() : WithSlash(dir);
}

std::string HelperProgramPath(const std::string& name) {
    // The installed helper is chosen only when it exists and this user may execute it; otherwise
    // the path beside the executable is returned without any check.
    const std::string installed = ProgramDir() + TAVRO_LIBEXEC_FROM_BIN + name;
    if (::access(installed.c_str(), X_OK) == 0) return installed;
    return ProgramDir() + name;
}

std::string DefaultDataDir() {
    return ResourceDir() + "DefaultData/";
}
std::string SkinDir() {
    return ResourceDir() + "skin/";
}
std::string FontDir() {
    return ResourceDir() + "Font/";
}

std::string DataHome() {
    return XdgDir("XDG_DATA_HOME", ".local/share");
}

std::string UserDataDir() {
    {
        std::lock_guard lock(OverrideMutex());
        if (!UserDataOverride().empty()) return UserDataOverride();
    }
    return DataHome() + kProductName + "/";
}

std::string ConfigDir() {
    return XdgDir("XDG_CONFIG_HOME", ".config") + kProductName + "/";
}

bool MakePrivateDir(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + " " + why;
        return false;
    };
    // An existing path (EEXIST) is not an error; it goes through the same checks as a folder made
    // just now.
    if (::mkdir(path.c_str(), 0700) == 0)
        ::chmod(path.c_str(), 0700);  // whatever the umask took away
    else if (errno != EEXIST)
        return fail(std::string("cannot be created: ") + std::strerror(errno));
    struct stat st {};
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test. The 07777 mask
    // covers the setuid, setgid and sticky bits, so any of those fails the mode test too.
    if (::lstat(path.c_str(), &st) != 0)
        return fail(std::string("cannot be examined: ") + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail("is not a folder (a link or a file is in its place)");
    if (st.st_uid != ::getuid()) return fail("belongs to another user");
    if ((st.st_mode & 07777) != 0700) return fail("is open to other users (its mode is not 0700)");
    return true;
}

std::string RuntimeDir(std::string* error) {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    // The XDG value is used only when it is absolute and names an existing folder. For uid 1000
    // the fallback is "/tmp/tavro-qlx40-1000/".
    if (value && value[0] == '/' && IsDir(value)) return WithSlash(value);
    const std::string dir = "/tmp/tavro-qlx40-" + std::to_string(::getuid());
    if (!MakePrivateDir(dir, error)) return {};
    return dir + "/";
}

}  // namespace tavro
