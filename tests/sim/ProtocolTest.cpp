// SPDX-License-Identifier: GPL-2.0-or-later
// The command builders against the virtual devices: the exact reports on the wire and what the
// device stored.

#include <gtest/gtest.h>

#include <thread>

#include "SimFixture.h"
#include "core/protocol/CommandSet.h"

using namespace tavro;
using tavro::test::Request;
using tavro::test::SimFixture;

namespace {

// Byte i is seed + 7i modulo 256; with seed 3 that is 3, 10, 17, and byte 37 wraps to 6, so a
// misplaced chunk shows up as wrong bytes.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7);
    return v;
}

// A report's byte 4 is the chunk length and bytes 5 and 6 its offset, low byte first.
struct Chunk {
    uint8_t length;
    uint16_t offset;
};

// The reports of one command on the wire, in order.
std::vector<std::vector<uint8_t>> OfCommand(const std::vector<std::vector<uint8_t>>& wire,
                                            uint8_t command) {
    std::vector<std::vector<uint8_t>> out;
    // Byte 3 of each report is its command code.
    for (const auto& r : wire)
        if (r[3] == command) out.push_back(r);
    return out;
}

std::vector<Chunk> Chunks(const std::vector<std::vector<uint8_t>>& reports) {
    std::vector<Chunk> out;
    // Reports bytes 0x38 and 0x00 give offset 56.
    for (const auto& r : reports)
        out.push_back({r[4], uint16_t(r[5] | r[6] << 8)});
    return out;
}

bool operator==(const Chunk& a, const Chunk& b) {
    return a.length == b.length && a.offset == b.offset;
}

// Splits `total` into `size`-byte pieces, the last one short: 342 by 56 gives six of 56 and one of
// 6 at 336; by 24 it gives fourteen of 24 and one of 6 at 336.
std::vector<Chunk> Expected(size_t total, size_t size) {
    std::vector<Chunk> out;
    for (size_t p = 0; p < total; p += size)
        out.push_back({uint8_t(std::min(size, total - p)), uint16_t(p)});
    return out;
}

// The checksum is the sum of bytes 3 to 63, stored low byte first in bytes 1 and 2; the report id
// in byte 0 is not summed.
bool ChecksumOk(const std::vector<uint8_t>& r) {
    unsigned sum = 0;
    for (size_t i = 3; i < 64; ++i)
        sum += r[i];
    return r[1] == (sum & 0xFF) && r[2] == (sum >> 8 & 0xFF);
}

}  // namespace

class Protocol : public SimFixture {};

TEST_F(Protocol, BeginAndEndAreBareReportsWithTheirChecksum) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    EXPECT_EQ(CMD_BEGIN(*channel), RESULT_OK);
    EXPECT_EQ(CMD_END(*channel, 1), RESULT_OK);
    std::vector<uint8_t> begin(64, 0), end(64, 0);
    begin[0] = end[0] = 4;
    // The end report carries only its command byte, whatever CMD_END's second argument is.
    begin[1] = begin[3] = 0x01;  // checksum 0x0001: bytes 1-2 are 01 00
    end[1] = end[3] = 0x02;
    EXPECT_EQ(Wire(), (std::vector<std::vector<uint8_t>>{begin, end}));
    EXPECT_FALSE(device->SessionOpen());
}

TEST_F(Protocol, ASessionEndsOnceWhicheverWayItsScopeIsLeft) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    auto leftEarly = [&](bool fail) {
        // A CommandSession sends the begin when it is built and the end when it is destroyed, so
        // the early `return 0` still closes the session.
        CommandSession session(*channel);
        EXPECT_TRUE(device->SessionOpen());
        if (fail) return 0;
        return CMD_READ_INFO(*channel, nullptr);
    };
    leftEarly(true);
    EXPECT_FALSE(device->SessionOpen());
    leftEarly(false);
    EXPECT_FALSE(device->SessionOpen());
    {
        CommandSession session(*channel);
        // After an explicit End the destructor sends nothing more.
        EXPECT_EQ(session.End(), RESULT_OK);
        EXPECT_FALSE(device->SessionOpen());
    }  // not ended twice: an end without a beginning would be a protocol error
    EXPECT_EQ(device->ProtocolErrors(), 0);
    {
        CommandSession session(*channel);
        // Abandon keeps the destructor from sending an end, so the device's session stays open.
        session.Abandon();
    }
    EXPECT_TRUE(device->SessionOpen());
    // Seven is four begins plus three ends, so the information read with a null buffer put nothing
    // on the wire.
    EXPECT_EQ(Wire().size(), 7u);  // three sessions ended, one left open
}

