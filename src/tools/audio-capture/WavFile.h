// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace tavro::tools {

// What a WAV file holds, as far as reading it needs.
struct WavFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    uint64_t frames = 0;
};

// Reads the sound of a WAV file as mono samples of -1..1, piece by piece. It takes RIFF WAVE
// files of integer PCM (8, 16, 24 or 32 bits) or floating point (32 or 64 bits), also in the
// extensible layout, with 1 to 32 channels (mixed down) and 8 to 384 kHz; anything else is
// refused with the reason.
class WavReader {
  public:
    WavReader() = default;
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // False with a message naming the file and what is wrong with it.
    bool Open(const std::string& path, std::string* error);
    const WavFormat& Format() const { return format_; }
    // Fills `out` with the next frames; returns how many there were (0 at the end).
    size_t Read(std::span<float> out);
    // Back to the first frame.
    void Rewind();

  private:
    std::FILE* file_ = nullptr;
    WavFormat format_;
    long dataStart_ = 0;
    uint64_t framesLeft_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace tavro::tools
