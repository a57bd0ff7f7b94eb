// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/lighting/KeyboardEffects.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/lighting/LightEffects.h"

namespace tavro {

namespace {

// Builds the reverse of KeyMatrix, from light position to its column and row. Walking columns and
// rows from the last down means the lowest column, then the lowest row, holding a position is
// written last and kept. Positions no cell holds keep the default cell with column -1, and matrix
// entries at or above kMaxLights are skipped.
constexpr std::array<MatrixCell, kMaxLights> MakeCells() {
    std::array<MatrixCell, kMaxLights> cells{};
    for (int c = kColumns - 1; c >= 0; --c) {  // backwards: the first cell of a position wins
        for (int r = kRows - 1; r >= 0; --r) {
            const uint8_t light = KeyMatrix[c][r];
            if (light < kMaxLights) cells[light] = {static_cast<int8_t>(c), static_cast<int8_t>(r)};
        }
    }
    return cells;
}
// Built once at compile time and read by CellOf.
constexpr std::array<MatrixCell, kMaxLights> kCells = MakeCells();

// Marks each value that occurs in LedOrder. The table has one entry per uint8_t value, so
// LookupLed can index it with any byte without a range check; kNoLight entries stay unmarked.
constexpr std::array<bool, 256> MakeInLedOrder() {
    std::array<bool, 256> in{};
    for (uint8_t light : LedOrder) {
        if (light != kNoLight) in[light] = true;
    }
    return in;
}
constexpr std::array<bool, 256> kInLedOrder = MakeInLedOrder();

// The twelve cells of the cross around a key: four direct neighbours, then the six cells two
// steps away diagonally or vertically, then the two cells two columns away.
struct Offset {
    int dc;
    int dr;
};
constexpr Offset kCross[12] = {{0, -1},  {0, 1},  {-1, 0}, {1, 0}, {0, -2}, {0, 2},
                               {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-2, 0}, {2, 0}};
// TriggerCross picks by index with these bounds: on a press, offsets 0-3 gain 150, offsets 4-9
// gain 90, and offsets 10 and 11 gain 60.
constexpr int kDirectNeighbours = 4;
constexpr int kFarNeighbours = 10;  // offsets from here on are the two-column ones

// The key light in a matrix cell, or -1 outside the matrix or where no key light is.
int KeyLightAt(int column, int row) {
    // Checks the bounds before reading KeyMatrix, so offsets past the matrix edge never index
    // outside it; entries at or above kKeyLights give -1 as well.
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return -1;
    const uint8_t light = KeyMatrix[column][row];
    return light < kKeyLights ? light : -1;
}

uint8_t RandomHue(LightState& s) {
    // Gives a hue from 0 to kWheelCycle - 1, taken from the state's random source.
    return static_cast<uint8_t>(s.Random() % kWheelCycle);
}

// The sum is taken in int, so it saturates instead of wrapping: level 200 plus 90 gives 255, not
// 34.
uint8_t AddCapped(uint8_t level, int add) {
    return static_cast<uint8_t>(std::min(255, level + add));
}

// Lights the key lights 0-125 with the hue colour (or single colour) at the brightness scaled by
// each light's level.
void PaintByLevel(LightState& s) {
    // Brightness is read once per pass, and each light's level then scales it, so the level alone
    // sets how bright a key appears compared with the others.
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    for (int i = 0; i < kKeyLights; ++i) {
        PaintLight(s, i, HueColor(s, s.lightHues[i]), ScaleBy(brightness, s.lightLevels[i]));
    }
}

// Decays every key light with `curve`, then paints it by its level.
void DecayAndPaint(LightState& s, uint8_t curve) {
    // Decay runs before painting, so a level set to 255 on this pass is already painted one decay
    // step lower: with any curve other than 0 or 29, 255 is shown as 215.
    for (int i = 0; i < kKeyLights; ++i)
        DecayLevel(s, i, curve);
    PaintByLevel(s);
}

// The same for the key lights of LedOrder only, in its order.
void DecayAndPaintSnake(LightState& s, uint8_t curve) {
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    // Lights absent from LedOrder are neither decayed nor painted here and keep their last colour;
    // a light listed twice decays twice per pass.
    for (uint8_t light : LedOrder) {
        if (light >= kKeyLights) continue;
        DecayLevel(s, light, curve);
        PaintLight(s, light, HueColor(s, s.lightHues[light]),
                   ScaleBy(brightness, s.lightLevels[light]));
    }
}

// Bit r of the result is set when any of the four ripple fronts occupies row r of the column.
uint8_t PlanesAt(const LightState& s, int column) {
    return s.ripplePlanes[0][column] | s.ripplePlanes[1][column] | s.ripplePlanes[2][column] |
           s.ripplePlanes[3][column];
}

// Seeding the same bits in every plane gives one spot that AdvanceRipple spreads in all four
// diagonal directions.
void SetInAllPlanes(LightState& s, int column, uint8_t bits) {
    for (auto& plane : s.ripplePlanes)
        plane[column] |= bits;
}

// Lights one position for the intro: level 255 and, with MultiColor, a random hue.
void LightUp(LightState& s, uint8_t light) {
    if (light >= kKeyLights) return;
    s.lightLevels[light] = 255;
    // Without MultiColor the light keeps its current hue.
    if (s.lightInfo.MultiColor) s.lightHues[light] = RandomHue(s);
}

}  // namespace

// Out-of-range positions give the default cell with column -1, which the callers here check before
// they use the row.
MatrixCell CellOf(int position) {
    return position >= 0 && position < kMaxLights ? kCells[position] : MatrixCell{};
}

// Returns the value unchanged when LedOrder lists it and kNoLight otherwise; callers then keep
// only results below kKeyLights.
uint8_t LookupLed(uint8_t value) {
    return kInLedOrder[value] ? value : kNoLight;
}

// ---- Entry points ----

void RestartKeyboardEffect(LightState& s, uint8_t mode, std::span<const LightColor> customColors) {
    // The whole reset and the mode's setup happen under lightLock, so a step routine run under the
    // same lock never sees a half-reset effect.
    std::lock_guard lock(s.lightLock);
    ResetEffect(s);
    // ResetEffect has already zeroed levels, hues and ripple planes, so each case only adds its
    // own starting pattern to a blank state.
    switch (mode) {
        case 13:
            SeedRippleCentre(s);
            break;
        case 14:
            InitDiagonal(s);
            break;
        case 15:
            InitColumnPattern(s);
            break;
        case 16:
            SeedRippleLeft(s);
            break;
        case 19: {
            // Copies only as many colours as both spans hold. A shorter custom list leaves the
            // remaining lightColors as they were, because ResetEffect does not clear them, and a
            // longer one is cut off.
            const size_t n = std::min(customColors.size(), s.lightColors.size());
            std::copy_n(customColors.begin(), n, s.lightColors.begin());
            break;
        }
        default:
            InitRainbowHues(s);
            break;
    }
}

void OnKeyEvent(LightState& s, int keyCode, int action) {
    // Other actions return before the lock is taken.
    if (action != 1 && action != 2) return;
    if (keyCode < 0 || keyCode >= 255) return;  // 255 marks positions without a slot
    std::lock_guard lock(s.lightLock);
    // Linear search over all positions. The first position mapped to keyCode reacts, any later
    // duplicate is ignored, and an unmapped code does nothing.
    for (int p = 0; p < kMaxLights; ++p) {
        if (s.keySlotMap[p] == keyCode) {
            TriggerReactive(s, p, action);
            return;
        }
    }
}

// ---- Restart and planes ----

void ResetEffect(LightState& s) {
    // Twinkle counters, keyDown flags, effectStep and lightColors are not touched here, so they
    // carry over into the restarted effect.
    s.effectPhase = 0;
    s.rippleCounter = 0;
    std::memset(s.lightHues, 0, sizeof s.lightHues);
    std::memset(s.spotState, 0, sizeof s.spotState);
    std::memset(s.lightLevels, 0, sizeof s.lightLevels);
    std::memset(s.ripplePlanes, 0, sizeof s.ripplePlanes);
    ResetAudioHistory(s);
}

void ResetAudioHistory(LightState& s) {
    std::memset(s.audioLevels, 0, sizeof s.audioLevels);
    std::memset(s.columnFlags, 1, sizeof s.columnFlags);  // every flag starts set
}

// Hues step by 33, or by 97 from any sum in 160-222, with uint8_t wrap: 0, 33, 66, 99, 132, 165,
// then 165 + 97 = 262 wraps to 6, and 6, 39, ... follows. A sum below 160 grows to at most 192 and
// one in 160-222 wraps below 64, so no hue exceeds 192.
void InitRainbowHues(LightState& s) {
    uint8_t sum = 0;
    for (uint8_t& hue : s.lightHues) {
        hue = sum;
        sum = static_cast<uint8_t>(sum + (sum >= 160 && sum <= 222 ? 97 : 33));
    }
}

// Gives each cell a twinkle counter that falls with column and row, and a hue of 6 per column. The
// counter starts at 192 - 8 * column and drops row + 1 times, by 35, or by 98 where dropping 35
// would give 192 or more. Column 0 gives rows 0-4 the counters 157, 122, 87, 52 and 17; row 5 gets
// 17 - 98, which wraps to 175.
void InitDiagonal(LightState& s) {
    for (int k = 0; k < kColumns; ++k) {
        for (int r = 0; r < kRows; ++r) {
            const uint8_t light = KeyMatrix[k][r];
            if (light >= kMaxLights) continue;
            uint8_t counter = static_cast<uint8_t>(192 - 8 * k);
            for (int row = 0; row <= r; ++row) {
                const uint8_t lowered = static_cast<uint8_t>(counter - 35);
                counter = lowered < 192 ? lowered : static_cast<uint8_t>(counter - 98);
            }
            s.twinkle[light] = counter;
            s.lightHues[light] = static_cast<uint8_t>(6 * k);
        }
    }
}

// Starting levels come per cell from ColumnPattern, with a hue of 6 per column; only key lights
// are set.
void InitColumnPattern(LightState& s) {
    for (int k = 0; k < kColumns; ++k) {
        for (int r = 0; r < kRows; ++r) {
            const uint8_t light = KeyMatrix[k][r];
            if (light >= kKeyLights) continue;
            s.lightLevels[light] = ColumnPattern[k][r];
            s.lightHues[light] = static_cast<uint8_t>(6 * k);
        }
    }
}

// Bit 0x01 is row 0 of column 1.
void SeedRippleLeft(LightState& s) {
    SetInAllPlanes(s, 1, 0x01);
}

// Bit 0x40 is row 6 of column 9; planes 0 and 1 shift it one row lower on each AdvanceRipple.
void SeedRippleCentre(LightState& s) {
    SetInAllPlanes(s, 9, 0x40);
}

// Lights each cell that any front occupies at level 255, with a new random hue under MultiColor.
// The step routines run it before AdvanceRipple, so a front is shown where it stands and then
// moved.
void SpreadRipple(LightState& s) {
    for (int c = 0; c < kColumns; ++c) {
        const uint8_t bits = PlanesAt(s, c);
        for (int r = 0; r < kRows; ++r) {
            const uint8_t light = KeyMatrix[c][r];
            if (!(bits & (1u << r)) || light >= kMaxLights) continue;
            s.lightLevels[light] = 255;
            if (s.lightInfo.MultiColor) s.lightHues[light] = RandomHue(s);
        }
    }
}

// next is filled from the old planes and copied back afterwards; updating in place would let a bit
// read a neighbour column that has already moved on this pass, and travel several columns at once.
// A lone plane-0 bit at row 3 of column 5 becomes row 2 of column 5 plus row 3 of column 4, so
// each front widens as it moves. Columns outside the matrix read as 0, and bits shifted past
// either end of the byte are lost.
void AdvanceRipple(LightState& s) {
    // Plane 0 moves up and left, 1 up and right, 2 down and right, 3 down and left.
    uint8_t next[4][kColumns];
    for (int c = 0; c < kColumns; ++c) {
        const int left = c - 1;
        const int right = c + 1;
        auto at = [&](int plane, int column) -> uint8_t {
            return column >= 0 && column < kColumns ? s.ripplePlanes[plane][column] : 0;
        };
        next[0][c] = static_cast<uint8_t>(at(0, c) >> 1 | at(0, right));
        next[1][c] = static_cast<uint8_t>(at(1, c) >> 1 | at(1, left));
        next[2][c] = static_cast<uint8_t>(at(2, c) << 1 | at(2, left));
        next[3][c] = static_cast<uint8_t>(at(3, c) << 1 | at(3, right));
    }
    std::memcpy(s.ripplePlanes, next, sizeof next);
}

// Only planes 1 and 3 survive. They are shifted one column, right and left, with their rows kept,
// so fronts run horizontally along their row. memmove is used because source and destination
// overlap; the column entering at each end is cleared and the one leaving is dropped.
void SlideRipple(LightState& s) {
    std::memset(s.ripplePlanes[0], 0, kColumns);
    std::memset(s.ripplePlanes[2], 0, kColumns);
    uint8_t* right = s.ripplePlanes[1];
    uint8_t* left = s.ripplePlanes[3];
    std::memmove(right + 1, right, kColumns - 1);
    right[0] = 0;
    std::memmove(left, left + 1, kColumns - 1);
    left[kColumns - 1] = 0;
}

// ---- Triggers ----

void TriggerReactive(LightState& s, int position, int action) {
    // The current effect picks the reaction; for any other SelectItem, key events change nothing.
    switch (s.lightInfo.SelectItem) {
        case 25:
            TriggerCross(s, position, action);
            break;
        case 8:
        case 9:
            TriggerRipple(s, position, action);
            break;
        case 7:
            TriggerSpot(s, position, action);
            break;
        default:
            break;
    }
}

void TriggerRipple(LightState& s, int position, int action) {
    // Only presses start a ripple; releases are ignored.
    if (action != 1) return;
    const MatrixCell cell = CellOf(position);
    if (cell.column < 0) return;
    // Marks the key's row in its column in every plane, so the next SpreadRipple lights the key
    // itself and AdvanceRipple carries it outward.
    SetInAllPlanes(s, cell.column, static_cast<uint8_t>(1u << cell.row));
}

void TriggerSpot(LightState& s, int position, int action) {
    if (position < 0 || position >= kMaxLights) return;
    // Records press (1) or release (2) for LightSpots, which raises levels while 1 and lowers them
    // while 2. A press and a release both flash the key at 255 with a new hue.
    s.spotState[position] = static_cast<uint8_t>(action);
    s.lightLevels[position] = 255;
    s.lightHues[position] = RandomHue(s);
}

void TriggerCross(LightState& s, int position, int action) {
    // Only key lights react; positions at or above kKeyLights are dropped before the matrix
    // lookup.
    if (position < 0 || position >= kKeyLights) return;
    const MatrixCell cell = CellOf(position);
    if (cell.column < 0) return;
    // On a press the key goes to 255 and is marked held, and every key of its cross gains by
    // distance, capped at 255: a direct neighbour at 120 becomes 255, and a diagonal cell at 100
    // becomes 190. All of them are marked 1, so LightSpots keeps raising them.
    if (action == 1) {
        s.spotState[position] = 1;
        s.keyDown[position] = 1;
        s.lightLevels[position] = 255;
        for (int n = 0; n < 12; ++n) {
            const int light = KeyLightAt(cell.column + kCross[n].dc, cell.row + kCross[n].dr);
            if (light < 0) continue;
            const int gain = n < kDirectNeighbours ? 150 : n < kFarNeighbours ? 90 : 60;
            s.spotState[light] = 1;
            s.lightLevels[light] = AddCapped(s.lightLevels[light], gain);
        }
    } else if (action == 2) {
        for (int n = 0; n < 12; ++n) {
            const int c = cell.column + kCross[n].dc;
            const int r = cell.row + kCross[n].dr;
            const int light = KeyLightAt(c, r);
            if (light < 0 || LightNeighbour(s, c, r, position)) continue;
            const int loss = n < kDirectNeighbours ? 15 : 90;
            s.spotState[light] = 2;
            s.lightLevels[light] = static_cast<uint8_t>(std::max(0, s.lightLevels[light] - loss));
        }
        // The released key keeps state 1, and so keeps rising, while another held key lies in or
        // around its cell.
        if (!LightNeighbour(s, cell.column, cell.row, position)) s.spotState[position] = 2;
        s.keyDown[position] = 0;
    }
}

bool LightNeighbour(const LightState& s, int column, int row, int position) {
    // Cells outside the matrix, or without a key light, never count as held.
    auto held = [&](int c, int r) {
        const int light = KeyLightAt(c, r);
        return light >= 0 && light != position && s.keyDown[light] == 1;
    };
    if (held(column, row)) return true;
    for (const Offset& o : kCross) {
        if (held(column + o.dc, row + o.dr)) return true;
    }
    return false;
}

// ---- Step routines ----

void KeyboardBreathCycle(LightState& s) {
    const LightRecord& info = s.lightInfo;
    // The phase always runs forward and wraps from 127 to 0; unlike LightBreathCycle, Fx has no
    // effect here.
    s.effectPhase = s.effectPhase >= 127 ? 0 : static_cast<uint8_t>(s.effectPhase + 1);
    const uint8_t alpha = ScaleBy(BreathCurve[s.effectPhase], BrightnessOf(info.Light));
    for (int k = 0; k < kColumns; ++k) {
        // With MultiColor each column takes the wheel entry 7 * column, so the keys of a column
        // share a colour, and every key shares the same breathing alpha.
        const Rgb c = info.MultiColor ? ColorWheel[7 * k] : SingleColor(info);
        for (int r = 0; r < kRows; ++r) {
            if (KeyMatrix[k][r] < kKeyLights) PaintLight(s, KeyMatrix[k][r], c, alpha);
        }
    }
}

void KeyboardStatic(LightState& s) {
    const LightRecord& info = s.lightInfo;
    const uint8_t brightness = BrightnessOf(info.Light);
    // Without MultiColor every key light gets the single colour and the ring tables are not read.
    if (!info.MultiColor) {
        for (int i = 0; i < kKeyLights; ++i)
            PaintLight(s, i, SingleColor(info), brightness);
        return;
    }
    for (int ring = 0; ring < 12; ++ring) {
        // Ring 0 takes wheel entry 138 and each further ring 12 lower, down to 6 for ring 11. Key
        // lights in no ring are left unpainted, and ring entries not in LedOrder are dropped by
        // LookupLed.
        const Rgb c = ColorWheel[150 - 12 * (ring + 1)];
        for (uint8_t entry : RingMatrix[ring]) {
            const uint8_t light = LookupLed(entry);
            if (light < kKeyLights) PaintLight(s, light, c, brightness);
        }
    }
}

void LightColumnWave(LightState& s) {
    Wave w = StartWave(s, 7, 7);
    // The wave steps once per column, including columns without key lights, so colours follow the
    // column index and every key in a column matches.
    for (int k = 0; k < kColumns; ++k, w.Next()) {
        for (int r = 0; r < kRows; ++r) {
            if (KeyMatrix[k][r] < kKeyLights) PaintLight(s, KeyMatrix[k][r], w.Color(), w.Alpha());
        }
    }
}

void LightRowWave(LightState& s) {
    // Here the wave steps once per row, by 24 on the wheel or 12 on the curve.
    Wave w = StartWave(s, 24, 12);
    for (int r = 0; r < kRows; ++r, w.Next()) {
        for (int k = 0; k < kColumns; ++k) {
            if (KeyMatrix[k][r] < kKeyLights) PaintLight(s, KeyMatrix[k][r], w.Color(), w.Alpha());
        }
    }
}

void LightSnakeWave(LightState& s) {
    Wave w = StartWave(s, 5, 5, 0);
    // The wave steps only after a key light is painted, so skipped LedOrder entries leave no gap
    // in the colour sequence.
    for (uint8_t light : LedOrder) {
        if (light >= kKeyLights) continue;
        PaintLight(s, light, w.Color(), w.Alpha());
        w.Next();
    }
}

void LightSnakeFill(LightState& s) {
    // The walk wraps within the table's 170 entries in both directions.
    s.effectPhase = AdvancePhase(s.lightInfo.Fx, 170, s.effectPhase, 1);
    // One entry of FillOrder is lit per pass, at 254; DecayAndPaintSnake then fades each lit key
    // after the walk has passed it.
    const uint8_t lit = FillOrder[s.effectPhase];
    if (lit < kKeyLights) s.lightLevels[lit] = 254;
    DecayAndPaintSnake(s, 21);
}

namespace {
// One twinkle pass along LedOrder over the given counters; a counter that reaches the end of
// TwinkleCurve starts a new twinkle with a new hue.
void Twinkle(LightState& s, uint8_t* counters, int advance) {
    // Counters are advanced in an int, so a counter near 255 cannot wrap before the comparison.
    // Any result at or past kWheelCycle restarts the twinkle at 0 with a new random hue, and the
    // counter then indexes TwinkleCurve for the light's alpha. Lights outside LedOrder are left
    // unchanged.
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    for (uint8_t light : LedOrder) {
        if (light >= kKeyLights) continue;
        int next = counters[light] + advance;
        if (next >= kWheelCycle) {
            next = 0;
            s.lightHues[light] = RandomHue(s);
        }
        counters[light] = static_cast<uint8_t>(next);
        PaintLight(s, light, HueColor(s, s.lightHues[light]),
                   ScaleBy(brightness, TwinkleCurve[next]));
    }
}
}  // namespace

void LightTwinkle(LightState& s) {
    // Uses the separate twinkle counters, which InitDiagonal sets per cell.
    Twinkle(s, s.twinkle, 1);
}

void LightTwinkleFast(LightState& s) {
    // Uses lightLevels as the twinkle counters, stepping by 2, so the levels a restart leaves
    // become each light's starting offset.
    Twinkle(s, s.lightLevels, 2);
}

void LightStars(LightState& s) {
    // Six random picks per pass; the same light can be picked twice and simply stays at 255.
    // StarPositions indexes StarOrder, so only lights listed there can flash.
    for (int n = 0; n < 6; ++n) {
        const uint8_t light = StarOrder[StarPositions[s.Random() % std::size(StarPositions)]];
        s.lightLevels[light] = 255;
        s.lightHues[light] = RandomHue(s);
    }
    // Curve 10 uses the general decay table, so a new star is painted at 215 on the pass it
    // appears.
    DecayAndPaint(s, 10);
}

void LightRings(LightState& s) {
    Wave w = StartWave(s, 7, 7, 0);
    // One wave step per ring, whatever the ring holds, so neighbouring rings always differ by the
    // same step.
    for (int ring = 0; ring < 12; ++ring, w.Next()) {
        for (uint8_t entry : RingMatrix[ring]) {
            const uint8_t light = LookupLed(entry);
            if (light < kKeyLights) PaintLight(s, light, w.Color(), w.Alpha());
        }
    }
}

void LightColumnFlow(LightState& s) {
    const LightRecord& info = s.lightInfo;
    const uint8_t brightness = BrightnessOf(info.Light);
    s.effectPhase = AdvancePhase(info.Fx, kWheelCycle, s.effectPhase, 1);
    for (int k = 0; k < kColumns; ++k) {
        Rgb c;
        uint8_t alpha;
        // With MultiColor each column takes a wheel hue 2 further per column, at full brightness.
        // Otherwise all columns share the single colour and TwinkleCurve, 8 further per column,
        // sets the alpha. At phase 10, column 3 uses wheel entry 16 or curve entry 34.
        if (info.MultiColor) {
            c = ColorWheel[(s.effectPhase + 2 * k) % kWheelCycle];
            alpha = brightness;
        } else {
            c = SingleColor(info);
            alpha = ScaleBy(brightness, TwinkleCurve[(s.effectPhase + 8 * k) % kWheelCycle]);
        }
        for (int r = 0; r < kRows; ++r) {
            if (KeyMatrix[k][r] < kKeyLights) PaintLight(s, KeyMatrix[k][r], c, alpha);
        }
    }
}

void LightRippleLoop(LightState& s) {
    // A front that has come back to its seed cell alone starts the next round.
    if (PlanesAt(s, 1) == 0x01) SetInAllPlanes(s, 1, 0x01);
    if (PlanesAt(s, 22) == 0x40) SetInAllPlanes(s, 22, 0x40);
    SpreadRipple(s);
    AdvanceRipple(s);
    DecayAndPaintSnake(s, 16);
}

void LightRippleHue(LightState& s) {
    SpreadRipple(s);
    AdvanceRipple(s);
    // Every key's hue moves 7 along the wheel per pass; a hue that would pass kWheelCycle restarts
    // at 0 instead of carrying over.
    for (int i = 0; i < kKeyLights; ++i) {
        DecayLevel(s, i, 8);
        s.lightHues[i] = AdvancePhase(1, kWheelCycle, s.lightHues[i], 7);
    }
    PaintByLevel(s);
}

void LightRippleBounce(LightState& s) {
    // Column 9 holding only bit 0x01, or only bit 0x40, across all planes means a front has come
    // back alone to the seed column, and the same bit is seeded again.
    const uint8_t seed = PlanesAt(s, 9);
    if (seed == 0x01 || seed == 0x40) SetInAllPlanes(s, 9, seed);
    // The counter runs 0, 1, 2, so the fronts spread and move every second pass while decay runs
    // every pass.
    if (++s.rippleCounter > 1) {
        s.rippleCounter = 0;
        SpreadRipple(s);
        AdvanceRipple(s);
    }
    DecayAndPaint(s, 13);
}

void LightRipple(LightState& s) {
    SpreadRipple(s);
    // SlideRipple moves fronts only along their rows, so key presses here light horizontal runs.
    SlideRipple(s);
    DecayAndPaint(s, 9);
}

void LightIntro(LightState& s) {
    // The intro keeps its stage in rippleCounter and its counter in effectPhase, both of which
    // ResetEffect zeroes, so a restart begins at stage 0.
    uint8_t& stage = s.rippleCounter;
    uint8_t& counter = s.effectPhase;
    switch (stage) {
        case 0:
            // Stage 0 lights one IntroRows entry per pass for 20 passes.
            for (uint8_t light : IntroRows[counter % 20])
                LightUp(s, light);
            if (++counter >= 20) {
                counter = 0;
                stage = 1;
            }
            break;
        case 1:
            // Stage 1 lights IntroPairs entries for 31 passes (counter 0-30, the table index
            // wrapping at 16), then waits until light 72 has faded to 0.
            if (counter <= 30) {
                for (uint8_t light : IntroPairs[counter % 16])
                    LightUp(s, light);
                ++counter;
            } else if (s.lightLevels[72] == 0) {
                stage = 2;
                counter = 0;
            }
            break;
        case 2:
            // Stage 2 seeds one ripple at position 52; stage 3 spreads it until light 124 lights,
            // and the last stage waits for 124 to fade before starting over.
            TriggerRipple(s, 52, 1);
            stage = 3;
            break;
        case 3:
            SpreadRipple(s);
            AdvanceRipple(s);
            if (s.lightLevels[124] != 0) stage = 4;
            break;
        default:
            if (s.lightLevels[124] == 0) {
                stage = 0;
                counter = 0;
            }
            break;
    }
    // Decay and paint run at every stage, so waiting stages still fade.
    DecayAndPaint(s, 22);
}

void LightRain(LightState& s) {
    const LightRecord& info = s.lightInfo;
    // Walks the 52 rows of RainTable, forward or backward by Fx.
    s.effectPhase = AdvancePhase(info.Fx, 52, s.effectPhase, 1);
    for (uint8_t light : RainTable[s.effectPhase]) {
        if (light >= kKeyLights) continue;
        s.lightLevels[light] = 255;
        s.lightHues[light] = 0;
    }
    const uint8_t brightness = BrightnessOf(info.Light);
    // Each pass every key loses 5 of level and gains 3 of hue, capped at 255: a drop lit on this
    // pass shows level 250 and hue 3, and after 10 passes 205 and 30. With MultiColor the hue
    // alone sets the colour at full brightness and the level is unused; otherwise the level scales
    // the single colour.
    for (int i = 0; i < kKeyLights; ++i) {
        s.lightLevels[i] = static_cast<uint8_t>(std::max(0, s.lightLevels[i] - 5));
        s.lightHues[i] = AddCapped(s.lightHues[i], 3);
        if (info.MultiColor) {
            PaintLight(s, i, ColorWheel[s.lightHues[i]], brightness);
        } else {
            PaintLight(s, i, SingleColor(info), ScaleBy(brightness, s.lightLevels[i]));
        }
    }
}

void LightSpots(LightState& s) {
    // Held spots (1) rise 15 per pass up to 255 and released ones (2) fall 5 down to 0, so a
    // released key at 255 needs 51 passes to go dark; state 0 leaves the level as it is.
    for (int i = 0; i < kKeyLights; ++i) {
        if (s.spotState[i] == 1) {
            s.lightLevels[i] = AddCapped(s.lightLevels[i], 15);
        } else if (s.spotState[i] == 2) {
            s.lightLevels[i] = static_cast<uint8_t>(std::max(0, s.lightLevels[i] - 5));
        }
    }
    PaintByLevel(s);
}

void LightRainbowFlow(LightState& s) {
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    // All kMaxLights hues advance, wrapping to 0 at kWheelCycle, though only key lights are
    // painted.
    for (int i = 0; i < kMaxLights; ++i) {
        const int next = s.lightHues[i] + 1;
        s.lightHues[i] = next >= kWheelCycle ? 0 : static_cast<uint8_t>(next);
    }
    for (int i = 0; i < kKeyLights; ++i)
        PaintLight(s, i, ColorWheel[s.lightHues[i]], brightness);
}

void LightZoneColor(LightState& s) {
    const uint8_t zone = s.lightInfo.ZZCCLedMode;
    // ZZCCLedMode 1, 2 and 3 pick fixed wheel entries; any other value, 0 included, gives entry
    // 174.
    const uint8_t hue = zone == 1 ? 25 : zone == 2 ? 70 : zone == 3 ? 95 : 174;
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    for (int i = 0; i < kKeyLights; ++i)
        PaintLight(s, i, ColorWheel[hue], brightness);
}

void ApplyCustomBrightness(LightState& s) {
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    // Only alpha changes, so the colours copied in by RestartKeyboardEffect stay; lights past
    // kKeyLights or LightCount are left alone.
    const int n = std::min(kKeyLights, s.LightCount());
    for (int i = 0; i < n; ++i)
        s.lightColors[i].a = brightness;
}

void ApplyBrightness(LightState& s) {
    const uint8_t brightness = BrightnessOf(s.lightInfo.Light);
    // Every entry of lightColors gets the brightness, not only the key lights.
    for (LightColor& c : s.lightColors)
        c.a = brightness;
}

}  // namespace tavro