TEST_F(Protocol, KeyTableWriteIsChunkedByTheRoutesPayload) {
    const std::vector<uint8_t> table = Pattern(342, 3);
    for (SimRoute route : {SimRoute::Cable, SimRoute::Receiver}) {
        SCOPED_TRACE(route == SimRoute::Cable ? "cable" : "receiver");
        // Make builds a fresh device on each pass, so Wire holds only this route's reports.
        Make(SimKind::Keyboard);
        device->Plug(SimRoute::Receiver);
        ASSERT_TRUE(Connect(route));
        ASSERT_EQ(channel->SetDataSize(342), 1);
        ASSERT_EQ(CMD_BEGIN(*channel), RESULT_OK);
        ASSERT_EQ(CMD_WRITE_KEYMAP(*channel, table.data(), 0), RESULT_OK);
        ASSERT_EQ(CMD_END(*channel), RESULT_OK);

        // 342 bytes take 7 cable reports of up to 56 bytes or 15 receiver reports of up to 24.
        const size_t payload = route == SimRoute::Cable ? 56 : 24;
        const auto reports = OfCommand(Wire(), 0x09);
        ASSERT_EQ(reports.size(), route == SimRoute::Cable ? 7u : 15u);
        EXPECT_EQ(Chunks(reports), Expected(342, payload));
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_TRUE(ChecksumOk(reports[i]));
            // Data starts at byte 8; report i carries the table from byte i * payload on.
            EXPECT_TRUE(std::equal(reports[i].begin() + 8, reports[i].begin() + 8 + reports[i][4],
                                   table.begin() + std::ptrdiff_t(i * payload)));
        }
        // The last, short report keeps the previous chunk's bytes after its own data.
        const auto& last = reports.back();
        // The last report holds 6 bytes, ending at byte 14; from there to byte 8 + payload it
        // still holds the previous chunk's bytes, so the report buffer is not cleared between
        // chunks.
        const auto& before = reports[reports.size() - 2];
        EXPECT_TRUE(std::equal(last.begin() + 14, last.begin() + 8 + std::ptrdiff_t(payload),
                               before.begin() + 14));
        EXPECT_EQ(device->Area(SimArea::KeyTable), table);
    }
}

TEST_F(Protocol, FireKeyDataUsesFullReportsOnBothRoutes) {
    const std::vector<uint8_t> data = Pattern(100, 11);
    for (SimRoute route : {SimRoute::Cable, SimRoute::Receiver}) {
        Make(SimKind::Mouse);
        device->Plug(SimRoute::Receiver);
        ASSERT_TRUE(Connect(route));
        ASSERT_EQ(CMD_BEGIN(*channel), RESULT_OK);
        ASSERT_EQ(CMD_WRITE_SHOOT(*channel, data.data(), data.size()), RESULT_OK);
        ASSERT_EQ(CMD_END(*channel), RESULT_OK);
        // Fire-key data goes in 56-byte chunks even on the receiver route: 100 bytes are 56 at 0
        // and 44 at 56.
        EXPECT_EQ(Chunks(OfCommand(Wire(), 0x17)), (std::vector<Chunk>{{56, 0}, {44, 56}}));
        const auto stored = device->Area(SimArea::FireKeys);
        // Only the first 100 stored bytes are compared, since the area can be longer.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), stored.begin()));
    }
}

TEST_F(Protocol, LightMapReadsAThirdOfTheDataSize) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    ASSERT_EQ(channel->SetDataSize(342), 1);
    std::vector<uint8_t> map(512, 0xEE);
    ASSERT_EQ(CMD_READ_LIGHT_MAP(*channel, map.data()), RESULT_OK);
    // With a data size of 342 the map is 342 / 3 = 114 bytes: chunks of 56, 56 and 2 at offsets 0,
    // 56 and 112.
    EXPECT_EQ(Chunks(Wire()), (std::vector<Chunk>{{56, 0}, {56, 56}, {2, 112}}));
    const auto stored = device->Area(SimArea::LightMap);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), map.begin()));
    // Byte 114 keeps its 0xEE, so the read wrote nothing past the map.
    EXPECT_EQ(map[114], 0xEE);

    // With the data size left at 512 the read runs past the 114-byte map.
    ASSERT_EQ(channel->SetDataSize(512), 1);
    // A data size of 512 asks for 512 / 3 = 170 bytes, and the device answers with status FE.
    EXPECT_EQ(CMD_READ_LIGHT_MAP(*channel, map.data()), RESULT_STATUS_FE);
}

