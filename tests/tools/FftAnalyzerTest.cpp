// SPDX-License-Identifier: GPL-2.0-or-later
// The audio helper's spectrum and its WAV input, in this process.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "test_support/TempDir.h"
#include "tools/AudioTestSupport.h"
#include "tools/audio-capture/FftAnalyzer.h"
#include "tools/audio-capture/WavFile.h"

using namespace tavro;
using namespace tavro::test;
using namespace tavro::tools;

namespace {

// The top of the value range; AllWithin and the bounds test hold every spectrum value to 0..kMax.
constexpr int32_t kMax = SpectrumAnalyzer::kMaxValue;

// A fresh analyzer per call, so nothing pushed for an earlier case is still in its window when the
// next case is computed.
SpectrumBlock SpectrumOf(const std::vector<float>& samples) {
    SpectrumAnalyzer analyzer;
    analyzer.Push(samples);
    return analyzer.Compute();
}

// Index of the largest value; std::max_element returns the first of equal maxima, so a tie reports
// the lower bin.
size_t Peak(const SpectrumBlock& b) {
    return size_t(std::max_element(b.begin(), b.end()) - b.begin());
}

// The value a sine of this amplitude gives in the middle of its bin.
int32_t Expected(double amplitude) {
    // Maps decibels linearly onto the range: kFloorDb gives 0 and 0 dB gives kMax. So amplitude
    // 1.0 gives exactly kMax, and amplitude 0.5 (about -6.02 dB) sits 6.02 / -kFloorDb of the
    // range below the top. The int32_t cast truncates toward zero.
    const double db = 20 * std::log10(amplitude);
    return int32_t((db - SpectrumAnalyzer::kFloorDb) / -SpectrumAnalyzer::kFloorDb * kMax);
}

// True when no value falls below 0 or above kMax, however wild the input was.
bool AllWithin(const SpectrumBlock& b) {
    return std::all_of(b.begin(), b.end(), [](int32_t v) { return v >= 0 && v <= kMax; });
}

}  // namespace

TEST(Spectrum, PureToneLandsInItsBin) {
    const struct {
        int rate;
        double frequency;
        double amplitude;
    } cases[] = {
        {48000, 21 * 48000.0 / 1024, 0.5},   // the middle of bin 21
        {48000, 1000, 0.5},                  // between bins 21 and 22: nearer 21
        {44100, 440, 0.1},                   // bin 10.2
        {48000, 450 * 48000.0 / 1024, 1.0},  // high up, still sent
        {8000, 3000, 0.25},                  // bin 384 at a low rate
    };
    for (const auto& c : cases) {
        const SpectrumBlock b = SpectrumOf(Tone(c.frequency, c.rate, 0.2, c.amplitude));
        // The fractional bin the tone falls on. With the 1024 the case list is built on, 1000 Hz
        // at 48000 gives 21.33, so lround expects the peak at bin 21.
        const double bin = c.frequency * SpectrumAnalyzer::kFftSize / c.rate;
        const size_t peak = Peak(b);
        EXPECT_EQ(peak, size_t(std::lround(bin))) << c.frequency << " Hz at " << c.rate;
        // Between bins a tone loses up to 1.5 dB through the window.
        EXPECT_NEAR(b[peak], Expected(c.amplitude), 200) << c.frequency;
        // Bins more than 16 from the peak must be exactly 0: the window's leakage has to drop
        // under the floor. Writing i + 16 < peak rather than i < peak - 16 keeps the size_t
        // subtraction from wrapping when the peak is below 16, as for 440 Hz in bin 10.
        for (size_t i = 0; i < b.size(); ++i)
            if (i + 16 < peak || i > peak + 16) {
                EXPECT_EQ(b[i], 0) << c.frequency << " bin " << i;
            }
    }
    // Two tones: two peaks, nothing between them.
    std::vector<float> two = Tone(100 * 48000.0 / 1024, 48000, 0.1, 0.3);
    // Both tones sit on exact bin centres, so neither loses level to the window and the tolerance
    // below can be tighter; their sum peaks at 0.6, inside -1..1.
    const std::vector<float> other = Tone(300 * 48000.0 / 1024, 48000, 0.1, 0.3);
    for (size_t i = 0; i < two.size(); ++i)
        two[i] += other[i];
    const SpectrumBlock b = SpectrumOf(two);
    EXPECT_NEAR(b[100], Expected(0.3), 50);
    EXPECT_NEAR(b[300], Expected(0.3), 50);
    // Bin 200 lies 100 bins from each tone, far past any leakage, so it must be silent.
    EXPECT_EQ(b[200], 0);
}

