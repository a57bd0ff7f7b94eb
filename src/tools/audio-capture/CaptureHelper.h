// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/ipc/PortClient.h"
#include "core/platform/WorkerThread.h"
#include "tools/audio-capture/AudioSource.h"

// tavro-audio-capture: the helper that feeds the program's music lighting. It connects to the
// program's message port under the title the program sends its audio requests to, and while
// the program asks for it sends a spectrum block of what the computer plays (or of a WAV file)
// every 20 ms.

namespace tavro::tools {

// The requests ("{...EBE19}", wParam) the program sends, and what the helper does with them.
enum AudioRequest : int64_t {
    kRequestHello = 0,  // lParam: the program's process id
    kRequestSend = 1,   // send spectrum blocks (opens the source first when needed)
    kRequestPause = 2,  // send no more blocks
    kRequestOpen = 3,   // open the sound source and start analysing it
    kRequestClose = 4,  // close the sound source
    kRequestLeave = 5,  // the program is ending: so does the helper
    // The values of the main window's tuning sliders (lParam): the sensitivity of the bass,
    // the middle and the treble of the spectrum, in percent (ApplySensitivity).
    kRequestTuneRed = 6,
    kRequestTuneGreen = 7,
    kRequestTuneBlue = 8,
};
// The music colour the program sends as a copy of data (the chosen colour group's levels). It
// belongs to the lighting: the helper checks it, the spectrum does not depend on it.
inline constexpr uint64_t kMusicColourDwData = 10;

// Blocks per second.
inline constexpr int kBlocksPerSecond = 50;

// Exit codes.
inline constexpr int kCaptureExitOk = 0, kCaptureExitFailed = 1, kCaptureExitUsage = 2;

class CaptureHelper {
  public:
    CaptureHelper(std::unique_ptr<AudioSource> source, std::string portPath);
    ~CaptureHelper();
    CaptureHelper(const CaptureHelper&) = delete;
    CaptureHelper& operator=(const CaptureHelper&) = delete;

    // Connects and registers, then serves the program's requests until the program goes away,
    // asks the helper to leave, or Abort is called. Returns an exit code; `error` tells why it
    // could not start.
    int Run(std::string* error);
    // Ends Run soon. Safe in a signal handler.
    void Abort() { control_.Abort(); }
    // The capture thread did not end within its bound and was left running: nothing it uses
    // may be destroyed.
    bool CaptureLost() const { return captureLost_; }

  private:
    // False when the helper is to end.
    bool Handle(const PortMessage& message);
    void StartCapture();
    // False when the capture thread missed its bound.
    bool StopCapture();
    // The capture thread: reads the source, analyses it and sends the blocks over a
    // connection of its own, so that the requests never wait for the sound. It owns what it
    // uses (a thread that misses its bound goes on alone).
    using Sensitivity = std::array<std::atomic<int>, 3>;
    static void Capture(AudioSource& source, const std::string& portPath,
                        const std::atomic<bool>& sending, const Sensitivity& sensitivity,
                        Event& stop);

    std::shared_ptr<AudioSource> source_;
    std::string portPath_;
    MessagePortClient control_;
    WorkerThread capture_{"audio capture"};
    std::shared_ptr<std::atomic<bool>> sending_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Sensitivity> sensitivity_ = std::make_shared<Sensitivity>();
    bool captureLost_ = false;
};

// The command line of tavro-audio-capture: runs the helper and returns its exit code.
int RunAudioCapture(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tavro::tools