TEST_F(Protocol, AFailedChunkEndsTheCommandAndWritesNothingMore) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    ASSERT_EQ(channel->SetDataSize(342), 1);
    const std::vector<uint8_t> factory = device->Area(SimArea::KeyTable);
    const std::vector<uint8_t> table = Pattern(342, 0x40);
    ASSERT_EQ(CMD_BEGIN(*channel), RESULT_OK);
    // The fault hits the third request after it is set, which is the third key table chunk.
    device->InjectFault({SimFault::Type::StatusFE, 3});
    EXPECT_EQ(CMD_WRITE_KEYMAP(*channel, table.data(), 0), RESULT_STATUS_FE);
    EXPECT_EQ(OfCommand(Wire(), 0x09).size(), 3u);
    // The first two chunks are on the device, nothing after them: a partly written table.
    std::vector<uint8_t> expected = factory;
    // The two chunks that succeeded are 2 * 56 = 112 bytes; the rest of the table keeps its
    // factory bytes.
    std::copy(table.begin(), table.begin() + 112, expected.begin());
    EXPECT_EQ(device->Area(SimArea::KeyTable), expected);

    // Failing the first request stops the command after one report, so the count rises from 3 to
    // 4.
    device->InjectFault({SimFault::Type::StatusFF, 1});
    EXPECT_EQ(CMD_WRITE_KEYMAP(*channel, table.data(), 0), RESULT_STATUS_FF);
    EXPECT_EQ(OfCommand(Wire(), 0x09).size(), 4u);
}

TEST_F(Protocol, InformationBlockIsGatheredBeforeItIsHandedOver) {
    Make(SimKind::Mouse);
    device->Plug(SimRoute::Receiver);
    ASSERT_TRUE(Connect(SimRoute::Receiver));
    std::vector<uint8_t> info(34, 0xEE);
    ASSERT_EQ(CMD_READ_INFO(*channel, info.data()), RESULT_OK);
    EXPECT_EQ(info, device->Area(SimArea::Info));
    // On the receiver route 34 bytes are read as 24 at 0 and 10 at 24.
    EXPECT_EQ(Chunks(Wire()), (std::vector<Chunk>{{24, 0}, {10, 24}}));

    std::vector<uint8_t> untouched(34, 0xEE);
    // The second chunk fails, and the buffer keeps its 0xEE bytes, so nothing is copied out until
    // every chunk has arrived.
    device->InjectFault({SimFault::Type::StatusFF, 2});
    EXPECT_EQ(CMD_READ_INFO(*channel, untouched.data()), RESULT_STATUS_FF);
    EXPECT_EQ(untouched, std::vector<uint8_t>(34, 0xEE));
}

TEST_F(Protocol, ParametersStatusAndLightTablesLandWhereTheirOffsetsSay) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    const std::vector<uint8_t> record = Pattern(42, 1);
    ASSERT_EQ(CMD_BEGIN(*channel), RESULT_OK);
    // The record goes to offset 84, where the read below finds it again.
    ASSERT_EQ(CMD_WRITE_PARAMS(*channel, record.data(), record.size(), 2 * 42), RESULT_OK);
    ASSERT_EQ(CMD_END(*channel), RESULT_OK);
    std::vector<uint8_t> back(42, 0);
    ASSERT_EQ(CMD_READ_PARAMS(*channel, back.data(), back.size(), 2 * 42), RESULT_OK);
    EXPECT_EQ(back, record);

    device->SetBattery(64, 1);
    uint8_t status[6] = {};
    // The battery values set above come back as status bytes 0 and 1, read as one 6-byte chunk at
    // offset 0.
    ASSERT_EQ(CMD_READ_STATUS(*channel, status, 6, 0), RESULT_OK);
    EXPECT_EQ(status[0], 64);
    EXPECT_EQ(status[1], 1);
    EXPECT_EQ(Chunks(OfCommand(Wire(), 0x1A)), (std::vector<Chunk>{{6, 0}}));

    const std::vector<uint8_t> swatches = Pattern(64, 9);
    // Table 2 of 512 bytes starts at 2 * 512 = 1024; its 64 bytes go as 56 at 1024 and 8 at 1080.
    ASSERT_EQ(CMD_WRITE_LIGHT_TABLE(*channel, swatches.data(), swatches.size(), 2, 512), RESULT_OK);
    EXPECT_EQ(Chunks(OfCommand(Wire(), 0x0B)), (std::vector<Chunk>{{56, 1024}, {8, 1080}}));
    const auto tables = device->Area(SimArea::LightTables);
    EXPECT_TRUE(std::equal(swatches.begin(), swatches.end(), tables.begin() + 1024));

    ASSERT_EQ(CMD_LIGHT_CONTROL(*channel), RESULT_OK);
    EXPECT_TRUE(device->LightControlTaken());
}

