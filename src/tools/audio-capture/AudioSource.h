// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "tools/audio-capture/WavFile.h"

struct pa_simple;

namespace tavro {
class Event;
}

namespace tavro::tools {

// Where the sound comes from: mono samples of -1..1 at the source's rate, delivered as fast as
// the sound plays.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // Opens the source (again after Close); false with the reason.
    virtual bool Open(std::string* error) = 0;
    virtual void Close() = 0;
    virtual int SampleRate() const = 0;
    // Fills `out` once that much sound has played. Returns the number of samples (fewer only
    // at the end of a file), 0 at the end of the input or when `stop` was set, -1 when the
    // source failed (see Error).
    virtual int Read(std::span<float> out, Event& stop) = 0;
    // Whether opening again after a failure may help (a sound server that starts later).
    virtual bool MayComeBack() const = 0;
    const std::string& Error() const { return error_; }

  protected:
    std::string error_;
};

// What the computer plays: the monitor source of the default sink of the PulseAudio (or
// PipeWire) server. A read waits for the sound, which never takes longer than the read is long.
class MonitorSource final : public AudioSource {
  public:
    static constexpr int kRate = 48000;
    ~MonitorSource() override;
    bool Open(std::string* error) override;
    void Close() override;
    int SampleRate() const override { return kRate; }
    int Read(std::span<float> out, Event& stop) override;
    bool MayComeBack() const override { return true; }

  private:
    pa_simple* stream_ = nullptr;
};

// A WAV file played in real time, once or over and over.
class WavSource final : public AudioSource {
  public:
    // The file is checked by Open.
    WavSource(std::string path, bool loop) : path_(std::move(path)), loop_(loop) {}
    bool Open(std::string* error) override;
    void Close() override {}
    int SampleRate() const override { return reader_.Format().sampleRate; }
    int Read(std::span<float> out, Event& stop) override;
    bool MayComeBack() const override { return false; }

  private:
    std::string path_;
    bool loop_;
    WavReader reader_;
    std::chrono::steady_clock::time_point start_;
    uint64_t delivered_ = 0;
};

}  // namespace tavro::tools
