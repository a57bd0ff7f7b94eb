// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/ipc/DeviceReport.h"
#include "core/ipc/PortClient.h"
#include "core/ipc/PortMessage.h"
#include "core/platform/Event.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

// Compares every field, the data fields included even when hasData is false, so a decoder that
// leaves stale data behind is caught.
bool Same(const PortMessage& a, const PortMessage& b) {
    return a.name == b.name && a.wParam == b.wParam && a.lParam == b.lParam &&
           a.hasData == b.hasData && a.dwData == b.dwData && a.data == b.data;
}

// Builds a message without data; hasData keeps its default.
PortMessage Message(std::string name, int64_t w, int64_t l) {
    PortMessage m;
    m.name = std::move(name);
    m.wParam = w;
    m.lParam = l;
    return m;
}

// Takes the message by value, so the caller's copy is left without data.
PortMessage WithData(PortMessage m, uint64_t dwData, std::string data) {
    m.hasData = true;
    m.dwData = dwData;
    m.data = std::move(data);
    return m;
}

// Reads a little-endian 32-bit value at byte offset at; the bytes 02 00 00 00 give 2.
uint32_t U32(const std::string& block, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(block[at + i])) << (8 * i);
    return v;
}

// A listening socket standing in for the program; accepts one client.
class TestServer {
  public:
    // bind and listen use EXPECT, so a failure is recorded but the test goes on with an unusable
    // socket.
    explicit TestServer(const std::string& path) {
        listen_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listen_, 4), 0);
    }
    ~TestServer() {
        if (client_ >= 0) ::close(client_);
        ::close(listen_);
    }
    // The client's Connect can finish before this runs, because the listen backlog of 4 queues the
    // connection until it is taken here.
    void Accept() { client_ = ::accept(listen_, nullptr, nullptr); }
    void Write(const std::string& bytes) {
        ASSERT_EQ(::write(client_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads until `count` messages arrived.
    std::vector<PortMessage> Read(size_t count) {
        // Messages already decoded are drained first, so bytes left over from an earlier Read give
        // their messages before any blocking read.
        std::vector<PortMessage> got;
        PortMessage m;
        char buffer[256];
        while (got.size() < count) {
            while (decoder_.Next(&m) == FrameDecoder::Result::kMessage)
                got.push_back(m);
            if (got.size() >= count) break;
            const ssize_t n = ::read(client_, buffer, sizeof buffer);
            // Zero means the client closed and below zero a read error; either way fewer than
            // count messages are returned.
            if (n <= 0) break;
            decoder_.Feed(std::string_view(buffer, size_t(n)));
        }
        return got;
    }
    void CloseClient() {
        ::close(client_);
        // Set to -1 so the destructor does not close the descriptor a second time.
        client_ = -1;
    }

  private:
    int listen_ = -1;
    int client_ = -1;
    // Kept across Read calls, so a frame split between two calls is completed on the next one.
    FrameDecoder decoder_;
};

}  // namespace

// Edge cases: an empty name, INT64_MIN and INT64_MAX, a name of the largest allowed length, data
// with NUL and 0xff bytes, and data present but empty.
TEST(PortFrames, RoundTripInAnyPieces) {
    const std::vector<PortMessage> messages = {
        Message("Game_Start", 1, 0x0A030201),
        Message("", -1, INT64_MIN),
        Message(std::string(kMaxPortName, 'n'), INT64_MAX, 0),
        WithData(Message(kCopyDataMessage, 1234, 0), 2, std::string("\0\1\2\xff", 4)),
        WithData(Message(kRegisterMessage, 0, 0), 0, "VuroZoze"),
        WithData(Message(kCopyDataMessage, 0, 0), 7, ""),
    };
    std::string stream;
    for (const auto& m : messages)
        stream += EncodeFrame(m);
    // The whole stream at once, one byte at a time, and seven-byte pieces that cut frames at
    // points that differ from frame to frame.
    for (size_t piece : {stream.size(), size_t(1), size_t(7)}) {
        FrameDecoder decoder;
        std::vector<PortMessage> got;
        PortMessage m;
        for (size_t at = 0; at < stream.size(); at += piece) {
            decoder.Feed(std::string_view(stream).substr(at, piece));
            FrameDecoder::Result r;
            while ((r = decoder.Next(&m)) == FrameDecoder::Result::kMessage)
                got.push_back(m);
            // After every piece, once the complete messages are drained, the decoder must ask for
            // more rather than fail.
            ASSERT_EQ(r, FrameDecoder::Result::kNeedMore) << decoder.Error();
        }
        ASSERT_EQ(got.size(), messages.size()) << "pieces of " << piece;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(Same(got[i], messages[i])) << i;
    }
}

// The patch offsets follow the frame as the test lays it out: a 4-byte length, a 2-byte name
// length at 4, the one-byte name "x", 16 bytes of wParam and lParam, the data flag at 23, 8 bytes
// of dwData and the data length at 32.
TEST(PortFrames, RejectsMalformedFrames) {
    const std::string good = EncodeFrame(WithData(Message("x", 1, 2), 3, "abc"));
    // Copies the good frame and overwrites bytes starting at offset at, keeping the frame's size.
    auto patched = [&](size_t at, std::string bytes) {
        std::string f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    const struct {
        const char* what;
        std::string frame;
    } cases[] = {
        {"huge length", std::string("\xff\xff\xff\x7f", 4) + "rest"},
        {"length below the fixed part", std::string("\x03\0\0\0abc", 7)},
        {"name longer than the body", patched(4, std::string("\xff\0", 2))},
        {"data flag 2", patched(4 + 2 + 1 + 16, std::string("\x02", 1))},
        {"data length beyond the frame", patched(4 + 2 + 1 + 17 + 8, std::string("\x09", 1))},
        {"bytes after the content",
         [&] {
             std::string f = EncodeFrame(Message("x", 1, 2));
             // Raising the length by one and appending a byte makes the frame claim a byte its
             // content never reads.
             f[0] = char(f[0] + 1);
             return f + "z";
         }()},
    };
    for (const auto& c : cases) {
        FrameDecoder decoder;
        // A good frame follows each bad one; the decoder must stop at the bad one and not
        // resynchronise on the good one.
        decoder.Feed(c.frame + good);
        PortMessage m;
        EXPECT_EQ(decoder.Next(&m), FrameDecoder::Result::kError) << c.what;
        EXPECT_FALSE(decoder.Error().empty()) << c.what;
        // A broken stream stays broken: nothing after it is trusted.
        EXPECT_EQ(decoder.Next(&m), FrameDecoder::Result::kError) << c.what;
    }
}

// Header words sit at offsets 0 to 16, the one at 16 being the row count; rows start at 20, 12
// bytes each, as vendor, product and kind.
TEST(DeviceReport, HasTheLayoutTheClientReads) {
    const std::vector<SupportedDevice> rows = {
        {0x320F, 0x50EF, 2}, {0x320F, 0x5055, 1}, {0x320F, 0x1004, 3}, {0x0C76, 0x1630, 7}};
    const std::string block = BuildDeviceReport(rows);
    ASSERT_EQ(block.size(), 1024u);
    EXPECT_EQ(U32(block, 0), 2u);
    EXPECT_EQ(U32(block, 4), 3u);
    EXPECT_EQ(U32(block, 8), 0u);
    EXPECT_EQ(U32(block, 12), 2u);
    EXPECT_EQ(U32(block, 16), 4u);
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(U32(block, 20 + 12 * k), rows[k].vendorId);
        EXPECT_EQ(U32(block, 24 + 12 * k), rows[k].productId);
        EXPECT_EQ(U32(block, 28 + 12 * k), rows[k].kindCode);
    }
    // Every byte after the last row is zero.
    EXPECT_EQ(block.find_first_not_of('\0', 20 + 12 * rows.size()), std::string::npos);
    // More rows than the block holds: the count says how many are there.
    const std::string full = BuildDeviceReport(std::vector<SupportedDevice>(100, rows[0]));
    EXPECT_EQ(full.size(), 1024u);
    // After the 20-byte header, 1004 bytes remain; at 12 bytes a row, 83 rows fit and the 84th
    // would not.
    EXPECT_EQ(U32(full, 16), 83u);
}

TEST(PortClient, SendsRegistersReceivesAndStopsOnAbort) {
    test::TempDir dir;
    const std::string path = dir.Path() + "port.sock";
    MessagePortClient client;
    // With no server listening yet, Connect fails and its error names the path.
    EXPECT_FALSE(client.Connect(path));
    EXPECT_NE(client.Error().find(path), std::string::npos);
    std::string error;
    EXPECT_FALSE(SendToProgram(Message("Game_End", 0, 0), &error, path));
    EXPECT_FALSE(error.empty());

    // Created after the failed attempt, so the same path can be bound.
    TestServer server(path);
    ASSERT_TRUE(client.Connect(path));
    server.Accept();
    // Registration goes out as a kRegisterMessage carrying the title as its data, and arrives
    // before the message sent after it.
    ASSERT_TRUE(client.Register(kDeviceReportTitle));
    ASSERT_TRUE(client.Send(Message("Game_Kill", 2, 5)));
    const auto got = server.Read(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, kRegisterMessage);
    EXPECT_EQ(got[0].data, kDeviceReportTitle);
    EXPECT_TRUE(Same(got[1], Message("Game_Kill", 2, 5)));

    // Two messages in one write, then one cut in two.
    const PortMessage a = Message(kLightControlAnnounceMessage, 1, 0);
    const PortMessage b = WithData(Message(kCopyDataMessage, 9, 0), 5, std::string(1024, 'r'));
    const std::string ab = EncodeFrame(a) + EncodeFrame(b);
    // Two whole frames and the first five bytes of a third in a single write, so the client must
    // split one buffer into several messages and hold a partial one.
    server.Write(ab + EncodeFrame(a).substr(0, 5));
    PortMessage m;
    ASSERT_EQ(client.Receive(&m, 2000), 1);
    EXPECT_TRUE(Same(m, a));
    ASSERT_EQ(client.Receive(&m, 2000), 1);
    EXPECT_TRUE(Same(m, b));
    EXPECT_EQ(client.Receive(&m, 20), 0);  // only half a message there
    // The rest of the cut frame completes the buffered half.
    server.Write(EncodeFrame(a).substr(5));
    ASSERT_EQ(client.Receive(&m, 2000), 1);
    EXPECT_TRUE(Same(m, a));

    // Listening ends when another thread aborts the client.
    std::vector<std::string> heard;
    Event arrived;
    // ListenToProgram blocks on the client and calls the callback once per message; after Abort it
    // returns 0.
    std::thread listener([&] {
        EXPECT_EQ(ListenToProgram(client,
                                  [&](const PortMessage& x) {
                                      heard.push_back(x.name);
                                      arrived.Set();
                                  }),
                  0);
    });
    server.Write(EncodeFrame(Message("Game_Death", 0, 0)));
    // Waiting for the arrival before aborting makes sure the message is heard and not lost to the
    // abort.
    EXPECT_TRUE(arrived.Wait(5000));
    client.Abort();
    listener.join();
    EXPECT_EQ(heard, std::vector<std::string>{"Game_Death"});
    EXPECT_EQ(client.Receive(&m), 0);  // stays aborted
}

TEST(PortClient, ReportsTheProgramGoingAway) {
    test::TempDir dir;
    const std::string path = dir.Path() + "port.sock";
    TestServer server(path);
    MessagePortClient client;
    ASSERT_TRUE(client.Connect(path));
    server.Accept();
    // Closing the server's end of the connection makes both Receive and ListenToProgram return -1
    // at once instead of waiting.
    server.CloseClient();
    PortMessage m;
    EXPECT_EQ(client.Receive(&m, 2000), -1);
    EXPECT_EQ(ListenToProgram(client, [](const PortMessage&) {}), -1);
    // The description lists the data by its byte count, not its contents.
    EXPECT_EQ(DescribeMessage(WithData(Message("WM_COPYDATA", 3, -4), 5, "abc")),
              "WM_COPYDATA wParam=3 lParam=-4 dwData=5 data=3 bytes");
}

TEST(PortRequests, RoundTripAndRefuseWhatIsNotOne) {
    // The request's data starts with the kind's length in two little-endian bytes, then the kind,
    // then the body, as the bad cases below show: "\1\0k" is kind "k".
    const PortRequest request{42, "ui.tree", R"({"window":"MainWnd"})"};
    ASSERT_TRUE(RequestFits(request));
    PortRequest got;
    ASSERT_TRUE(DecodeRequest(EncodeRequest(request), &got));
    EXPECT_EQ(got.id, 42);
    EXPECT_EQ(got.kind, "ui.tree");
    EXPECT_EQ(got.body, request.body);
    // An empty body is allowed; only an empty kind is refused.
    ASSERT_TRUE(DecodeRequest(EncodeRequest({7, "k", ""}), &got));
    EXPECT_EQ(got.body, "");

    const struct {
        const char* what;
        PortMessage message;
    } bad[] = {
        {"another name", WithData(Message("Game_Start", 1, 0), 0, std::string("\1\0k", 3))},
        {"no data", Message(kRequestMessage, 1, 0)},
        {"one byte", WithData(Message(kRequestMessage, 1, 0), 0, std::string("\1", 1))},
        {"empty kind", WithData(Message(kRequestMessage, 1, 0), 0, std::string("\0\0body", 6))},
        {"kind past the end",
         WithData(Message(kRequestMessage, 1, 0), 0, std::string("\x09\0k", 3))},
        {"kind too long", WithData(Message(kRequestMessage, 1, 0), 0,
                                   std::string("\x41\0", 2) + std::string(65, 'k'))},
    };
    for (const auto& c : bad)
        EXPECT_FALSE(DecodeRequest(c.message, &got)) << c.what;
    // A 65-byte kind does not fit, and neither does a body of kMaxPortData, since the id and kind
    // take room in the same frame.
    EXPECT_FALSE(RequestFits({1, std::string(65, 'k'), ""}));
    EXPECT_FALSE(RequestFits({1, "k", std::string(kMaxPortData, 'b')}));

    // A reply too large for a frame is a failure that says so, not a cut body.
    PortReply reply;
    ASSERT_TRUE(DecodeReply(EncodeReply({3, kPortOk, "{}"}), &reply));
    EXPECT_EQ(reply.id, 3);
    EXPECT_EQ(reply.status, kPortOk);
    // An oversized body still decodes, but as a failed reply whose body explains the cause.
    ASSERT_TRUE(DecodeReply(EncodeReply({3, kPortOk, std::string(kMaxPortData + 1, 'x')}), &reply));
    EXPECT_EQ(reply.status, kPortFailed);
    EXPECT_NE(reply.body.find("larger"), std::string::npos);
    // An encoded request is not accepted as a reply.
    EXPECT_FALSE(DecodeReply(EncodeRequest(request), &reply));
}

TEST(PortClient, RequestWaitsForItsOwnReplyAndKeepsTheRest) {
    test::TempDir dir;
    const std::string path = dir.Path() + "port.sock";
    TestServer server(path);
    MessagePortClient client;
    ASSERT_TRUE(client.Connect(path));
    server.Accept();

    PortReply reply;
    // The stale reply has id plus 100, so the client has to match by id and skip it without losing
    // it.
    std::thread program([&] {
        const auto got = server.Read(1);
        ASSERT_EQ(got.size(), 1u);
        PortRequest request;
        ASSERT_TRUE(DecodeRequest(got[0], &request));
        EXPECT_EQ(request.kind, "ui.tree");
        // A broadcast and a stale reply come first; the client keeps the broadcast.
        server.Write(EncodeFrame(Message(kLightControlAnnounceMessage, 1, 1)) +
                     EncodeFrame(EncodeReply({request.id + 100, kPortOk, "stale"})) +
                     EncodeFrame(EncodeReply({request.id, kPortUnknownKind, "{}"})));
    });
    // Request returns 1 only for the reply whose id matches its own request.
    ASSERT_EQ(client.Request("ui.tree", "{}", &reply, 5000), 1) << client.Error();
    program.join();
    EXPECT_EQ(reply.status, kPortUnknownKind);
    EXPECT_EQ(reply.body, "{}");
    PortMessage m;
    // The broadcast and the stale reply that Request skipped stay queued, in arrival order, for
    // later Receive calls.
    ASSERT_EQ(client.Receive(&m, 1000), 1);
    EXPECT_EQ(m.name, kLightControlAnnounceMessage);
    ASSERT_EQ(client.Receive(&m, 1000), 1);
    EXPECT_EQ(m.name, kReplyMessage);

    // Nobody answers: the wait ends at its time-out; a gone program ends it at once.
    EXPECT_EQ(client.Request("ui.tree", "{}", &reply, 50), 0);
    EXPECT_FALSE(client.Error().empty());
    server.CloseClient();
    // With the program's end closed, Request returns -1 at once rather than waiting out its 5000
    // ms.
    EXPECT_EQ(client.Request("ui.tree", "{}", &reply, 5000), -1);
    std::string error;
    // A path with no socket behind it makes RequestFromProgram fail and fill in the error.
    EXPECT_FALSE(RequestFromProgram("ui.tree", "{}", &reply, &error, 100, dir.Path() + "none"));
    EXPECT_FALSE(error.empty());
}
