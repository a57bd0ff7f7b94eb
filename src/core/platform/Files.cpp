// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {
std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}
std::function<bool(const std::string&)>& Hook() {
    static std::function<bool(const std::string&)> hook;
    return hook;
}
WriteFailureHandler& FailureHandler() {
    static WriteFailureHandler handler;
    return handler;
}

// Loops until every byte is written, because write may accept fewer bytes than asked. A call
// interrupted by a signal (EINTR) is retried; any other error returns false with errno left as
// write set it.
bool WriteAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

constexpr const char* kTempMark = ".tmp";

// The process id and a per-process counter keep names apart between threads and between processes:
// "a.ini" gives, for instance, "a.ini.tmp4021_0", then "a.ini.tmp4021_1".
std::string TempPath(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + kTempMark + std::to_string(::getpid()) + "_" +
           std::to_string(counter.fetch_add(1));
}

// At most 10 digits keeps the value within what stoull can hold, so the conversion in TempOwner
// cannot throw.
bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process that wrote a temporary file of TempPath ("<name>.tmp<pid>_<n>"); 0 for other names.
pid_t TempOwner(std::string_view name) {
    // rfind takes the last ".tmp", and mark + 4 skips its four characters: "a.tmp.tmp77_3" gives
    // rest "77_3" and owner 77. A name that begins with the mark has nothing before it and is not
    // taken as a temporary file.
    const size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) return 0;
    const std::string_view rest = name.substr(mark + 4);
    const size_t underscore = rest.find('_');
    if (underscore == std::string_view::npos || !AllDigits(rest.substr(0, underscore)) ||
        !AllDigits(rest.substr(underscore + 1)))
        return 0;
    const unsigned long long pid = std::stoull(std::string(rest.substr(0, underscore)));
    // Values above the largest positive pid_t give 0 rather than wrapping to a negative pid, which
    // kill would read as a process group.
    return pid > 0 && pid <= 0x7FFFFFFF ? pid_t(pid) : 0;
}

// A write killed between creating its temporary file and the rename leaves the temporary file
// behind; the next write to the folder removes those of processes that no longer run. A pid
// that is in use again (or by another user: EPERM) keeps its files.
void RemoveDeadTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TempOwner(entry->d_name);
        // Our own pid is skipped, so temporary files of writes still running on other threads are
        // left alone.
        if (owner == 0 || owner == ::getpid()) continue;
        // Signal 0 only probes for the process: success, or any error other than ESRCH, means that
        // pid may be alive, so its files stay.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        // Only regular files are removed; AT_SYMLINK_NOFOLLOW makes a link that matches the
        // pattern be judged as a link, not by its target.
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            DebugLogf("removed the temporary file %s of a write that never ended", entry->d_name);
    }
    ::closedir(dir);
}
}  // namespace

void SetWriteFailureHandler(WriteFailureHandler handler) {
    std::lock_guard lock(HookMutex());
    FailureHandler() = std::move(handler);
}

// errno is saved and restored, so the caller's reason survives whatever the handler does. The
// handler is copied under the lock and called after it is released, so it may itself call
// SetWriteFailureHandler without deadlocking on the non-recursive mutex.
void ReportWriteFailure(const std::string& path, const std::string& why) {
    const int saved = errno;
    WriteFailureHandler handler;
    {
        std::lock_guard lock(HookMutex());
        handler = FailureHandler();
    }
    if (handler) handler(path, why);
    errno = saved;
}

void SetAtomicWriteHookForTesting(std::function<bool(const std::string&)> hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
}

bool WriteFileAtomic(const std::string& path, std::string_view data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // A failure here is not reported on its own; it shows up when the temporary file cannot be
    // opened.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    RemoveDeadTemporaries(target.parent_path().string());

    // The temporary file sits in the target's folder, so the rename below stays on one filesystem
    // and replaces the target in a single step.
    const std::string temp = TempPath(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int saved = errno;
        DebugLogf("cannot write %s: %s", temp.c_str(), std::strerror(saved));
        ReportWriteFailure(path, std::strerror(saved));
        errno = saved;
        return false;
    }
    // fsync before the rename puts the data on disk before the name points at it. errno is saved
    // before close can change it, and a failing close also fails the write.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        DebugLogf("cannot write %s: %s", temp.c_str(), std::strerror(saved));
        ::unlink(temp.c_str());
        ReportWriteFailure(path, std::strerror(saved));
        errno = saved;
        return false;
    }
    std::function<bool(const std::string&)> hook;
    {
        std::lock_guard lock(HookMutex());
        hook = Hook();
    }
    if (hook && !hook(temp)) {  // a simulated crash or failure: the temporary file stays
        ReportWriteFailure(path, std::strerror(EIO));
        errno = EIO;
        return false;
    }
    // When the rename fails, the temporary file is removed and any old target is left as it was.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        saved = errno;
        DebugLogf("cannot replace %s: %s", path.c_str(), std::strerror(saved));
        ::unlink(temp.c_str());
        ReportWriteFailure(path, std::strerror(saved));
        errno = saved;
        return false;
    }
    return true;
}

bool CopyFileAtomic(const std::string& from, const std::string& to) {
    std::string bytes;
    return ReadFileBytes(from, bytes) && WriteFileAtomic(to, bytes);
}

bool ReadFileBytes(const std::string& path, std::string& out, std::string* error) {
    // Sets errno to the code and the error text to the given words, or else to strerror of the
    // code, then returns false so callers can return it directly.
    auto fail = [&](int code, const char* why) {
        if (error) *error = why ? why : std::strerror(code);
        errno = code;
        return false;
    };
    // Only a regular file is a document: opening a FIFO would wait for a writer, and opening a
    // device may already do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(errno, nullptr);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR, "is a folder");
    if (!S_ISREG(st.st_mode)) return fail(EINVAL, "not a regular file");
    // O_NONBLOCK keeps the open from waiting if a FIFO has taken the file's place since the stat.
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(errno, nullptr);
    // It may have been replaced between the two looks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(EINVAL, "not a regular file");
    }
    std::string data;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            return fail(saved, nullptr);
        }
        if (n == 0) break;
        data.append(buffer, size_t(n));
    }
    ::close(fd);
    // out is assigned only after the whole file has been read, so any failure leaves it untouched.
    out = std::move(data);
    return true;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool DirExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool MakeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Success is judged by whether a folder exists afterwards, so an existing folder counts as
    // made and a file in its place does not.
    return DirExists(path);
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened yields no entries instead of an exception. is_regular_file
    // follows links, so a link to a regular file is listed.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code typeEc;
        if (entry.is_regular_file(typeEc)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsPlainFileName(std::string_view name) {
    // 255 bytes is the usual limit for one name on Linux filesystems. Backslash is refused as well
    // as '/', and so is every control character, NUL included.
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace tavro