TEST_F(Protocol, RequestsRefusedBeforeAnythingIsSent) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    std::vector<uint8_t> buffer(512, 0);
    // Table index 1 for CMD_WRITE_KEYMAP and -1 for CMD_WRITE_KEYMAP2 are refused as bad tables.
    EXPECT_EQ(CMD_WRITE_KEYMAP(*channel, buffer.data(), 1), RESULT_BAD_TABLE);
    EXPECT_EQ(CMD_WRITE_KEYMAP2(*channel, buffer.data(), -1), RESULT_BAD_TABLE);
    // A 57-byte status read is refused where 6 bytes were accepted; 57 is one more than the 56
    // data bytes of a cable report.
    EXPECT_EQ(CMD_READ_STATUS(*channel, buffer.data(), 57, 0), RESULT_BAD_REQUEST);
    // Offset 0xFFF0 plus 42 bytes goes past 0xFFFF, the largest offset the two offset bytes hold.
    EXPECT_EQ(CMD_WRITE_PARAMS(*channel, buffer.data(), 42, 0xFFF0), RESULT_BAD_REQUEST);
    EXPECT_EQ(CMD_WRITE_MACROS(*channel, nullptr, 10), RESULT_BAD_REQUEST);
    EXPECT_EQ(CMD_WRITE_MACROS(*channel, buffer.data(), 0), RESULT_OK);  // nothing to move
    EXPECT_TRUE(Wire().empty());

    // On a closed channel CMD_BEGIN answers 0 and sends nothing.
    channel->open = false;
    EXPECT_EQ(CMD_BEGIN(*channel), 0);
    EXPECT_TRUE(Wire().empty());
}

TEST_F(Protocol, LinkQuery) {
    Make(SimKind::Mouse);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    device->SetPoweredOn(false);
    EXPECT_TRUE(CMD_LINK_QUERY(*channel));  // the cable route asks nothing
    EXPECT_TRUE(Wire().empty());

    device->Plug(SimRoute::Receiver);
    ASSERT_TRUE(Connect(SimRoute::Receiver));
    // On the receiver route the query sends a bare 0xAA request and answers false while the device
    // is powered off.
    EXPECT_FALSE(CMD_LINK_QUERY(*channel));
    device->SetPoweredOn(true);
    EXPECT_TRUE(CMD_LINK_QUERY(*channel));
    EXPECT_EQ(Wire().size(), 2u);
    EXPECT_EQ(Wire()[0], Request(0xAA, 0, 0));
}

TEST_F(Protocol, LightFrameChunksAreDroppedWhileAnotherTransactionRuns) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    const std::vector<uint8_t> frame = Pattern(342, 5);
    ASSERT_EQ(CMD_LIGHT_FRAME(*channel, frame.data(), frame.size()), RESULT_OK);
    EXPECT_EQ(OfCommand(Wire(), 0x12).size(), 7u);
    EXPECT_EQ(device->Area(SimArea::LightFrame), frame);
    // Clearing the requests leaves Wire showing only what the busy-channel case sends.
    device->ClearRequests();

    // A command whose reply takes a while keeps the channel busy.
    device->InjectFault({SimFault::Type::DelayReply, 1, 200});
    int beginResult = 0;
    std::thread command([&] { beginResult = CMD_BEGIN(*channel); });
    // Waiting for the begin request to arrive makes sure the channel is busy before the frame is
    // sent.
    ASSERT_TRUE(device->WaitForRequests(1, 2000));
    const std::vector<uint8_t> next = Pattern(342, 77);
    // The frame still answers RESULT_OK although its chunks are dropped: Wire holds only the begin
    // and the stored frame is unchanged.
    EXPECT_EQ(CMD_LIGHT_FRAME(*channel, next.data(), next.size()), RESULT_OK);
    command.join();
    EXPECT_EQ(beginResult, RESULT_OK);
    EXPECT_EQ(Wire().size(), 1u);  // only CMD_BEGIN went out
    EXPECT_EQ(device->Area(SimArea::LightFrame), frame);
}

TEST_F(Protocol, KeyTableReadsAnswerWithTheLayoutNotWithTheTableWritten) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    ASSERT_EQ(channel->SetDataSize(342), 1);
    const std::vector<uint8_t> layout = device->Area(SimArea::KeyTable);
    const std::vector<uint8_t> table = Pattern(342, 0x21);
    ASSERT_EQ(CMD_BEGIN(*channel), RESULT_OK);
    ASSERT_EQ(CMD_WRITE_KEYMAP(*channel, table.data(), 0), RESULT_OK);
    ASSERT_EQ(CMD_END(*channel), RESULT_OK);
    EXPECT_EQ(device->Area(SimArea::KeyTable), table);
    std::vector<uint8_t> read(512, 0);
    ASSERT_EQ(CMD_READ_KEYMAP(*channel, read.data()), RESULT_OK);
    // The read returns the layout captured before the write, not the table written.
    EXPECT_TRUE(std::equal(layout.begin(), layout.end(), read.begin()));
}
