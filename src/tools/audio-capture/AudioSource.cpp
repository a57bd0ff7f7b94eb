// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/audio-capture/AudioSource.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include "core/platform/Event.h"

namespace tavro::tools {

// ---- The monitor of the default sink ------------------------------------------------------

MonitorSource::~MonitorSource() {
    Close();
}

bool MonitorSource::Open(std::string* error) {
    // Closing first means a second Open releases the earlier stream instead of leaking it, and a
    // failed Open leaves stream_ null.
    Close();
    // Mono 32-bit float in native byte order, so a read fills the caller's float span directly.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(kRate), 1};
    // Short fragments: a read returns as soon as a block's worth of sound is there.
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    // 48000 / 50 = 960 samples of 4 bytes = 3840 bytes, 20 ms of sound, so the server hands over
    // data in block-sized pieces.
    buffer.fragsize = uint32_t(kRate / 50 * sizeof(float));
    // uint32_t(-1) leaves a field to the server's default.
    buffer.tlength = buffer.prebuf = buffer.minreq = uint32_t(-1);
    int code = 0;
    // "@DEFAULT_MONITOR@" names the monitor of whichever sink is the default, so what the computer
    // plays is captured rather than an input device.
    stream_ = pa_simple_new(nullptr, "tavro-audio-capture", PA_STREAM_RECORD, "@DEFAULT_MONITOR@",
                            "music lighting", &spec, nullptr, &buffer, &code);
    if (!stream_) {
        error_ = std::string("cannot capture what the computer plays: ") + pa_strerror(code);
        if (error) *error = error_;
        return false;
    }
    return true;
}

void MonitorSource::Close() {
    if (stream_) pa_simple_free(stream_);
    stream_ = nullptr;
}

int MonitorSource::Read(std::span<float> out, Event& stop) {
    // stop is checked only before the read, because pa_simple_read blocks until the whole span is
    // filled; stopping can take up to one read's length.
    if (stop.IsSet()) return 0;
    int code = 0;
    // Reading a closed source also counts as a failure, so the caller's close-and-reopen path
    // handles both cases.
    if (!stream_ || pa_simple_read(stream_, out.data(), out.size_bytes(), &code) < 0) {
        error_ = std::string("the sound server went away: ") +
                 (stream_ ? pa_strerror(code) : "not open");
        return -1;
    }
    return int(out.size());
}

// ---- A WAV file ---------------------------------------------------------------------------

bool WavSource::Open(std::string* error) {
    if (!reader_.Open(path_, &error_)) {
        if (error) *error = error_;
        return false;
    }
    start_ = std::chrono::steady_clock::now();
    delivered_ = 0;
    return true;
}

int WavSource::Read(std::span<float> out, Event& stop) {
    // The samples are there once they have played, as from a sound card.
    const auto due = start_ + std::chrono::microseconds((delivered_ + out.size()) * 1000000 /
                                                        uint64_t(SampleRate()));
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    // The wait is rounded up to whole ms and is 0 when behind. A stop during the wait returns 0,
    // as at the end of the input.
    if (stop.Wait(int(std::max<int64_t>(0, wait.count())))) return 0;
    size_t got = reader_.Read(out);
    // A looping file fills the rest of the span from its start. Open refused files without frames.
    while (loop_ && got < out.size()) {
        reader_.Rewind();
        got += reader_.Read(out.subspan(got));
    }
    delivered_ += got;
    return int(got);
}

}  // namespace tavro::tools
