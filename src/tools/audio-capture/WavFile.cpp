// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/audio-capture/WavFile.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavro::tools {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 32;
constexpr int kMinRate = 8000, kMaxRate = 384000;

// Assembles 1 to 4 bytes, lowest first, into an unsigned value.
uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// One sample of the data as -1..1.
float Sample(const uint8_t* p, const WavFormat& f) {
    if (f.isFloat) {
        if (f.bitsPerSample == 32) {
            const uint32_t u = Le(p, 4);
            float v;
            std::memcpy(&v, &u, 4);
            return v;
        }
        // The low 32 bits come first in the file, then the high ones; memcpy reinterprets the bits
        // as a double.
        const uint64_t u = uint64_t(Le(p, 4)) | uint64_t(Le(p + 4, 4)) << 32;
        double v;
        std::memcpy(&v, &u, 8);
        return float(v);
    }
    switch (f.bitsPerSample) {
        case 8:
            // 0 gives -1, 128 gives 0 and 255 gives 0.992.
            return (float(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV samples are unsigned
        case 16:
            return float(int16_t(Le(p, 2))) / 32768.0f;
        case 24:
            // Shifting left then arithmetic right sign-extends 24 bits: bytes FF FF FF give
            // 0xFFFFFF00 = -256, then -1, so the sample is -1 / 8388608.
            return float(int32_t(Le(p, 3) << 8) >> 8) / 8388608.0f;
        default:
            return float(double(int32_t(Le(p, 4))) / 2147483648.0);
    }
}

}  // namespace

WavReader::~WavReader() {
    if (file_) std::fclose(file_);
}

bool WavReader::Open(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        if (file_) std::fclose(file_);
        file_ = nullptr;
        return false;
    };
    // A reader may be reopened: the old file is closed and the format cleared, so a failed Open
    // leaves no stale format.
    if (file_) std::fclose(file_);
    format_ = WavFormat();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return fail(std::strerror(errno));
    struct stat st {};
    // Only regular files pass, because the frame count below relies on st_size.
    if (::fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a file");

    uint8_t riff[12];
    if (std::fread(riff, 1, 12, file_) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail("not a WAV file (no RIFF WAVE header)");

    bool haveFormat = false;
    uint16_t code = 0;
    int blockAlign = 0;
    uint32_t dataSize = 0;
    while (true) {
        uint8_t head[8];
        if (std::fread(head, 1, 8, file_) != 8)
            return fail(haveFormat ? "no data chunk" : "no fmt chunk");
        const uint32_t size = Le(head + 4, 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // The bounds keep the chunk within the fmt buffer and guarantee the 16 bytes read
            // below.
            if (size < 16 || size > 1024) return fail("damaged fmt chunk");
            uint8_t fmt[1024];
            if (std::fread(fmt, 1, size, file_) != size) return fail("damaged fmt chunk");
            code = uint16_t(Le(fmt, 2));
            format_.channels = int(Le(fmt + 2, 2));
            format_.sampleRate = int(Le(fmt + 4, 4));
            blockAlign = int(Le(fmt + 12, 2));
            format_.bitsPerSample = int(Le(fmt + 14, 2));
            if (code == kFormatExtensible) {
                // The real format is the first two bytes of the sub-format GUID.
                if (size < 40) return fail("damaged extensible fmt chunk");
                // Offset 24 is the start of the sub-format inside the 40-byte extensible chunk.
                code = uint16_t(Le(fmt + 24, 2));
            }
            haveFormat = true;
            if (size & 1) std::fseek(file_, 1, SEEK_CUR);  // chunks are padded to even sizes
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) return fail("the data chunk comes before the fmt chunk");
            dataSize = size;
            break;
        } else if (std::fseek(file_, long(size) + (size & 1), SEEK_CUR) != 0) {
            return fail("damaged chunk");
        }
    }

    if (code == kFormatFloat) {
        format_.isFloat = true;
        if (format_.bitsPerSample != 32 && format_.bitsPerSample != 64)
            return fail("unsupported floating-point sample size of " +
                        std::to_string(format_.bitsPerSample) + " bits (32 or 64 are read)");
    } else if (code == kFormatPcm) {
        const int b = format_.bitsPerSample;
        if (b != 8 && b != 16 && b != 24 && b != 32)
            return fail("unsupported PCM sample size of " + std::to_string(b) +
                        " bits (8, 16, 24 or 32 are read)");
    } else {
        char text[8];
        std::snprintf(text, sizeof text, "0x%04X", code);
        return fail(std::string("unsupported WAV encoding ") + text +
                    " (only PCM and floating point are read)");
    }
    if (format_.channels < 1 || format_.channels > kMaxChannels)
        return fail("unsupported channel count " + std::to_string(format_.channels));
    if (format_.sampleRate < kMinRate || format_.sampleRate > kMaxRate)
        return fail("unsupported sample rate " + std::to_string(format_.sampleRate) + " Hz");
    // Stereo 16-bit must have blockAlign 2 × 16 / 8 = 4. Read relies on this frame size.
    if (blockAlign != format_.channels * format_.bitsPerSample / 8)
        return fail("damaged fmt chunk (block size does not match the format)");

    // A file written while streaming may give no size or too large a one: what is there counts.
    dataStart_ = std::ftell(file_);
    const uint64_t present = uint64_t(std::max<long>(0, long(st.st_size) - dataStart_));
    const uint64_t bytes = std::min<uint64_t>(dataSize, present);
    // A streaming header of 0xFFFFFFFF followed by 1,000,000 bytes of stereo 16-bit gives
    // min(0xFFFFFFFF, 1000000) / 4 = 250000 frames.
    format_.frames = bytes / uint64_t(blockAlign);
    if (format_.frames == 0) return fail("the file holds no sound");
    framesLeft_ = format_.frames;
    return true;
}

size_t WavReader::Read(std::span<float> out) {
    if (!file_ || out.empty()) return 0;
    const size_t frameBytes = size_t(format_.channels) * size_t(format_.bitsPerSample / 8);
    // Never past the data chunk, so chunks after it are not read as sound.
    const size_t want = size_t(std::min<uint64_t>(out.size(), framesLeft_));
    buffer_.resize(want * frameBytes);
    const size_t got = std::fread(buffer_.data(), frameBytes, want, file_);
    // A short read means the file ended early, so the rest counts as gone and the next Read
    // returns 0.
    framesLeft_ = got < want ? 0 : framesLeft_ - got;
    const size_t sampleBytes = size_t(format_.bitsPerSample / 8);
    for (size_t i = 0; i < got; ++i) {
        const uint8_t* frame = buffer_.data() + i * frameBytes;
        float sum = 0;
        for (int c = 0; c < format_.channels; ++c)
            sum += Sample(frame + size_t(c) * sampleBytes, format_);
        // Channels are averaged into one mono sample: 0.5 and -0.5 give 0, which keeps the result
        // within -1..1 for samples within -1..1.
        out[i] = sum / float(format_.channels);
    }
    return got;
}

void WavReader::Rewind() {
    if (!file_) return;
    // Back to the first frame, with the full frame count from Open.
    std::fseek(file_, dataStart_, SEEK_SET);
    framesLeft_ = format_.frames;
}

}  // namespace tavro::tools
