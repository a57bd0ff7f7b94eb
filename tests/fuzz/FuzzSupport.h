// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What the fuzz targets share: a scratch folder of their own, input written to files as it is
// (without the program's atomic write, which is not what is tested), and the check that ends a
// run when a property that must hold does not.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace tavro::fuzz {

// A folder for this process (in memory when /dev/shm is there), removed at exit.
class Scratch {
  public:
    Scratch() {
        const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/tavro-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern + "/";
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& Path() const { return path_; }
    // A sub-folder, emptied, so that every input starts from the same files.
    std::string Fresh(const std::string& name) const {
        const std::string dir = path_ + name + "/";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir, ec);
        return dir;
    }

  private:
    std::string path_;
};

inline void PutFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at NUL bytes into `count` parts (missing parts are empty).
inline std::vector<std::string_view> Parts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string_view> parts;
    std::string_view rest = Text(data, size);
    while (parts.size() + 1 < count) {
        const size_t cut = rest.find('\0');
        parts.push_back(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    parts.push_back(rest);
    return parts;
}

}  // namespace tavro::fuzz
