// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The colour picker's own file, "color_option_info.config" in the user's data folder: its twenty
// preset colours with the last one chosen, and twenty favourite slots the user fills. Colours are
// 0xAARRGGBB, kept in the file as eight hexadecimal digits.

namespace tavro {

inline constexpr const char* kColourOptionFile = "color_option_info.config";

struct ColourOptions {
    static constexpr int kPresets = 20;
    static constexpr int kFavourites = 20;

    struct Favourite {
        uint32_t colour = 0xFFFFFFFF;
        bool filled = false;  // "UserData" "1": the slot holds a colour
        bool operator==(const Favourite&) const = default;
    };

    // Entries the file does not describe (or describes with something that is no colour) are
    // empty: the picker keeps what its skin shows for them.
    std::array<std::optional<uint32_t>, kPresets> presets;
    std::optional<int> selectedPreset;  // 0-19 when the file names one
    std::array<std::optional<Favourite>, kFavourites> favourites;
};

// How the file was found when it was loaded.
enum class ColourOptionsOrigin {
    User,         // the user's file
    Default,      // the user's had none: the default file became the user's
    DefaultKept,  // the user's could not be read: kept aside, the default took its place
    None,         // neither could be read: nothing to show but the skin's colours
};

// Reads and writes the file. Every write goes through the JSON file functions (atomic), and
// every save reads the file first, so that what it does not replace stays as it was.
class ColourOptionStore {
  public:
    ColourOptionStore(std::string userDir, std::string defaultDir);

    std::string Path() const;
    std::string DefaultPath() const;

    // The user's file. When it is missing or is not such a document, the default file is
    // copied over it unchanged (a damaged file is kept aside beside it first; when it cannot be
    // moved it stays, and the defaults are only shown).
    ColourOptions Load(ColourOptionsOrigin* origin = nullptr);
    // Replaces the given presets (empty ones stay as the file has them) and the preset chosen.
    bool SavePresets(const std::array<std::optional<uint32_t>, ColourOptions::kPresets>& presets,
                     int selected);
    // Replaces the given favourite slots and the favourite chosen (-1: none).
    bool SaveFavourites(const std::array<std::optional<ColourOptions::Favourite>,
                                         ColourOptions::kFavourites>& favourites,
                        int selected);

    // "FFFF0000" for opaque red; a colour read back from up to eight hexadecimal digits.
    static std::string ColourText(uint32_t argb);
    static std::optional<uint32_t> ParseColour(const std::string& text);

  private:
    std::string userDir_;
    std::string defaultDir_;
};

}  // namespace tavro
