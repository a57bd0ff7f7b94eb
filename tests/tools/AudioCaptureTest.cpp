// SPDX-License-Identifier: GPL-2.0-or-later
// tavro-audio-capture as the program meets it: a process that connects to the message port,
// registers, streams spectrum blocks of a WAV file while asked, and ends when told to, when
// the program goes away or on a signal.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>

#include "core/ipc/PortClient.h"
#include "core/ipc/PortMessage.h"
#include "test_support/TempDir.h"
#include "tools/AudioTestSupport.h"
#include "tools/TavroctlTestSupport.h"
#include "tools/audio-capture/CaptureHelper.h"
#include "tools/audio-capture/FftAnalyzer.h"

using namespace tavro;
using namespace tavro::test;
using namespace tavro::tools;

namespace {

// The helper as a process, its output in files.
class HelperRun {
  public:
    HelperRun(const std::vector<std::string>& args, const std::string& dir)
        : outPath_(dir + "helper.out"), errPath_(dir + "helper.err") {
        pid_ = StartProgram("tavro-audio-capture", args, outPath_, errPath_);
        pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    }
    ~HelperRun() {
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    pid_t Pid() const { return pid_; }
    // Readable once the process has ended.
    int Fd() const { return pidfd_; }
    // Whether it has ended (collecting its status once it has).
    bool HasEnded() {
        if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    bool Ended(int timeoutMs = 5000) {
        pollfd p{pidfd_, POLLIN, 0};
        if (!ended_ && ::poll(&p, 1, timeoutMs) == 1) HasEnded();
        return ended_;
    }
    // The exit code of a process that ended by itself; -1 when a signal ended it.
    int ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    std::string Out() const { return Slurp(outPath_); }
    std::string Err() const { return Slurp(errPath_); }

  private:
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// The program's side of the message port: accepts any number of clients and keeps what they
// send. Everything happens in Until, which waits on the sockets (and on a helper's end).
class PortServer {
  public:
    struct Received {
        int client;
        PortMessage message;
    };

    explicit PortServer(const std::string& path) : path_(path) {
        ::unlink(path.c_str());
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listen_, 8), 0);
    }
    ~PortServer() { Close(); }
    // Closes every connection and the port, as a program that ends does.
    void Close() {
        for (auto& [fd, decoder] : clients_)
            ::close(fd);
        clients_.clear();
        if (listen_ >= 0) ::close(listen_);
        listen_ = -1;
        ::unlink(path_.c_str());
    }
    void Watch(HelperRun& helper) { helper_ = &helper; }

    bool Until(const std::function<bool()>& done, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            Pump(int(left.count()));
        }
        return true;
    }
    // Lets `ms` pass while taking in what arrives.
    void Wait(int ms) {
        Until([] { return false; }, ms);
    }

    // The connection that registered as the audio helper, or -1.
    int Helper() const {
        for (const Received& r : received)
            if (r.message.name == kRegisterMessage && r.message.data == kAudioHelperTitle)
                return r.client;
        return -1;
    }
    void SendToHelper(int64_t wParam, int64_t lParam) {
        PortMessage m;
        m.name = kAudioRequestMessage;
        m.wParam = wParam;
        m.lParam = lParam;
        SendToHelper(m);
    }
    void SendToHelper(const PortMessage& m) {
        const std::string frame = EncodeFrame(m);
        ASSERT_EQ(::send(Helper(), frame.data(), frame.size(), MSG_NOSIGNAL),
                  ssize_t(frame.size()));
    }
    // The copies of data received, in order.
    std::vector<PortMessage> CopyData() const {
        std::vector<PortMessage> list;
        for (const Received& r : received)
            if (r.message.name == kCopyDataMessage) list.push_back(r.message);
        return list;
    }
    size_t Blocks() const {
        const std::vector<PortMessage> list = CopyData();
        return size_t(std::count_if(list.begin(), list.end(),
                                    [](const PortMessage& m) { return m.dwData == 1; }));
    }

    std::vector<Received> received;

  private:
    void Pump(int timeoutMs) {
        std::vector<pollfd> fds;
        if (listen_ >= 0) fds.push_back({listen_, POLLIN, 0});
        for (auto& [fd, decoder] : clients_)
            fds.push_back({fd, POLLIN, 0});
        if (helper_ && !helper_->HasEnded()) fds.push_back({helper_->Fd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            if (p.fd == listen_) {
                const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) clients_[client];
            } else if (helper_ && p.fd == helper_->Fd()) {
                helper_->HasEnded();
            } else {
                Read(p.fd);
            }
        }
    }
    void Read(int fd) {
        char buffer[8192];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(fd);
            clients_.erase(fd);
            return;
        }
        FrameDecoder& decoder = clients_[fd];
        decoder.Feed(std::string_view(buffer, size_t(n)));
        PortMessage m;
        while (decoder.Next(&m) == FrameDecoder::Result::kMessage)
            received.push_back({fd, m});
    }

