// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace tavro {

// The font family of the layout for language index `next` after `current`; empty when the
// font stays. Families the system lacks are replaced by the nearest one it has.
QString LanguageFontFamily(int next, int current);

}  // namespace tavro
