// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace tavro {

// The product string names the user data folder, the settings folder and the message port.
inline constexpr const char* kProductName = "TAVRO QLX40 Driver";

// Folders are returned with a trailing '/', so that file names can be appended directly.

// The folder of the running executable.
std::string ProgramDir();
// The folder holding the program's own files ("skin/", "DefaultData/", "Font/"): beside the
// executable when they are there, otherwise the installed "../share/tavro-qlx40/".
std::string ResourceDir();
std::string DefaultDataDir();  // ResourceDir() + "DefaultData/"
std::string SkinDir();         // ResourceDir() + "skin/"
std::string FontDir();         // ResourceDir() + "Font/"
// $XDG_DATA_HOME (default ~/.local/share).
std::string DataHome();
// DataHome() + "TAVRO QLX40 Driver/", unless SetUserDataDirOverride chose another folder.
std::string UserDataDir();
// $XDG_CONFIG_HOME (default ~/.config) + "/TAVRO QLX40 Driver/".
std::string ConfigDir();
// $XDG_RUNTIME_DIR, or the private folder /tmp/tavro-qlx40-<uid>/ when it is not set. Empty,
// with the reason in `error`, when that folder cannot be made ours (see MakePrivateDir).
std::string RuntimeDir(std::string* error = nullptr);
// Creates a folder only the user can enter (mode 0700), or checks the one that is there: it
// must be a folder (not a link to one), the user's own and closed to everybody else. Another
// user who made it first could otherwise read and answer what the program puts there.
bool MakePrivateDir(const std::string& path, std::string* error = nullptr);

// Tests and tools point the resource folder elsewhere; an empty path restores the default.
void SetResourceDirOverride(const std::string& dir);
// A run on virtual devices keeps its profiles apart from the user's real ones; an empty path
// restores the default.
void SetUserDataDirOverride(const std::string& dir);

// A helper program such as "tavro-audio-capture": in the program's private libexec folder when
// it is installed there (found from the executable's folder, so that an installed tree can be
// moved), otherwise beside the executable, as in the build tree.
std::string HelperProgramPath(const std::string& name);

// Joins two path pieces with exactly one '/' between them.
std::string JoinPath(const std::string& a, const std::string& b);

}  // namespace tavro
