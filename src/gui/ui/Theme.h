// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>

class QApplication;

namespace tavro {

// The program's look: a dark palette with one accent colour. Skins may colour single
// controls; custom controls that paint themselves take these colours to match.
namespace theme {
inline const QColor kWindow{0x0E, 0x11, 0x16};
inline const QColor kPanel{0x15, 0x19, 0x22};
inline const QColor kRaised{0x1C, 0x21, 0x2B};
inline const QColor kHover{0x25, 0x2B, 0x37};
inline const QColor kBorder{0x2A, 0x30, 0x3C};
inline const QColor kText{0xE6, 0xE9, 0xEF};
inline const QColor kMuted{0x8B, 0x93, 0xA1};
inline const QColor kDisabled{0x4B, 0x52, 0x60};
inline const QColor kAccent{0x22, 0xD3, 0xEE};
inline const QColor kAccentHot{0x67, 0xE8, 0xF9};
inline const QColor kAccentPushed{0x06, 0xB6, 0xD4};
inline const QColor kOnAccent{0x0B, 0x0E, 0x13};
}  // namespace theme

// Gives the application the style, palette, style sheet and font of the program.
void ApplyTheme(QApplication& app);

}  // namespace tavro
