// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/eventfd.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "FakeHidNodes.h"
#include "core/hid/DeviceChannel.h"
#include "core/platform/Diagnostics.h"
#include "sim/SimTables.h"
#include "test_support/TempDir.h"

using namespace tavro;
using tavro::test::FakeHidNodes;

namespace {

// Command-collection paths of the two fake nodes, in the form HidInterface::Open takes. Each
// path's ids match the node of the same name that SetUp adds, so both paths open.
const std::string kCablePath = "/dev/hidraw3?vid_320f&pid_5055&mi_01&col04";
const std::string kReceiverPath = "/dev/hidraw4?vid_320f&pid_5088&mi_01&col04";

// Builds a 64-byte reply with report ID 4 in byte 0, the echoed command in byte 3, a status in
// byte 7 and a marker in byte 8. Tests tell replies apart by the marker: Reply(0x01, 0, 0x11) is
// the reply whose byte 8 reads 0x11.
std::vector<uint8_t> Reply(uint8_t command, uint8_t status = 0, uint8_t marker = 0) {
    std::vector<uint8_t> r(64, 0);
    r[0] = 4;
    r[3] = command;
    r[7] = status;
    r[8] = marker;
    return r;
}

// A device that answers each request it reads with the next scripted list of replies.
class ScriptedDevice {
  public:
    // Each script entry is the list of replies for one request, used in the order requests arrive.
    // The thread starts at once, so a request may be served as soon as the constructor returns.
    // The eventfd is the stop signal Run polls for.
    ScriptedDevice(int fd, std::deque<std::vector<std::vector<uint8_t>>> script)
        : fd_(fd), script_(std::move(script)), stop_(::eventfd(0, EFD_CLOEXEC)) {
        thread_ = std::thread([this] { Run(); });
    }
    // Writing 1 to the eventfd wakes the poll in Run, which returns, so the join can finish.
    // Without it the join would block on a device that gets no more requests.
    ~ScriptedDevice() {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(stop_);
    }
    // Returns a copy taken under the lock, since the device thread appends while tests poll this
    // from other threads.
    std::vector<std::vector<uint8_t>> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<bool> busySeen;

  private:
    // Waits for a request or the stop signal. A stop, a failed poll or a closed peer (recv of 0 or
    // less) ends the loop. Once the script is used up, requests are still recorded but get no
    // reply, so the channel's reads time out.
    void Run() {
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || fds[1].revents) return;
            // The buffer is larger than 64 bytes so that an over-long request would show up whole
            // in requests_ rather than be cut here, which lets the tests check the channel's own
            // cut.
            std::vector<uint8_t> request(128);
            const ssize_t n = ::recv(fd_, request.data(), request.size(), 0);
            if (n <= 0) return;
            request.resize(size_t(n));
            std::vector<std::vector<uint8_t>> replies;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                if (!script_.empty()) {
                    replies = script_.front();
                    script_.pop_front();
                }
            }
            // All replies of an entry are sent back to back, so a second reply is already queued
            // when the channel reads again. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
            for (const auto& r : replies)
                ::send(fd_, r.data(), r.size(), MSG_NOSIGNAL);
        }
    }

    int fd_;
    std::deque<std::vector<std::vector<uint8_t>>> script_;
    int stop_;
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> requests_;
    std::thread thread_;
};

class ChannelFixture : public ::testing::Test {
  protected:
    // Both nodes carry the command-interface descriptor, so each one exposes the col04 collection
    // that the two paths name.
    void SetUp() override {
        nodes = std::make_shared<FakeHidNodes>();
        nodes->Add(HidNode{"/dev/hidraw3", 0x320F, 0x5055, 1, 1, kSimCommandInterfaceDescriptor});
        nodes->Add(HidNode{"/dev/hidraw4", 0x320F, 0x5088, 1, 1, kSimCommandInterfaceDescriptor});
        channel = std::make_unique<DeviceChannel>(FakeHidNodes::MakeBackend(nodes));
        channel->SetTimeouts({100, 150, 100, 50});
    }

    // Opens one route as the device layer does and scripts the device behind it.
    std::unique_ptr<ScriptedDevice> Connect(bool viaReceiver,
                                            std::deque<std::vector<std::vector<uint8_t>>> script) {
        // Holds ioLock while it opens the interface and sets open and the link mode, as the device
        // layer does. Mode 2 selects the receiver route and mode 1 the cable route;
        // LinkModeAndDataSize shows this through receiverMode.
        std::lock_guard lock(channel->ioLock);
        HidInterface& hid = viaReceiver ? channel->receiver : channel->cable;
        EXPECT_EQ(hid.Open(viaReceiver ? kReceiverPath : kCablePath, true, true), 1);
        channel->open = true;
        channel->SetLinkMode(viaReceiver ? 2 : 1);
        // The fake opener appends one device end per open, so back() is the end of the file that
        // was just opened, even on a node opened before.
        const int end = nodes->Ends(viaReceiver ? "/dev/hidraw4" : "/dev/hidraw3").back();
        return std::make_unique<ScriptedDevice>(end, std::move(script));
    }