TEST(Spectrum, SilenceGivesZeros) {
    const SpectrumBlock zeros{};
    SpectrumAnalyzer analyzer;
    EXPECT_EQ(analyzer.Compute(), zeros);  // nothing heard yet
    analyzer.Push(std::vector<float>(3000, 0.0f));
    EXPECT_EQ(analyzer.Compute(), zeros);

    // A loud sound is forgotten once a window's worth of silence followed it...
    const std::vector<float> halfWindow(SpectrumAnalyzer::kFftSize / 2, 0.0f);
    // 0.05 s at 48000 Hz is 2400 samples, more than a window of tone. The two half-windows after
    // it show that only the latest kFftSize samples count: the spectrum turns to zeros just when
    // the tone has left them all.
    analyzer.Push(Tone(1000, 48000, 0.05, 1.0));
    EXPECT_NE(analyzer.Compute(), zeros);
    analyzer.Push(halfWindow);
    EXPECT_NE(analyzer.Compute(), zeros);
    analyzer.Push(halfWindow);
    EXPECT_EQ(analyzer.Compute(), zeros);
    // ... or at once on Reset.
    analyzer.Push(Tone(1000, 48000, 0.05, 1.0));
    // Reset drops the pushed tone, so Compute has no samples to look at.
    analyzer.Reset();
    EXPECT_EQ(analyzer.Compute(), zeros);
    // Sound far below the floor is silence too.
    EXPECT_EQ(SpectrumOf(Tone(1000, 48000, 0.05, 1e-5)), zeros);
}

TEST(Spectrum, LoudnessIsBounded) {
    const size_t n = 4096;
    std::vector<float> square(n), dc(n, 1.0f), overdriven(n), broken(n);
    std::vector<float> noise = NoiseBursts(48000, 0.1, 5);
    for (size_t i = 0; i < n; ++i) {
        // Alternating 24-sample runs make a 48-sample period, 1000 Hz at 48000, with strong
        // harmonics.
        square[i] = (i / 24) % 2 ? 1.0f : -1.0f;
        // Samples up to ±6000, far outside -1..1, and zero wherever i is a multiple of 7.
        overdriven[i] = (i % 2 ? 1000.0f : -1000.0f) * float(i % 7);
        // NaN and infinity mixed with a finite 0.5: the spectrum must still stay in range and
        // still show something above zero.
        broken[i] = i % 3 == 0   ? std::numeric_limits<float>::quiet_NaN()
                    : i % 3 == 1 ? std::numeric_limits<float>::infinity()
                                 : 0.5f;
    }
    for (const std::vector<float>* samples : {&square, &dc, &overdriven, &noise, &broken}) {
        const SpectrumBlock b = SpectrumOf(*samples);
        EXPECT_TRUE(AllWithin(b));
        EXPECT_GT(*std::max_element(b.begin(), b.end()), 0);
    }
    // Overdriven input saturates at exactly kMax rather than wrapping or going past it.
    EXPECT_EQ(SpectrumOf(overdriven)[Peak(SpectrumOf(overdriven))], kMax);
    // Louder is higher, step by step, up to the top of the range.
    int32_t previous = -1;
    // Each amplitude is 20 dB above the one before, so every step must raise bin 21 strictly.
    for (double amplitude : {0.001, 0.01, 0.1, 1.0}) {
        const SpectrumBlock b = SpectrumOf(Tone(21 * 48000.0 / 1024, 48000, 0.1, amplitude));
        EXPECT_GT(b[21], previous) << amplitude;
        previous = b[21];
    }
    // Amplitude 1.0 on a bin centre is 0 dB, where Expected gives kMax, so the last step lands at
    // the top.
    EXPECT_NEAR(previous, kMax, 2);
}

