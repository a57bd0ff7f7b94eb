// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/lighting/LightState.h"

// The keyboard's music pictures, drawn from the band levels that the music input feeds.

namespace tavro {

// Number of band levels a keyboard keeps.
inline constexpr int kAudioLevels = 25;
// The music pictures a music light record can choose (AudioMode 0-6).
inline constexpr int kMusicPictures = 7;

// Bar height of a band level: 600 - v x 600 / 2000, or 500 when v x 600 / 2000 is above 600.
int BarHeight(int32_t level);
// The same without the 500 rule (negative for loud levels).
int RawBarHeight(int32_t level);

// Takes new band levels (takes lightLock). At most 25 are kept; levels not given read as 0. In
// music mode 2 (ripples) they are consumed at once and seed a ripple at key 51 each time the
// running total of their loudness reaches 71.
void FeedAudioLevels(LightState& s, const int32_t* levels, size_t count);

// The music step of light mode 29: the picture chosen by AudioMode (0 A, 1 D, 2 H, 3 E, 4 F,
// 5 B, 6 G; others nothing). Each picture consumes the band levels.
void LightMusic(LightState& s);
void MusicA(LightState& s);  // a vertical bar per column
void MusicB(LightState& s);  // six horizontal bars from the left
void MusicD(LightState& s);  // two bars per row from the middle
void MusicE(LightState& s);  // rings around the centre, more of them the louder
void MusicF(LightState& s);  // a falling peak per column
void MusicG(LightState& s);  // rows growing from alternate edges
void MusicH(LightState& s);  // ripples seeded by the beat

}  // namespace tavro