    std::shared_ptr<FakeHidNodes> nodes;
    std::unique_ptr<DeviceChannel> channel;
};

}  // namespace

// A fresh channel starts with data size 512, payload size 24 and receiver mode off. SetLinkMode(2)
// turns receiver mode on and keeps 24, while modes 0, 1 and 7 all leave it off with a payload size
// of 56.
TEST_F(ChannelFixture, LinkModeAndDataSize) {
    EXPECT_EQ(channel->dataSize, 512);
    EXPECT_EQ(channel->payloadSize, 24);
    EXPECT_FALSE(channel->receiverMode);
    channel->SetLinkMode(2);
    EXPECT_TRUE(channel->receiverMode);
    EXPECT_EQ(channel->payloadSize, 24);
    for (int mode : {0, 1, 7}) {
        channel->SetLinkMode(mode);
        EXPECT_FALSE(channel->receiverMode);
        EXPECT_EQ(channel->payloadSize, 56);
    }
    // SetDataSize refuses 513 and 70000 with 0 and keeps the old size. It accepts 342 and 512 with
    // 1.
    EXPECT_EQ(channel->SetDataSize(513), 0);
    EXPECT_EQ(channel->dataSize, 512);
    EXPECT_EQ(channel->SetDataSize(70000), 0);
    EXPECT_EQ(channel->SetDataSize(342), 1);
    EXPECT_EQ(channel->dataSize, 342);
    EXPECT_EQ(channel->SetDataSize(512), 1);
}

// Open is cleared after connecting. Transact then returns 0, resets transferred from 7 to 0, is
// never busy, and the device records no request.
TEST_F(ChannelFixture, NotOpenSendsNothing) {
    auto device = Connect(false, {});
    channel->open = false;
    uint8_t request[10] = {4, 1, 0, 1};
    uint8_t reply[64];
    int transferred = 7;
    EXPECT_EQ(channel->Transact(request, sizeof request, reply, sizeof reply, &transferred), 0);
    EXPECT_EQ(transferred, 0);
    EXPECT_FALSE(channel->IsBusy());
    EXPECT_TRUE(device->Requests().empty());
}

// A 10-byte request goes out as 64 bytes with its tail zero-filled. An 80-byte request goes out as
// its first 64 bytes. Each call returns 1 with the reply whose command byte matches, told apart by
// markers 0x11 and 0x22.
TEST_F(ChannelFixture, ShortRequestIsPaddedLongOneCutAndTheMatchingReplyIsKept) {
    auto device = Connect(false, {{Reply(0x01, 0, 0x11)}, {Reply(0x03, 0, 0x22)}});
    const uint8_t shortRequest[10] = {4, 1, 0, 1, 0, 0, 0, 0, 9, 9};
    std::vector<uint8_t> longRequest(80, 0x55);
    longRequest[0] = 4;
    longRequest[3] = 0x03;
    uint8_t reply[64] = {};
    int transferred = 0;
    EXPECT_EQ(
        channel->Transact(shortRequest, sizeof shortRequest, reply, sizeof reply, &transferred), 1);
    EXPECT_EQ(transferred, 64);
    EXPECT_EQ(reply[8], 0x11);
    EXPECT_EQ(channel->Transact(longRequest.data(), longRequest.size(), reply, sizeof reply,
                                &transferred),
              1);
    EXPECT_EQ(reply[8], 0x22);

    const auto requests = device->Requests();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<uint8_t> expected(64, 0);
    std::copy(shortRequest, shortRequest + 10, expected.begin());
    EXPECT_EQ(requests[0], expected);
    EXPECT_EQ(requests[1], std::vector<uint8_t>(longRequest.begin(), longRequest.begin() + 64));
}

TEST_F(ChannelFixture, ReplyMatchingByCommandByte) {
    // Byte 3 of the request carries command 0x03; byte 3 of each reply is compared with it.
    const uint8_t request[4] = {4, 3, 0, 3};
    uint8_t reply[64] = {};
    int transferred = 0;
    {
        // A foreign reply then the matching one: the matching one is kept.
        auto device = Connect(false, {{Reply(0x12), Reply(0x03, 0, 0x33)}});
        EXPECT_EQ(channel->Transact(request, 4, reply, 64, &transferred), 1);
        EXPECT_EQ(reply[3], 0x03);
        EXPECT_EQ(reply[8], 0x33);
    }
    {
        // Two foreign replies: both reads succeeded, the second is in the buffer, a third
        // reply is never read.
        auto device = Connect(false, {{Reply(0x12, 0, 1), Reply(0x13, 0, 2), Reply(0x03)}});
        EXPECT_EQ(channel->Transact(request, 4, reply, 64, &transferred), 1);
        EXPECT_EQ(reply[3], 0x13);
        EXPECT_EQ(reply[8], 2);
    }
    {
        // No reply at all: two reads time out, the result is 0.
        auto device = Connect(false, {{}});
        // An empty script entry still records the request but answers nothing.
        EXPECT_EQ(channel->Transact(request, 4, reply, 64, &transferred), 0);
        EXPECT_EQ(transferred, 0);
    }
    {
        // One foreign reply, then nothing: the last read failed.
        auto device = Connect(false, {{Reply(0x12)}});
        EXPECT_EQ(channel->Transact(request, 4, reply, 64, &transferred), 0);
    }
}

