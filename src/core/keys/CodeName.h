// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/keys/AssignmentCode.h"

namespace tavro {

// Turns a language key into the text of the current language.
using TranslateFn = std::function<std::string(const std::string& key)>;

// The text shown for codes of a type the page's device kind does not name.
inline constexpr const char* kUnnamedCodeText = "关闭";

// The name of an assignment code for key captions and tool tips, or nothing when the code has
// no name (a caption then keeps its previous text). Names are translated; macro names are the
// device's own and are shown as they are. `keyboardPage` tells a keyboard's page from a
// mouse's: only a keyboard names M keys (0xD0), only a mouse names gun keys (0x72).
std::optional<std::string> CodeName(AssignmentCode code, bool keyboardPage,
                                    const std::vector<std::string>& macroNames,
                                    const TranslateFn& translate);

}  // namespace tavro
