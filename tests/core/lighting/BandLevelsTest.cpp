// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/lighting/BandLevels.h"
#include "core/lighting/LightState.h"

using namespace tavro;

// The block is 500 int32 values passed as raw bytes. The expected levels follow level = (old level
// + size of the changes of the group's first four values) / 4. Here that is (0 + 4·4) / 4 = 4, and
// on the repeat (4 + 0) / 4 = 1.
TEST(BandLevels, ChangesOfFourInAGroupsFirstFourValuesGiveSixteen) {
    BandLevels bands;
    // The slot list has a single entry, so only keyboard levels are expected to move while mouse
    // levels stay 0.
    const uint16_t keyboardOnly[] = {1};
    int32_t block[500] = {};
    std::fill(block, block + 4, 4);
    block[4] = 100;  // the fifth value of each group is not used
    bands.ProcessSpectrum({reinterpret_cast<const uint8_t*>(block), sizeof block}, keyboardOnly,
                          nullptr, nullptr);
    EXPECT_EQ(bands.KeyboardLevels()[0], 16 / 4);
    EXPECT_EQ(bands.KeyboardLevels()[1], 0);
    EXPECT_EQ(bands.MouseLevels()[0], 0);  // no mouse in the slot list

    // The same block again: no difference, the level falls by the update rule.
    bands.ProcessSpectrum({reinterpret_cast<const uint8_t*>(block), sizeof block}, keyboardOnly,
                          nullptr, nullptr);
    EXPECT_EQ(bands.KeyboardLevels()[0], 1);
}

namespace {
// Keeps its own copy of each array it is fed, so the test can count the feeds and read their
// values after ProcessSpectrum has returned.
struct RecordingSink : AudioLevelSink {
    std::vector<std::vector<int32_t>> calls;
    void FeedAudioLevels(const int32_t* levels, size_t count) override {
        calls.emplace_back(levels, levels + count);  // reads every value it was given
    }
};
}  // namespace

// The blocks go 0, 0, 400, 400, 400, 0, and n / 3 feeds per kind are expected after block n: the
// first after the third block, a second after the sixth.
TEST(BandLevels, FeedsEachKindOnEveryThirdBlockAfterItsFirstUpdate) {
    BandLevels bands;
    const uint16_t slots[] = {1, 1, 9, 9, 2, 2, 6, 6, 3, 3, 7};
    RecordingSink keyboard, mouse;
    const int32_t values[] = {0, 0, 400, 400, 400, 0};  // every value of the block
    int32_t block[500];
    for (int n = 1; n <= 6; ++n) {
        std::fill(std::begin(block), std::end(block), values[n - 1]);
        bands.ProcessSpectrum({reinterpret_cast<const uint8_t*>(block), sizeof block}, slots,
                              &keyboard, &mouse);
        EXPECT_EQ(keyboard.calls.size(), size_t(n / 3)) << n;
        EXPECT_EQ(mouse.calls.size(), size_t(n / 3)) << n;
        // 1600 is the change of four values going from 0 to 400. Integer division turns (525 +
        // 1600) / 4 into 531.
        if (n == 3) {
            // Four updates per block with S = 1600: 400, 500, 525, 531; fed after the first.
            EXPECT_EQ(bands.KeyboardLevels()[0], 531);
            EXPECT_EQ(bands.MouseLevels()[9], 531);
        }
    }
    // The keyboard feed carries 500 entries. Only indices up to 24 carry the level; index 25 stays
    // 0 although every block value was 400.
    ASSERT_EQ(keyboard.calls[0].size(), 500u);
    EXPECT_EQ(keyboard.calls[0][0], 400);
    EXPECT_EQ(keyboard.calls[0][24], 400);
    EXPECT_EQ(keyboard.calls[0][25], 0);
    ASSERT_EQ(mouse.calls[0].size(), 499u);  // from the second value on: never past the buffer
    EXPECT_EQ(mouse.calls[0][0], 400);       // mouse band 1
}

// The first block changes every value from 0 to 8, so each group's level is (0 + 4·8) / 4 = 8.
TEST(BandLevels, ShortBlocksOverwriteOnlyTheirStartAndEmptyOnesAreIgnored) {
    BandLevels bands;
    const uint16_t keyboardOnly[] = {1};
    int32_t block[500] = {};
    std::fill(block, block + 500, 8);
    bands.ProcessSpectrum({reinterpret_cast<const uint8_t*>(block), sizeof block}, keyboardOnly,
                          nullptr, nullptr);
    EXPECT_EQ(bands.KeyboardLevels()[1], 32 / 4);

    // A one-value block moves value 0 from 8 to 0, a change of 8. Group 0 gets (8 + 8) / 4 and
    // group 1, with no change, falls to (8 + 0) / 4.
    const int32_t first = 0;  // only value 0 changes
    bands.ProcessSpectrum({reinterpret_cast<const uint8_t*>(&first), sizeof first}, keyboardOnly,
                          nullptr, nullptr);
    EXPECT_EQ(bands.KeyboardLevels()[0], (8 + 8) / 4);
    EXPECT_EQ(bands.KeyboardLevels()[1], (8 + 0) / 4);

    // An empty span leaves every level as it was, so group 1 keeps its 2.
    bands.ProcessSpectrum({}, keyboardOnly, nullptr, nullptr);
    EXPECT_EQ(bands.KeyboardLevels()[1], 2);

    // 3000 bytes are 750 values. In the first 500, value 0 is already 0 and values 1 to 3 drop
    // from 8, which gives group 0 a change of 24.
    std::vector<uint8_t> tooLong(3000, 0);
    bands.ProcessSpectrum(tooLong, keyboardOnly, nullptr, nullptr);  // cut at 500 values
    EXPECT_EQ(bands.KeyboardLevels()[0], (4 + 0 + 8 + 8 + 8) / 4);
    EXPECT_EQ(bands.KeyboardLevels()[1], (2 + 32) / 4);
}

// LightStateAudioSink writes the fed values into the state's audioLevels by index. Only indices 0
// and 24 are checked here.
TEST(BandLevels, KeyboardSinkFeedsTheLightState) {
    LightState s(kMaxLights);
    LightStateAudioSink sink(s);
    std::vector<int32_t> out(500, 0);
    out[0] = 11;
    out[24] = 12;
    out[25] = 13;
    sink.FeedAudioLevels(out.data(), out.size());
    EXPECT_EQ(s.audioLevels[0], 11);
    EXPECT_EQ(s.audioLevels[24], 12);
}