TEST(Spectrum, BlocksAreLittleEndianValues) {
    const int32_t values[] = {1, -1, 0x01020304};
    // Each value becomes four bytes, lowest first; -1 is four 0xff bytes.
    EXPECT_EQ(EncodeValues(values), std::string("\x01\0\0\0\xff\xff\xff\xff\x04\x03\x02\x01", 12));
    // 2000 bytes is 500 values of four bytes, the length of a SpectrumBlock.
    EXPECT_EQ(EncodeValues(SpectrumBlock{}).size(), 2000u);
}

// ---- WAV input -------------------------------------------------------------------------------

TEST(WavInput, ReadsEveryEncodingItTakes) {
    TempDir dir;
    // Two channels, mixed down: (0.5 + 0.25) / 2, (-0.5 + 0) / 2, ...
    const std::vector<float> stereo = {0.5f, 0.25f, -0.5f, 0.0f, 1.0f, -1.0f};
    // The expected means of the stereo frames; the 0.01 tolerance below covers 8-bit samples,
    // whose step of 1/127 is about 0.008.
    const std::vector<float> mono = {0.375f, -0.25f, 0.0f};
    // Integer samples of 8, 16, 24 and 32 bits, floats of 32 and 64 bits, and the extensible
    // header with integer and with float samples.
    const WavSpec specs[] = {
        {2, 44100, 8, false, false}, {2, 48000, 16, false, false}, {2, 96000, 24, false, false},
        {2, 8000, 32, false, false}, {2, 48000, 32, true, false},  {2, 48000, 64, true, false},
        {2, 48000, 16, false, true}, {2, 48000, 32, true, true},
    };
    for (const WavSpec& spec : specs) {
        // One path for all specs: each WriteWav replaces the file the previous spec wrote.
        const std::string path = dir.Path() + "sound.wav";
        ASSERT_TRUE(WriteWav(path, spec, stereo));
        WavReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(path, &error)) << error;
        EXPECT_EQ(reader.Format().sampleRate, spec.rate);
        // Six interleaved samples over two channels make three frames.
        EXPECT_EQ(reader.Format().frames, 3u);
        // Read in pieces, and again after a rewind.
        for (int pass = 0; pass < 2; ++pass) {
            // Filled with 9.0 so a slot Read did not write stays visible; Read counts frames, each
            // mixed down to one float.
            std::vector<float> got(5, 9.0f);
            EXPECT_EQ(reader.Read(std::span<float>(got).first(2)), 2u);
            // Two frames were taken, so only one is left although three slots are offered; the
            // Read after it returns 0 at the end.
            EXPECT_EQ(reader.Read(std::span<float>(got).subspan(2)), 1u);
            EXPECT_EQ(reader.Read(got), 0u);
            for (size_t i = 0; i < mono.size(); ++i)
                EXPECT_NEAR(got[i], mono[i], 0.01) << spec.bits << " bits, sample " << i;
            // Back to the first frame, so the second pass must read the same three values.
            reader.Rewind();
        }
    }

    // Chunks before the sound are skipped, odd ones with their pad byte; a data size that
    // was never filled in (a file written while streaming) reads what is there.
    std::string file = WavBytes({}, {0.5f, -0.5f});
    // The fmt chunk of the 44-byte header ends at 36. The LIST chunk goes there: 8 bytes of id and
    // size 3, three bytes of body and one pad byte, 12 in all.
    file.insert(36, std::string("LIST\x03\0\0\0abc\0", 12));
    // The data chunk's id now starts at 48, so its size field is at 52.
    file.replace(48 + 4, 4, "\xff\xff\xff\xff");
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "streamed.wav", file));
    WavReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(dir.Path() + "streamed.wav", &error)) << error;
    // Two 16-bit mono samples remain after the header, so the reader counts 2 frames from what the
    // file holds.
    EXPECT_EQ(reader.Format().frames, 2u);
}

