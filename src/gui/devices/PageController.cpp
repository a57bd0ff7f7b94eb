// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/devices/PageController.h"

namespace tavro {

// Only the ASCII digits 0-9 may follow the prefix, so "key_-3" and "key_ 3" give -1. A name that
// is just the prefix also gives -1. A run of digits too long for an int fails toInt and gives -1
// as well.
int IndexAfterPrefix(const QString& name, const char* prefix) {
    const QLatin1String p(prefix);
    if (!name.startsWith(p, Qt::CaseInsensitive) || name.size() == p.size()) return -1;
    const QStringView digits = QStringView(name).mid(p.size());
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : -1;
}

// Takes the whole name, so "key_butt_keysave2" does not match "key_butt_keysave".
bool IsControl(const QString& name, const char* control) {
    return name.compare(QLatin1String(control), Qt::CaseInsensitive) == 0;
}

}  // namespace tavro
