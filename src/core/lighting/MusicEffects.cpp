// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/MusicEffects.h"

#include <algorithm>
#include <cstring>

#include "core/lighting/KeyboardEffects.h"
#include "core/lighting/LightEffects.h"

namespace tavro {

namespace {

using Levels = int32_t[kAudioLevels];

// Every music step takes the levels out of the state, so each block is drawn once.
void Consume(LightState& s, Levels out) {
    // Copying and then zeroing means a second picture step before the next feed sees only zero
    // levels.
    std::memcpy(out, s.audioLevels, sizeof s.audioLevels);
    std::memset(s.audioLevels, 0, sizeof s.audioLevels);
}

// Silence (all levels 0) averages 600; louder input averages lower, down to 0 at level 2000, while
// levels past 4000 read as 500 again through BarHeight.
int AverageHeight(const Levels levels) {
    int64_t sum = 0;
    for (int i = 0; i < kAudioLevels; ++i)
        sum += BarHeight(levels[i]);
    return static_cast<int>(sum / kAudioLevels);
}

// Sums of consecutive levels, each divided by 3.
template <size_t N>
void Bands(const Levels levels, const int (&sizes)[N], int32_t (&bands)[N]) {
    // `next` runs on across the bands, so the sizes must add up to at most kAudioLevels: 24 and 21
    // for the two tables used. Every band is divided by 3 whatever its size.
    int next = 0;
    for (size_t b = 0; b < N; ++b) {
        int64_t sum = 0;
        for (int i = 0; i < sizes[b]; ++i)
            sum += levels[next++];
        bands[b] = static_cast<int32_t>(sum / 3);
    }
}

int LightAt(int column, int row) {
    // Positions off the grid, and matrix cells whose value is not below kKeyLights, have no light
    // and give -1.
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return -1;
    return KeyMatrix[column][row] < kKeyLights ? KeyMatrix[column][row] : -1;
}

// Decays `light` with the bar pictures' curve when its neighbour is missing or has faded below
// `below`, or always at an edge.
void DecayBeside(LightState& s, int light, int neighbour, bool edge, int below = 10) {
    // A light is held while the neighbour it leans on still has level `below` or more, so a bar
    // shrinks from its free end towards that neighbour.
    if (edge || neighbour < 0 || s.lightLevels[neighbour] < below) DecayLevel(s, light, 29);
}

// The colours of the bar pictures: foreground or wheel colour by level, the background colour
// where a light outside the bar has faded. Returns whether the wheel colour was used.
bool PaintBar(LightState& s, int light, uint8_t hue) {
    const AudioLightRecord& a = s.audioLightInfo;
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    const uint8_t level = s.lightLevels[light];
    // Levels of 9 or less show the background colour at full brightness rather than a dim
    // foreground.
    if (level <= 9) {
        PaintLight(s, light, {a.BkColorR, a.BkColorG, a.BkColorB}, brightness);
        return false;
    }
    const bool wheel = a.SevenColorFlags != 0;
    PaintLight(s, light, wheel ? ColorWheel[hue] : Rgb{a.FgColorR, a.FgColorG, a.FgColorB},
               ScaleBy(brightness, level));
    return wheel;
}

uint8_t WheelAt(int phase, int offset) {
    return static_cast<uint8_t>((phase + offset) % kWheelCycle);
}

void AdvanceMusicPhase(LightState& s) {
    s.effectPhase = AdvancePhase(s.lightInfo.Fx, kWheelCycle, s.effectPhase, 1);
}

}  // namespace

namespace {
// Heights far beyond any drawable bar are cut, so that the pictures' arithmetic stays in range
// whatever levels arrive.
int CutHeight(int64_t h) {
    return static_cast<int>(std::clamp<int64_t>(h, -1000000, 1000000));
}
}  // namespace

int BarHeight(int32_t level) {
    const int64_t q = int64_t(level) * 600 / 2000;
    // Worked values: level 1000 gives q 300 and height 300; level 3000 gives q 900 and height 500;
    // level -2000 gives q -600 and height 1200.
    return q > 600 ? 500 : CutHeight(600 - q);
}

int RawBarHeight(int32_t level) {
    // Level 4000 gives 600 - 1200 = -600 here, where BarHeight would give 500.
    return CutHeight(600 - int64_t(level) * 600 / 2000);
}

void FeedAudioLevels(LightState& s, const int32_t* levels, size_t count) {
    std::lock_guard lock(s.lightLock);
    // A null pointer takes no levels, and at most kAudioLevels are copied whatever `count` says.
    const size_t n = levels ? std::min<size_t>(count, kAudioLevels) : 0;
    // Clearing first makes every level not given read as 0 instead of keeping the previous block.
    std::memset(s.audioLevels, 0, sizeof s.audioLevels);
    std::copy_n(levels, n, s.audioLevels);
    // Outside light mode 29 with AudioMode 2 the levels stay in the state for the next picture
    // step to consume.
    if (s.deviceLight.mode != 29 || s.audioLightInfo.AudioMode != 2) return;

    Levels now;
    Consume(s, now);
    // Silence (average 600) gives 0 and an average of 0 gives 25; an average of 300 gives 25 - 12
    // = 13.
    const int beat = std::clamp(25 - AverageHeight(now) * 25 / 600, 0, 25);
    s.rippleTotal += beat;
    // With beats of 25 the total reaches 75 on the third feed; it then restarts from 0 and one
    // ripple is started.
    if (s.rippleTotal >= 71) {
        s.rippleTotal = 0;
        TriggerRipple(s, 51, 1);
    }
}

void LightMusic(LightState& s) {
    // An AudioMode outside 0-6 draws nothing, and the levels then stay unconsumed.
    switch (s.audioLightInfo.AudioMode) {
        case 0:
            MusicA(s);
            break;
        case 1:
            MusicD(s);
            break;
        case 2:
            MusicH(s);
            break;
        case 3:
            MusicE(s);
            break;
        case 4:
            MusicF(s);
            break;
        case 5:
            MusicB(s);
            break;
        case 6:
            MusicG(s);
            break;
        default:
            break;
    }
}

void MusicA(LightState& s) {
    Levels levels;
    Consume(s, levels);
    AdvanceMusicPhase(s);
    for (int c = 0; c < kColumns; ++c) {
        // Silence gives (600 + 100) * 6 / 600 = 7; level 2000 gives 100 * 6 / 600 = 1. Rows at or
        // below `top` in index are lit, and division rounds negative values towards zero, so loud
        // levels light every row.
        const int top = (RawBarHeight(levels[c]) + 100) * 6 / 600;
        for (int r = 0; r < kRows; ++r) {
            const int light = LightAt(c, r);
            if (light < 0) continue;
            // A light holds while the one above it is still lit; the top row always fades, so a
            // bar drops from its top.
            DecayBeside(s, light, LightAt(c, r - 1), r == 0);
            if (r >= top) s.lightLevels[light] = 255;
            PaintBar(s, light, WheelAt(s.effectPhase, 10 * (c + 1)));
        }
    }
}

void MusicB(LightState& s) {
    Levels levels;
    Consume(s, levels);
    static constexpr int kSizes[6] = {2, 3, 3, 4, 5, 7};
    int32_t bands[6];
    Bands(levels, kSizes, bands);
    AdvanceMusicPhase(s);
    for (int r = 0; r < kRows; ++r) {
        // Row r takes band 5 - r. Silence (height 600) gives 23 - 16100 / 600 = -3, lighting
        // nothing; height 0 gives 23 - 3 = 20, lighting columns 0 to 20.
        const int end = 23 - (BarHeight(bands[5 - r]) * 23 + 2300) / 600;
        for (int c = 0; c < kColumns; ++c) {
            const int light = LightAt(c, r);
            if (light < 0) continue;
            // Columns 21 and above always fade; the others hold while their right neighbour is
            // lit.
            DecayBeside(s, light, LightAt(c + 1, r), c >= 21);
            if (c <= end) s.lightLevels[light] = 255;
            PaintBar(s, light, WheelAt(s.effectPhase, 3 * (c + 1)));
        }
    }
}

void MusicD(LightState& s) {
    Levels levels;
    Consume(s, levels);
    AdvanceMusicPhase(s);
    // effectStep walks the 25 levels by one per call, and k moves 3 further per row, so the left
    // bars sample a rotating choice of levels while the right bars always use level 2r + 1.
    s.effectStep = AdvancePhase(s.lightInfo.Fx, kAudioLevels, s.effectStep, 1);
    int k = s.effectStep;
    for (int r = 0; r < kRows; ++r) {
        k = (k + 3) % kAudioLevels;
        // Height 600 gives 14 and height 0 gives 2: columns from leftStart to 8 are lit, so the
        // bar grows from the middle towards the left edge.
        const int leftStart = (BarHeight(levels[k]) * 12 + 1200) / 600;
        // Height 600 gives 7 and height 0 gives 19: columns 9 to rightEnd are lit, so silence
        // lights none of them.
        const int rightEnd = 21 - (BarHeight(levels[2 * r + 1]) * 12 + 1200) / 600;
        for (int c = 0; c < kColumns; ++c) {
            const int light = LightAt(c, r);
            if (light < 0) continue;
            if (c <= 8) {
                DecayBeside(s, light, LightAt(c - 1, r), c == 0);
                if (c >= leftStart) s.lightLevels[light] = 255;
            } else {
                DecayBeside(s, light, LightAt(c + 1, r), c >= 21);
                if (c <= rightEnd) s.lightLevels[light] = 255;
            }
            PaintBar(s, light, WheelAt(s.effectPhase, 7 * (c + 1)));
        }
    }
}

void MusicE(LightState& s) {
    Levels levels;
    Consume(s, levels);
    // Silence gives 20 and an average of 0 gives 0; the wheel then advances by that amount, moving
    // faster the quieter the input is.
    const int quiet = std::clamp(AverageHeight(levels) * 20 / 600, 0, 20);
    s.effectPhase =
        AdvancePhase(s.lightInfo.Fx, kWheelCycle, s.effectPhase, static_cast<uint8_t>(quiet));
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    for (int ring = 0; ring < 12; ++ring) {
        // Rings below 20 - quiet are lit: none in silence, 10 at an average of 300, and all 12
        // once the average is 240 or less.
        const bool lit = ring < 20 - quiet;
        const Rgb color = ColorWheel[WheelAt(s.effectPhase, 9 * (ring + 1))];
        for (uint8_t entry : RingMatrix[ring]) {
            // Ring entries go through LookupLed, and results that are not key lights are skipped.
            const uint8_t light = LookupLed(entry);
            if (light >= kKeyLights) continue;
            if (lit) {
                s.lightLevels[light] = 255;
                PaintLight(s, light, color, brightness);
            } else {
                DecayLevel(s, light, 0);
                // An unlit ring only fades: its alpha follows the decaying level while the colour
                // it had stays.
                s.lightColors[light].a = ScaleBy(brightness, s.lightLevels[light]);
            }
        }
    }
}

void MusicF(LightState& s) {
    Levels levels;
    Consume(s, levels);
    AdvanceMusicPhase(s);
    for (int c = 0; c < kColumns; ++c) {
        const int bottom = LightAt(c, kRows - 1);
        if (bottom < 0) continue;
        int32_t& peakFalling = s.columnFlags[c];
        // A column stays in its falling state until its bottom light has faded below 10, and only
        // then can a new peak be lit.
        if (peakFalling && s.lightLevels[bottom] < 10) peakFalling = 0;
        // effectStep is read here but only MusicD advances it.
        const int level = levels[(s.effectStep + c + 1) % kAudioLevels];
        const int top = std::max(0, (RawBarHeight(level) + 100) * 6 / 600);
        int peak = -1;
        // The peak is the first row from `top` downwards that has a light; the max above keeps the
        // search from starting at a negative row.
        for (int r = top; r < kRows && peak < 0; ++r) {
            if (LightAt(c, r) >= 0) peak = r;
        }
        for (int r = 0; r < kRows; ++r) {
            const int light = LightAt(c, r);
            if (light < 0) continue;
            DecayBeside(s, light, LightAt(c, r - 1), r == 0, 5);
            if (r == peak && !peakFalling) s.lightLevels[light] = 255;
            PaintBar(s, light, s.lightHues[light]);
        }
        // Once a column has a peak it is marked falling, so later calls do not relight it at once.
        if (peak >= 0) peakFalling = 1;
    }
}

void MusicG(LightState& s) {
    Levels levels;
    Consume(s, levels);
    static constexpr int kSizes[6] = {2, 2, 3, 4, 5, 5};
    int32_t bands[6];
    Bands(levels, kSizes, bands);
    AdvanceMusicPhase(s);
    for (int r = 0; r < kRows; ++r) {
        // Silence gives 23 and height 0 gives 0. Even rows light columns n and up, odd rows
        // columns 0 to 23 - n, so the louder the band the longer the row.
        const int n = BarHeight(bands[r]) * 23 / 600;
        const bool fromRight = r % 2 == 0;
        uint8_t hue = s.effectPhase;
        for (int c = 0; c < kColumns; ++c) {
            const int light = LightAt(c, r);
            if (light < 0) continue;
            if (fromRight) {
                DecayBeside(s, light, LightAt(c - 1, r), c <= 1);
                if (c >= n) s.lightLevels[light] = 255;
            } else {
                DecayBeside(s, light, LightAt(c + 1, r), c >= 21);
                if (c <= 23 - n) s.lightLevels[light] = 255;
            }
            // The hue moves 2 only after a light actually took the wheel colour, so lit lights
            // along a row step through the wheel and background lights do not use up hue steps.
            if (PaintBar(s, light, hue)) hue = WheelAt(hue, 2);
        }
    }
}

void MusicH(LightState& s) {
    Levels levels;
    Consume(s, levels);
    // The levels are only cleared here; the ripples themselves are started in FeedAudioLevels.
    SpreadRipple(s);
    AdvanceRipple(s);
    for (int i = 0; i < kKeyLights; ++i) {
        DecayLevel(s, i, 29);
        // Every light's hue moves 9 wheel steps per call, so colours keep turning while the ripple
        // levels fade.
        s.lightHues[i] = WheelAt(s.lightHues[i], 9);
        PaintBar(s, i, s.lightHues[i]);
    }
}

}  // namespace tavro