TEST(WavInput, RefusesWhatItCannotPlayAndSaysWhy) {
    TempDir dir;
    // Default spec (one channel, 16 bits, 48000 Hz) with two samples: 48 bytes, laid out as
    // WavBytes' comment gives.
    const std::string good = WavBytes({}, {0.5f, -0.5f});
    // Overwrites bytes in place from offset at, keeping the file's length.
    auto patched = [&](size_t at, std::string bytes) {
        std::string f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    // The offsets follow the 44-byte header: "block" sets a block size of 4 where one 16-bit
    // channel needs 2, "nodata" ends just after the fmt chunk, "nofmt" drops the fmt chunk so data
    // follows WAVE directly, and "short" ends inside the fmt chunk.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text", "hello, not a sound file at all", "not a WAV file"},
        {"rf64", patched(0, "RF64"), "not a WAV file"},
        {"adpcm", patched(20, std::string("\x02\0", 2)), "unsupported WAV encoding 0x0002"},
        {"mulaw", patched(20, std::string("\x07\0", 2)), "unsupported WAV encoding 0x0007"},
        {"12bit", patched(34, std::string("\x0c\0", 2)), "unsupported PCM sample size of 12"},
        {"float16", patched(20, std::string("\x03\0", 2)),
         "unsupported floating-point sample size of 16"},
        {"nochannels", patched(22, std::string("\0\0", 2)), "unsupported channel count 0"},
        {"slow", patched(24, std::string("\xe8\x03\0\0", 4)), "unsupported sample rate 1000 Hz"},
        {"block", patched(32, std::string("\x04\0", 2)), "block size does not match"},
        {"nodata", good.substr(0, 36), "no data chunk"},
        {"nofmt", good.substr(0, 12) + good.substr(36), "the data chunk comes before"},
        {"empty", WavBytes({}, {}), "holds no sound"},
        {"short", good.substr(0, 30), "damaged fmt chunk"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Path() + c.name + ".wav";
        ASSERT_TRUE(WriteFileAtomic(path, c.bytes));
        WavReader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(path, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // rfind(path, 0) == 0 holds only when the message begins with the file's path.
        EXPECT_EQ(error.rfind(path, 0), 0u) << "the message names the file: " << error;
    }
    WavReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(dir.Path() + "missing.wav", &error));
    // The message carries the system's own text for a missing file.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // A folder is refused as well; only the failure is checked here, not the message.
    EXPECT_FALSE(reader.Open(dir.Path(), &error));  // a folder
}

TEST(Sensitivity, ScalesEachRangeWithinTheValueRange) {
    // At 48 kHz a value is 46.875 Hz wide: values 0-5 are the bass, 6-42 the middle.
    SpectrumBlock block;
    // 4000 in every value, so each range's result shows its percentage directly.
    block.fill(4000);
    // 4000 at 50 % gives 2000 in the bass, and at 0 % gives 0 in the middle.
    ApplySensitivity(block, {50, 0, 300}, 48000);
    EXPECT_EQ(block[0], 2000);
    EXPECT_EQ(block[5], 2000);
    EXPECT_EQ(block[6], 0);
    EXPECT_EQ(block[42], 0);
    EXPECT_EQ(block[43], 8000);  // 300 % is taken as the top, 200 %
    block.fill(kMax);
    // At 200 % a value of kMax would double, so the middle range must clamp at kMax; the top at
    // 100 % stays as it is.
    ApplySensitivity(block, {100, 200, 100}, 48000);
    EXPECT_EQ(block[20], kMax);
    EXPECT_EQ(block[499], kMax);
}
