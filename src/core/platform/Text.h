// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tavro {

// UTF-8 <-> wide (UTF-32 on Linux) conversions. Invalid input sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// True when the text is empty after removing leading and trailing white space.
bool IsBlank(std::string_view text);
// The file name of a path without its folder and its last extension ("a/b/keys.mac" -> "keys").
std::string FileTitle(std::string_view path);
// Case-insensitive equality of two UTF-8 texts (full Unicode simple case folding of the C.UTF-8
// locale, so that "É" equals "é").
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Removes leading and trailing white space.
std::string TrimText(std::string_view text);

}  // namespace tavro
