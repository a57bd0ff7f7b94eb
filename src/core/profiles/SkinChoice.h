// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The main window's background chosen in the skin window, kept in "main.ini" in the user's
// settings folder: section "SKINIMAGE", "FLAGS" 0 (the skin's own background), 1 (the image
// "IMAGE") or 2 (the colour "COLOR", #AARRGGBB).

namespace tavro {

inline constexpr const char* kSkinChoiceFile = "main.ini";
// The skin's own background; "skin_reset" goes back to it.
inline constexpr const char* kDefaultSkinImage = "common/background.png";

struct SkinChoice {
    enum class Kind { Default, Image, Colour };
    Kind kind = Kind::Default;
    // A picture of the skin (relative to the skin folder) or a file the user chose (absolute).
    std::string image = kDefaultSkinImage;
    uint32_t colour = 0;  // 0xAARRGGBB

    bool operator==(const SkinChoice&) const = default;
};

// ConfigDir() + "main.ini".
std::string SkinChoicePath();

// The stored choice. A file that is not a settings file (text of sections and key=value lines)
// is kept aside and reads as the default, as do values that cannot be used: an unknown flag, an
// image path that leaves the skin folder, a colour that is not #AARRGGBB. Whether the image
// can be drawn is for the window to find out.
SkinChoice ReadSkinChoice(const std::string& path);
// Stores the choice, keeping the file's other sections. False when it could not be written.
bool WriteSkinChoice(const std::string& path, const SkinChoice& choice);

}  // namespace tavro