    std::string path_;
    int listen_ = -1;
    std::map<int, FrameDecoder> clients_;
    HelperRun* helper_ = nullptr;
};

std::vector<int32_t> Values(const std::string& bytes) {
    std::vector<int32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// A private runtime folder (the port, the helper's lock) and a WAV file of a 1 kHz tone.
class AudioHelper : public ::testing::Test {
  protected:
    AudioHelper() : run_("XDG_RUNTIME_DIR", dir.Path()) {
        EXPECT_TRUE(WriteWav(wav, {}, Tone(1000, 48000, 2.0, 0.5)));
    }
    // The helper started on the WAV file against a port that is there, registered.
    std::unique_ptr<HelperRun> StartRegistered(PortServer& server,
                                               std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"--input", wav});
        auto helper = std::make_unique<HelperRun>(extra, dir.Path());
        server.Watch(*helper);
        EXPECT_TRUE(server.Until([&] { return server.Helper() >= 0; })) << helper->Err();
        return helper;
    }
    void StartRequests(PortServer& server) {
        server.SendToHelper(kRequestHello, 4242);
        server.SendToHelper(kRequestOpen, 0);
        server.SendToHelper(kRequestSend, 0);
    }

    TempDir dir;
    ScopedEnv run_;
    const std::string wav = dir.Path() + "tone.wav";
};

}  // namespace

TEST_F(AudioHelper, StreamsSpectrumBlocksWhileAskedAndEndsWhenTheProgramLeaves) {
    PortServer server(MessagePortPath());
    auto helper = StartRegistered(server);
    // Registered, it waits for the program's word.
    server.Wait(200);
    EXPECT_TRUE(server.CopyData().empty());

    StartRequests(server);
    ASSERT_TRUE(server.Until([&] { return server.Blocks() >= 10; })) << helper->Err();
    std::vector<PortMessage> data = server.CopyData();
    // First the parameters: rate, FFT size, samples per block, values, top value, floor.
    ASSERT_EQ(data[0].dwData, 2u);
    EXPECT_EQ(Values(data[0].data), (std::vector<int32_t>{48000, 1024, 960, 500, 8192, -72}));
    for (size_t i = 1; i < data.size(); ++i) {
        const PortMessage& m = data[i];
        EXPECT_EQ(m.dwData, 1u);
        EXPECT_EQ(m.data.size(), 2000u);
        EXPECT_EQ(m.wParam, helper->Pid());
    }
    // The tone: 1000 Hz is bin 21.3 of 1024 at 48 kHz.
    const std::vector<int32_t> last = Values(data.back().data);
    EXPECT_EQ(std::max_element(last.begin(), last.end()) - last.begin(), 21);
    EXPECT_GT(last[21], 7000);
    EXPECT_EQ(last[200], 0);
    // The blocks come from their own connection, so that requests never wait for them.
    EXPECT_NE(server.received.back().client, server.Helper());

    // Paused, it sends nothing more (once a block on its way has arrived).
    server.SendToHelper(kRequestPause, 0);
    server.Wait(200);
    const size_t paused = server.Blocks();
    server.Wait(300);
    EXPECT_EQ(server.Blocks(), paused);
    EXPECT_FALSE(helper->HasEnded());
    // Asked again, it goes on, parameters first.
    server.SendToHelper(kRequestSend, 0);
    ASSERT_TRUE(server.Until([&] { return server.Blocks() >= paused + 3; }));
    EXPECT_EQ(server.CopyData()[paused + 1].dwData, 2u);

    // The program's stop requests: the last one ends the helper.
    server.SendToHelper(kRequestPause, 0);
    server.SendToHelper(kRequestClose, 0);
    server.SendToHelper(kRequestLeave, 0);
    ASSERT_TRUE(server.Until([&] { return helper->HasEnded(); }));
    EXPECT_EQ(helper->ExitCode(), kCaptureExitOk) << helper->Err();
    EXPECT_EQ(helper->Err(), "");
}