// On the receiver route, a 0xAA reply to a request for 0x03 ends the call with -101 and leaves
// that reply in the buffer, even though a matching 0x03 follows in the same batch.
TEST_F(ChannelFixture, ReceiverAnsweringAAMeansNoLink) {
    uint8_t reply[64] = {};
    int transferred = 0;
    auto device = Connect(true, {{Reply(0xAA), Reply(0x03)}, {Reply(0xAA, 0, 0xFF)}});
    const uint8_t request[4] = {4, 3, 0, 3};
    EXPECT_EQ(channel->Transact(request, 4, reply, 64, &transferred), -101);
    EXPECT_EQ(reply[3], 0xAA);
    // The link query itself is answered with 0xAA: that is its echo.
    const uint8_t query[4] = {4, 0xAA, 0, 0xAA};
    EXPECT_EQ(channel->Transact(query, 4, reply, 64, &transferred), 1);
    EXPECT_EQ(reply[8], 0xFF);
    // Each Transact wrote exactly one request: two calls, two requests.
    EXPECT_EQ(device->Requests().size(), 2u);
}

// On the cable route 0xAA is no special reply. It is skipped as foreign and the 0x05 after it is
// kept. After the unplug the write fails, so the call returns -1 with 0 transferred.
TEST_F(ChannelFixture, CableIgnoresAAAndAFailedWriteReadsNothing) {
    uint8_t reply[64] = {};
    int transferred = 0;
    auto device = Connect(false, {{Reply(0xAA), Reply(0x05)}});
    const uint8_t request[4] = {4, 5, 0, 5};
    EXPECT_EQ(channel->Transact(request, 4, reply, 64, &transferred), 1);
    EXPECT_EQ(reply[3], 0x05);

    nodes->Unplug("/dev/hidraw3");
    EXPECT_EQ(channel->Transact(request, 4, reply, 64, &transferred), -1);
    EXPECT_EQ(transferred, 0);
}

// Setting TAVRO_DEBUG to a file path and reloading the settings turns dumps on. Transact logs the
// request padded to 64 bytes and the reply, each under a header line, in rows of 32 bytes.
// TransactQuiet logs nothing.
TEST_F(ChannelFixture, BothReportsAreDumpedInTheDiagnosticFormatQuietOnesNot) {
    tavro::test::TempDir dir;
    const std::string logPath = dir.Path() + "debug.log";
    tavro::test::ScopedEnv env("TAVRO_DEBUG", logPath);
    ReloadDebugSettings();
    std::vector<uint8_t> reply = Reply(0x01, 0, 0xAB);
    // A nonzero last byte shows that the dump covers all 64 bytes of the reply, not just up to the
    // last set field.
    reply[63] = 0xEE;
    auto device = Connect(false, {{reply}, {Reply(0x12)}});
    const uint8_t request[4] = {4, 1, 0, 1};
    uint8_t buffer[64];
    int transferred = 0;
    ASSERT_EQ(channel->Transact(request, 4, buffer, 64, &transferred), 1);
    const uint8_t frame[4] = {4, 0x12, 0, 0x12};
    ASSERT_EQ(channel->TransactQuiet(frame, 4, buffer, 64, &transferred), 1);
    ReloadDebugSettings();

    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string expected =
        "命令\n"
        "04 01 00 01   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
        "00 00 00 00  00 00 00 00\n"
        "00 00 00 00   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
        "00 00 00 00  00 00 00 00\n"
        "返回\n"
        "04 00 00 01   00 00 00 00   ab 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
        "00 00 00 00  00 00 00 00\n"
        "00 00 00 00   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
        "00 00 00 00  00 00 00 ee\n";
    // The whole file must equal the text, so any extra line, such as one from the quiet 0x12
    // frame, fails the test.
    EXPECT_EQ(text.str(), expected);
}

// The watcher spins until the device has recorded the request, which puts Transact between its
// write and its reads. IsBusy sampled there must be true. Once both reads have timed out and
// Transact has returned, it must be false.
TEST_F(ChannelFixture, BusyWhileATransactionRuns) {
    // The device never answers; another thread watches the flag during the wait.
    auto device = Connect(false, {{}});
    std::atomic<bool> sawBusy{false};
    std::thread watcher([&] {
        while (device->Requests().empty())
            std::this_thread::yield();
        sawBusy = channel->IsBusy();
    });
    const uint8_t request[4] = {4, 1, 0, 1};
    uint8_t reply[64];
    int transferred = 0;
    channel->Transact(request, 4, reply, 64, &transferred);
    watcher.join();
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(channel->IsBusy());
}
