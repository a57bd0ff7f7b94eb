// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace tavro {

// Gives the memory that a burst of building left free (a page's controls built from its skin,
// their parsing and styling) back to the system a moment later, once the paints that follow it
// are done. Calls in quick succession are served by one release. UI thread only.
void ReleaseFreeMemorySoon();

}  // namespace tavro
