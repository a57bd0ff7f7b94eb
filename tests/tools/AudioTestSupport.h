// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// WAV files and sounds for the tests of the audio helper and the music lighting.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/platform/Files.h"

namespace tavro::test {

struct WavSpec {
    int channels = 1;
    int rate = 48000;
    int bits = 16;
    bool isFloat = false;
    bool extensible = false;
};

inline void PutLe(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A WAV file of the interleaved samples (-1..1). Without the extensible layout the header is
// the usual 44 bytes: format code at 20, channels at 22, rate at 24, block size at 32, sample
// size at 34, data size at 40.
inline std::string WavBytes(const WavSpec& spec, const std::vector<float>& samples) {
    const int sampleBytes = spec.bits / 8;
    std::string data;
    for (float s : samples) {
        if (spec.isFloat && spec.bits == 32) {
            uint32_t u;
            std::memcpy(&u, &s, 4);
            PutLe(data, u, 4);
        } else if (spec.isFloat) {
            const double d = s;
            uint64_t u;
            std::memcpy(&u, &d, 8);
            PutLe(data, u, 8);
        } else if (spec.bits == 8) {
            data.push_back(char(uint8_t(std::lround(s * 127.0f) + 128)));
        } else {
            const double full = double(uint64_t(1) << (spec.bits - 1)) - 1;
            PutLe(data, uint64_t(int64_t(std::lround(double(s) * full))), sampleBytes);
        }
    }
    std::string fmt;
    PutLe(fmt, spec.extensible ? 0xFFFE : spec.isFloat ? 3 : 1, 2);
    PutLe(fmt, uint64_t(spec.channels), 2);
    PutLe(fmt, uint64_t(spec.rate), 4);
    PutLe(fmt, uint64_t(spec.rate * spec.channels * sampleBytes), 4);
    PutLe(fmt, uint64_t(spec.channels * sampleBytes), 2);
    PutLe(fmt, uint64_t(spec.bits), 2);
    if (spec.extensible) {
        PutLe(fmt, 22, 2);
        PutLe(fmt, uint64_t(spec.bits), 2);
        PutLe(fmt, 0, 4);  // channel mask
        PutLe(fmt, spec.isFloat ? 3 : 1, 2);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string file = "RIFF";
    PutLe(file, 4 + 8 + fmt.size() + 8 + data.size(), 4);
    file += "WAVEfmt ";
    PutLe(file, fmt.size(), 4);
    file += fmt + "data";
    PutLe(file, data.size(), 4);
    return file + data;
}

inline bool WriteWav(const std::string& path, const WavSpec& spec,
                     const std::vector<float>& samples) {
    return WriteFileAtomic(path, WavBytes(spec, samples));
}

// A sine of `frequency` Hz, mono.
inline std::vector<float> Tone(double frequency, int rate, double seconds, double amplitude) {
    std::vector<float> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return s;
}

// Bursts of noise, `burstMs` long, with silences as long between them: a sound whose
// spectrum changes from block to block, as music does.
inline std::vector<float> NoiseBursts(int rate, double seconds, int burstMs) {
    std::vector<float> s(size_t(seconds * rate));
    uint32_t seed = 12345;
    const size_t burst = size_t(rate) * size_t(burstMs) / 1000;
    for (size_t i = 0; i < s.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const bool on = (i / burst) % 2 == 0;
        s[i] = on ? float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23) * 0.8f : 0.0f;
    }
    return s;
}

}  // namespace tavro::test
