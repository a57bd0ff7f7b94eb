// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/FreeMemory.h"

#include <malloc.h>

#include <QTimer>

namespace tavro {

void ReleaseFreeMemorySoon() {
    // glibc keeps freed chunks inside its heap for reuse; building a page frees megabytes of
    // parse and style temporaries between live objects, which stay resident until trimmed.
    static bool pending = false;
    if (pending) return;
    pending = true;
    QTimer::singleShot(1000, [] {
        pending = false;
        malloc_trim(0);
    });
}

}  // namespace tavro
