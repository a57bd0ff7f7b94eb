// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Every file the program writes goes through WriteFileAtomic: the data is written to a
// temporary file in the same folder, flushed to disk and renamed over the target, so a crash
// leaves either the old or the new file, never a torn one. Missing parent folders are created.
// A temporary file left in the folder by a process that died during its write is removed.
// On failure errno tells why.
bool WriteFileAtomic(const std::string& path, std::string_view data);
// Copies a file's bytes to another path, atomically as above.
bool CopyFileAtomic(const std::string& from, const std::string& to);

// Reads a whole regular file. Folders, FIFOs, sockets and devices are refused without being
// opened. On failure `out` is left as it was and `error` (when given) says why.
bool ReadFileBytes(const std::string& path, std::string& out, std::string* error = nullptr);
bool FileExists(const std::string& path);  // a regular file
bool DirExists(const std::string& path);
bool MakeDirs(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
// Names (not paths) of the regular files in a folder, sorted.
std::vector<std::string> ListFiles(const std::string& dir);

// Identifiers read from files become file names: accept only plain names (no separators, no
// "." or "..", nothing empty, no control characters).
bool IsPlainFileName(std::string_view name);

// The desktop program tells its user about every file that could not be written (a tool
// reports failed writes through the results of its operations instead): the path and why.
// WriteFileAtomic reports its failures; so does whoever refuses to write over a file. Called on
// the thread that failed; an empty handler (the default) tells nobody.
using WriteFailureHandler = std::function<void(const std::string& path, const std::string& why)>;
void SetWriteFailureHandler(WriteFailureHandler handler);
void ReportWriteFailure(const std::string& path, const std::string& why);

// Test seam: called after the temporary file is complete and before the rename. Returning false
// simulates a crash or a failure at that point (the rename does not happen and the write fails
// with EIO).
void SetAtomicWriteHookForTesting(std::function<bool(const std::string& tempPath)> hook);

}  // namespace tavro
