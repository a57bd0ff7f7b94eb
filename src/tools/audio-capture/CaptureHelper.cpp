// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/audio-capture/CaptureHelper.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ostream>

#include "core/ipc/PortMessage.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Folders.h"
#include "core/profiles/MusicSettings.h"
#include "tools/audio-capture/FftAnalyzer.h"

namespace tavro::tools {

namespace {

// A sound server that is not there yet (the session is still starting) is tried again.
constexpr int kReopenPauseMs = 2000;
// The bound on joining the capture thread in StopCapture.
constexpr int kCaptureJoinMs = 1000;

// A copy-of-data message: dwData tags what the bytes are, and wParam carries this process id as
// the sender.
PortMessage CopyData(uint64_t dwData, std::string data) {
    PortMessage m;
    m.name = kCopyDataMessage;
    m.wParam = ::getpid();  // the sender, as a window handle would say
    m.hasData = true;
    m.dwData = dwData;
    m.data = std::move(data);
    return m;
}

}  // namespace

CaptureHelper::CaptureHelper(std::unique_ptr<AudioSource> source, std::string portPath)
    : source_(std::move(source)), portPath_(std::move(portPath)) {
    // 100 percent is the level that ApplySensitivity leaves unchanged, so every range starts
    // untouched until the program sends its slider values.
    for (std::atomic<int>& percent : *sensitivity_)
        percent = 100;
}

CaptureHelper::~CaptureHelper() {
    // If the thread misses its bound it keeps running, but its lambda holds its own shared_ptrs to
    // the source and flags, so these outlive the helper.
    StopCapture();
}

int CaptureHelper::Run(std::string* error) {
    // Only a failure to connect or register gives kCaptureExitFailed. Every later way out of the
    // loop returns kCaptureExitOk.
    if (!control_.Connect(portPath_) || !control_.Register(kAudioHelperTitle)) {
        if (error) *error = control_.Error();
        return kCaptureExitFailed;
    }
    DebugLog("audio helper: connected");
    PortMessage message;
    while (true) {
        // 0 means the connection was told to end (Abort or the program closing the port), and a
        // negative value is an error.
        const int r = control_.Receive(&message);
        if (r == 0) {
            DebugLog("audio helper: told to end");
            break;
        }
        if (r < 0) {
            DebugLogf("audio helper: %s", control_.Error().c_str());
            break;
        }
        if (!Handle(message)) break;
    }
    // The capture thread is stopped before the control connection closes. A thread that misses its
    // bound is only marked lost here.
    StopCapture();
    control_.Close();
    return kCaptureExitOk;
}

bool CaptureHelper::Handle(const PortMessage& m) {
    // The music colour is only checked and logged; it changes nothing in the spectrum.
    if (m.name == kCopyDataMessage && m.hasData && m.dwData == kMusicColourDwData) {
        std::array<int, 3> rgb{};
        if (DecodeMusicColour(m.data, rgb))
            DebugLogf("audio helper: music colour %d %d %d", rgb[0], rgb[1], rgb[2]);
        else
            DebugLogf("audio helper: a music colour of %zu bytes is not one", m.data.size());
        return true;
    }
    // Messages of other kinds reach every client of the port; they are ignored and keep the helper
    // running.
    if (m.name != kAudioRequestMessage) return true;  // broadcasts to every client
    switch (m.wParam) {
        case kRequestHello:
            DebugLogf("audio helper: the program is process %lld",
                      static_cast<long long>(m.lParam));
            break;
        case kRequestOpen:
            StartCapture();
            break;
        case kRequestSend:
            *sending_ = true;
            StartCapture();
            break;
        case kRequestPause:
            *sending_ = false;
            break;
        case kRequestClose:
            *sending_ = false;
            // Once the thread is lost, Run ends rather than serve on with a source still in use.
            if (!StopCapture()) return false;  // a helper started afresh will do better
            break;
        case kRequestLeave:
            DebugLog("audio helper: the program is ending");
            return false;
        case kRequestTuneRed:
        case kRequestTuneGreen:
        case kRequestTuneBlue: {
            // lParam is clamped to 0..kSensitivityMax, so 350 becomes 200. wParam 6, 7 or 8 minus
            // kRequestTuneRed gives the index 0, 1 or 2 (bass, middle, treble).
            const int percent = int(std::clamp<int64_t>(m.lParam, 0, kSensitivityMax));
            (*sensitivity_)[size_t(m.wParam - kRequestTuneRed)] = percent;
            DebugLogf("audio helper: sensitivity %lld = %d%%", static_cast<long long>(m.wParam),
                      percent);
            break;
        }
        default:
            DebugLogf("audio helper: request %lld is not one of ours",
                      static_cast<long long>(m.wParam));
            break;
    }
    return true;
}

void CaptureHelper::StartCapture() {
    // A lost thread may still be reading the shared source, so no second thread is started on it.
    if (capture_.Running() || captureLost_) return;
    capture_.Stop();  // one that ended by itself (the end of a file) is joined first
    // The lambda copies the shared_ptrs rather than capturing this, so the thread owns its state
    // even if the helper goes away first.
    capture_.Start([source = source_, path = portPath_, sending = sending_,
                    sensitivity = sensitivity_](Event& stop) {
        Capture(*source, path, *sending, *sensitivity, stop);
    });
}

bool CaptureHelper::StopCapture() {
    // A read of the sound server returns within one block; the bound is for a server that hangs.
    if (!capture_.Stop(kCaptureJoinMs)) captureLost_ = true;
    return !captureLost_;
}

void CaptureHelper::Capture(AudioSource& source, const std::string& portPath,
                            const std::atomic<bool>& sending, const Sensitivity& sensitivity,
                            Event& stop) {
    // The thread uses its own connection, so a slow send never blocks the request loop on
    // control_.
    MessagePortClient data;
    if (!data.Connect(portPath)) {
        DebugLogf("audio helper: %s", data.Error().c_str());
        return;
    }
    SpectrumAnalyzer analyzer;
    std::vector<float> samples;
    // announced tracks whether the audio parameters went out during the current stretch of
    // sending.
    bool open = false, announced = false;
    // A source that stays away is tried again every pause but reported once, until it opens
    // or fails otherwise.
    std::string reported;
    auto report = [&reported](const std::string& why) {
        if (why != reported) DebugLogf("audio helper: %s", why.c_str());
        reported = why;
    };
    while (!stop.IsSet()) {
        if (!open) {
            std::string why;
            if (!source.Open(&why)) {
                report(why);
                // A WAV file that fails will not improve, so the thread ends. The monitor is
                // retried every kReopenPauseMs, and a stop during the pause ends it.
                if (!source.MayComeBack() || stop.Wait(kReopenPauseMs)) break;
                continue;
            }
            if (!reported.empty()) DebugLog("audio helper: the sound source is back");
            reported.clear();
            open = true;
            // The analyser restarts from silence on each (re)open, so sound from before a gap is
            // not mixed into the new window.
            analyzer.Reset();
            // One block is a second's samples / kBlocksPerSecond: 48000 gives 960 samples, and a
            // 44100 Hz file gives 882, both 20 ms.
            samples.assign(size_t(source.SampleRate() / kBlocksPerSecond), 0.0f);
        }
        const int n = source.Read(samples, stop);
        if (n < 0) {
            // After a failed read the source is closed and, if it may come back, reopened through
            // the branch above after the pause.
            report(source.Error());
            source.Close();
            open = false;
            if (!source.MayComeBack() || stop.Wait(kReopenPauseMs)) break;
            continue;
        }
        // A non-looping file ends the thread here; a later Open or Send request starts it again,
        // and StartCapture joins the finished one first.
        if (n == 0) break;  // the end of the input, or told to stop
        // Samples are analysed even while not sending, so the window already holds current sound
        // when sending starts.
        analyzer.Push(std::span<const float>(samples).first(size_t(n)));
        if (!sending.load()) {
            announced = false;
            continue;
        }
        if (!announced) {
            const int32_t params[kAudioParamValues] = {
                source.SampleRate(),         int32_t(SpectrumAnalyzer::kFftSize),
                int32_t(samples.size()),     int32_t(kSpectrumValues),
                SpectrumAnalyzer::kMaxValue, int32_t(SpectrumAnalyzer::kFloorDb)};
            // The parameters go before the first block of each sending stretch. If that send
            // fails, announced stays false and it is tried again on the next block.
            announced = data.Send(CopyData(kAudioParamsDwData, EncodeValues(params)));
        }
        SpectrumBlock block = analyzer.Compute();
        ApplySensitivity(block,
                         {sensitivity[0].load(), sensitivity[1].load(), sensitivity[2].load()},
                         source.SampleRate());
        // A failed block send ends the thread; the program's side of the data connection is taken
        // as gone.
        if (!data.Send(CopyData(kSpectrumDwData, EncodeValues(block)))) {
            DebugLogf("audio helper: %s", data.Error().c_str());
            break;
        }
    }
    if (open) source.Close();
}

// ---- The command line -----------------------------------------------------------------------

namespace {

// Read by OnSignal: it is set only while Run is serving.
CaptureHelper* runningHelper = nullptr;

void OnSignal(int) {
    if (runningHelper) runningHelper->Abort();
}

void PrintUsage(std::ostream& out) {
    out << "Usage: tavro-audio-capture [--input FILE.wav [--loop]]\n"
           "\n"
           "Feeds the music lighting of the TAVRO QLX40 Driver: while the program asks for it,\n"
           "sends it the spectrum of what the computer plays (the monitor of the default sound\n"
           "output, through PulseAudio or PipeWire). The program starts it by itself.\n"
           "\n"
           "Options:\n"
           "  --input FILE.wav  play the spectrum of a WAV file (PCM of 8, 16, 24 or 32 bits,\n"
           "                    or floating point) in real time instead of capturing\n"
           "  --loop            with --input: start the file again at its end\n"
           "  -h, --help        show this help\n"
           "  --version         show the version\n"
           "\n"
           "Exit codes: 0 the program ended or asked it to, 1 the program cannot be reached or\n"
           "another helper is running, 2 bad command line or input file.\n";
}

// One helper per user: the program would get every block twice.
bool ClaimInstance(std::string* error) {
    std::string why;
    const std::string dir = RuntimeDir(&why);
    if (dir.empty()) {
        *error = "no private runtime folder: " + why;
        return false;
    }
    const std::string path = dir + "tavro-audio-capture.lock";
    // O_CLOEXEC keeps the descriptor out of child processes. Mode 0600 keeps the lock file to this
    // user.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot open " + path;
        return false;
    }
    // LOCK_NB makes a second helper fail at once instead of waiting. It then exits with
    // kCaptureExitFailed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        *error = "another tavro-audio-capture is running";
        return false;
    }
    // The descriptor is deliberately left open: the lock lasts as long as it does.
    return true;  // held until the process ends
}

}  // namespace

