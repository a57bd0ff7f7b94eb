// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/Language.h"

#include <QFontDatabase>
#include <QStringList>

namespace tavro {

QString LanguageFontFamily(int next, int current) {
    // The layout's font per language, each with the nearest family a Linux desktop has.
    QStringList wanted;
    // Indexes 15, 0 and 2 get their own fonts; leaving one of them, or starting from -1, brings
    // back the common font, and any other change keeps the font.
    if (next == 15)
        wanted = {QStringLiteral("Noto Sans Thai")};
    else if (next == 0)
        wanted = {QStringLiteral("汉仪菱心体简"), QStringLiteral("Noto Sans CJK SC")};
    else if (next == 2)
        wanted = {QStringLiteral("Noto Sans CJK TC Regular"), QStringLiteral("Noto Sans CJK TC")};
    else if (current == 15 || current == -1 || current == 2 || current == 0)
        wanted = {QStringLiteral("Verdana Unicode MS"), QStringLiteral("Noto Sans")};
    else
        return {};
    // Families match ignoring case, in the order wanted.
    const QStringList families = QFontDatabase::families();
    for (const QString& family : wanted)
        if (families.contains(family, Qt::CaseInsensitive)) return family;
    // With none installed, the last wanted family is returned anyway.
    return wanted.last();
}

}  // namespace tavro
