// SPDX-License-Identifier: GPL-2.0-or-later
// The program's end of the message port under pressure: no file descriptor left to take a
// connection with, and a client that never reads.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

#include "core/ipc/PortClient.h"
#include "gui/app/MessagePort.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

// While it lives, the process has no file descriptor left to open.
class NoDescriptorsLeft {
  public:
    NoDescriptorsLeft() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 1024);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::dup(0)) >= 0;)
            taken_.push_back(fd);
    }
    ~NoDescriptorsLeft() {
        for (int fd : taken_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

  private:
    rlimit saved_{};
    std::vector<int> taken_;
};

PortMessage Message(const char* name, int64_t w, std::string data = {}) {
    PortMessage m;
    m.name = name;
    m.wParam = w;
    m.hasData = !data.empty();
    m.data = std::move(data);
    return m;
}

class Port : public ::testing::Test {
  protected:
    void SetUp() override {
        port.SetHandlers(
            [this](const PortMessage& m, const std::string&) { received.push_back(m); }, {});
        QString error;
        ASSERT_TRUE(port.Listen(QString::fromStdString(path), &error)) << error.toStdString();
    }
    static bool Until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    test::TempDir dir;
    const std::string path = dir.Path() + "port.sock";
    MessagePort port;
    std::vector<PortMessage> received;
};

}  // namespace

TEST_F(Port, KeepsListeningAfterAConnectionCouldNotBeTaken) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks need descriptors, which this test takes away.
    GTEST_SKIP() << "not under the sanitizers";
#endif
    MessagePortClient early;
    ASSERT_TRUE(early.Connect(path));  // waits in the backlog
    {
        NoDescriptorsLeft full;
        QTest::qWait(50);  // the port tries to take it, and cannot
    }
    ASSERT_TRUE(early.Send(Message("Game_Start", 1)));
    ASSERT_TRUE(Until([&] { return received.size() == 1; }));
    MessagePortClient later;
    ASSERT_TRUE(later.Connect(path)) << later.Error();
    ASSERT_TRUE(later.Send(Message("Game_End", 2)));
    ASSERT_TRUE(Until([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].wParam, 1);
    EXPECT_EQ(received[1].wParam, 2);
}

TEST_F(Port, AClientThatDoesNotReadIsDroppedAndOneThatReadsIsNot) {
    MessagePortClient slow, reader;
    ASSERT_TRUE(slow.Connect(path) && slow.Register("slow"));
    ASSERT_TRUE(reader.Connect(path) && reader.Register("reader"));
    std::atomic<int> read{0};
    std::thread reading([&] { ListenToProgram(reader, [&](const PortMessage&) { ++read; }); });
    ASSERT_TRUE(Until([&] { return port.HasClient("slow") && port.HasClient("reader"); }));

    // Each block is read by one client before the next goes out; for the other they pile up.
    const PortMessage big = Message("block", 0, std::string(1 << 20, 'x'));
    constexpr int kSent = 12;  // three times what may wait for a client
    for (int i = 1; i <= kSent; ++i) {
        port.Broadcast(big);
        ASSERT_TRUE(Until([&] { return read == i; })) << i;
    }
    EXPECT_FALSE(port.HasClient("slow"));
    EXPECT_TRUE(port.HasClient("reader"));
    reader.Abort();
    reading.join();
}

TEST_F(Port, AClientThatAsksButDoesNotReadTheRepliesIsDropped) {
    const std::string body(512 << 10, 'r');
    int answered = 0;
    port.SetRequestHandler("big", [&](const std::string&, const MessagePort::Reply& reply) {
        ++answered;
        reply(0, body);
    });
    MessagePortClient slow;
    ASSERT_TRUE(slow.Connect(path) && slow.Register("slow"));
    ASSERT_TRUE(Until([&] { return port.HasClient("slow"); }));
    // Twice what may wait for a client, asked for and never read.
    constexpr int kAsked = 2 * int(MessagePort::kMaxPendingOutput / (512 << 10));
    for (int id = 1; id <= kAsked; ++id)
        ASSERT_TRUE(slow.Send(EncodeRequest({id, "big", {}})));
    EXPECT_TRUE(Until([&] { return !port.HasClient("slow"); })) << answered << " answered";
}