int RunAudioCapture(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto fail = [&err](int code, const std::string& message) {
        err << "tavro-audio-capture: " << message << "\n";
        return code;
    };
    std::string input;
    bool loop = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            PrintUsage(out);
            return kCaptureExitOk;
        } else if (a == "--version") {
            out << "tavro-audio-capture " << TAVRO_VERSION << "\n";
            return kCaptureExitOk;
        } else if (a == "--loop") {
            loop = true;
        } else if (a == "--input" || a.rfind("--input=", 0) == 0) {
            // "--input=song.wav" gives "song.wav" (8 characters of prefix removed). A bare
            // "--input" takes the next argument, or "" when it is the last one.
            input = a != "--input" ? a.substr(8) : i + 1 < args.size() ? args[++i] : "";
            if (input.empty()) return fail(kCaptureExitUsage, "--input needs a file");
        } else {
            return fail(kCaptureExitUsage, "unknown argument \"" + a + "\"");
        }
    }
    // Checked after the loop, so "--loop" may come before or after "--input".
    if (loop && input.empty()) return fail(kCaptureExitUsage, "--loop needs --input");

    std::unique_ptr<AudioSource> source;
    if (input.empty()) {
        source = std::make_unique<MonitorSource>();
    } else {
        // A file that cannot be played is told now, not when the program asks for sound.
        WavReader check;
        std::string why;
        // The file is checked before the instance lock, so a bad file gives kCaptureExitUsage even
        // while another helper runs.
        if (!check.Open(input, &why)) return fail(kCaptureExitUsage, why);
        source = std::make_unique<WavSource>(input, loop);
    }

    std::string error;
    if (!ClaimInstance(&error)) return fail(kCaptureExitFailed, error);
    CaptureHelper helper(std::move(source), MessagePortPath());
    runningHelper = &helper;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The handlers only call Abort, which ends Run.
    for (int s : {SIGTERM, SIGINT})
        ::sigaction(s, &action, nullptr);
    const int code = helper.Run(&error);
    // The handlers are reset before runningHelper is cleared and the helper destroyed, so a late
    // signal never reaches a destroyed object.
    for (int s : {SIGTERM, SIGINT})
        std::signal(s, SIG_DFL);
    runningHelper = nullptr;
    if (helper.CaptureLost()) {
        // The capture thread hangs in the sound server and still uses the source: end here,
        // before anything it uses is destroyed.
        out.flush();
        err.flush();
        // _Exit runs no destructors or atexit handlers and does not flush streams, hence the
        // flushes before it.
        std::_Exit(code);
    }
    // Only a failed start gives a non-zero code here, and error then holds its reason.
    if (code != kCaptureExitOk) return fail(code, error);
    return code;
}

}  // namespace tavro::tools