TEST_F(AudioHelper, SensitivityRequestsScaleTheirRangeOfTheSpectrum) {
    PortServer server(MessagePortPath());
    auto helper = StartRegistered(server, {"--loop"});
    StartRequests(server);
    ASSERT_TRUE(server.Until([&] { return server.Blocks() >= 2; })) << helper->Err();
    // A music colour that is not one is told, not taken, and is not the helper's end.
    PortMessage colour;
    colour.name = kCopyDataMessage;
    colour.hasData = true;
    colour.dwData = kMusicColourDwData;
    colour.data = std::string(40, '\xff');
    server.SendToHelper(colour);
    // The 1 kHz tone is in the middle range; values outside 0-200 % are brought into it.
    const struct {
        int64_t request, percent;
        int32_t low, high;  // what the tone's bin may be
    } cases[] = {
        {kRequestTuneGreen, 0, 0, 0},
        {kRequestTuneRed, 0, 0, 0},  // the bass: the middle stays silent
        {kRequestTuneGreen, 100, 7000, 8192},
        {kRequestTuneBlue, 0, 7000, 8192},
        {kRequestTuneGreen, 1000, 8192, 8192},  // twice the tone's level, at most the top
        {kRequestTuneGreen, -5, 0, 0},
    };
    for (const auto& c : cases) {
        server.SendToHelper(c.request, c.percent);
        const size_t before = server.Blocks();
        // A block on its way may still have the old value: the third after is new.
        ASSERT_TRUE(server.Until([&] { return server.Blocks() >= before + 3; }));
        const std::vector<int32_t> last = Values(server.CopyData().back().data);
        EXPECT_GE(last[21], c.low) << c.request << " " << c.percent;
        EXPECT_LE(last[21], c.high) << c.request << " " << c.percent;
    }
    EXPECT_FALSE(helper->HasEnded()) << helper->Err();
}

TEST_F(AudioHelper, EndsCleanlyWhenTheProgramGoesAwayOrOnASignal) {
    for (int how : {0, SIGTERM, SIGINT}) {
        PortServer server(MessagePortPath());
        auto helper = StartRegistered(server, {"--loop"});
        StartRequests(server);
        ASSERT_TRUE(server.Until([&] { return server.Blocks() >= 1; })) << how;
        if (how == 0)
            server.Close();
        else
            ::kill(helper->Pid(), how);
        ASSERT_TRUE(server.Until([&] { return helper->HasEnded(); })) << how;
        EXPECT_EQ(helper->ExitCode(), kCaptureExitOk) << how << ": " << helper->Err();
    }
}

TEST_F(AudioHelper, AFileAtItsEndStopsTheBlocksButNotTheHelper) {
    ASSERT_TRUE(WriteWav(wav, {}, Tone(1000, 48000, 0.1, 0.5)));  // five blocks
    PortServer server(MessagePortPath());
    auto helper = StartRegistered(server);
    server.SendToHelper(kRequestSend, 0);  // opens the file itself: no block goes unsent
    ASSERT_TRUE(server.Until([&] { return server.Blocks() >= 5; }));
    server.Wait(300);
    EXPECT_EQ(server.Blocks(), 5u);
    EXPECT_FALSE(helper->HasEnded());
    // Opened again, the file plays again.
    server.SendToHelper(kRequestClose, 0);
    server.SendToHelper(kRequestSend, 0);
    ASSERT_TRUE(server.Until([&] { return server.Blocks() >= 10; }));
}

TEST_F(AudioHelper, RefusesBadCommandLinesAndInputsAndASecondCopy) {
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "adpcm.wav", [] {
        std::string f = WavBytes({}, {0.5f});
        f[20] = 2;
        return f;
    }()));
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"--input", dir.Path() + "missing.wav"}, kCaptureExitUsage, "No such file"},
        {{"--input", dir.Path() + "adpcm.wav"}, kCaptureExitUsage, "unsupported WAV encoding"},
        {{"--input"}, kCaptureExitUsage, "--input needs a file"},
        {{"--loop"}, kCaptureExitUsage, "--loop needs --input"},
        {{"--bogus"}, kCaptureExitUsage, "unknown argument \"--bogus\""},
        {{"--input", wav}, kCaptureExitFailed, "cannot reach the program"},  // no port
    };
    for (const auto& c : cases) {
        HelperRun helper(c.args, dir.Path());
        ASSERT_TRUE(helper.Ended()) << c.message;
        EXPECT_EQ(helper.ExitCode(), c.code) << c.message;
        EXPECT_EQ(helper.Err().rfind("tavro-audio-capture: ", 0), 0u) << helper.Err();
        EXPECT_NE(helper.Err().find(c.message), std::string::npos) << helper.Err();
    }
    HelperRun help({"--help"}, dir.Path());
    ASSERT_TRUE(help.Ended());
    EXPECT_EQ(help.ExitCode(), kCaptureExitOk);
    EXPECT_NE(help.Out().find("--input FILE.wav"), std::string::npos);

    // One helper per user: the program would get every block twice.
    PortServer server(MessagePortPath());
    auto first = StartRegistered(server);
    TempDir other;
    HelperRun second({"--input", wav}, other.Path());
    ASSERT_TRUE(second.Ended());
    EXPECT_EQ(second.ExitCode(), kCaptureExitFailed);
    EXPECT_NE(second.Err().find("another tavro-audio-capture is running"), std::string::npos);
    EXPECT_FALSE(first->HasEnded());
}
