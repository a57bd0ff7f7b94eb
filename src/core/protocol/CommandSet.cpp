// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/protocol/CommandSet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "core/platform/Diagnostics.h"
#include "core/platform/Time.h"

namespace tavro {

namespace {

enum class Lock { Command, Light };

// The builders fill Plan by position, as in Plan{command, Lock::Light, true, true}, so the field
// order is part of every call. Plan{command} means the command lock, Transact, no dropping and the
// channel's payload size.
struct Plan {
    uint8_t command = 0;
    Lock lock = Lock::Command;
    bool quiet = false;          // TransactQuiet: the live light stream
    bool dropWhileBusy = false;  // skip chunks while another transaction runs
    size_t chunkSize = 0;        // 0: the channel's payload size
};

// One report transaction under the plan's lock; judges the reply's status.
int Exchange(DeviceChannel& channel, const Plan& plan, CommandReport& report,
             std::array<uint8_t, CommandReport::kSize>& reply) {
    // Sealing here, after SetChunk has set length and offset, makes every sent report carry the
    // checksum of its final bytes.
    report.Seal();
    // Zeroed so that bytes the transaction does not fill read as zero rather than as a previous
    // reply's bytes.
    reply.fill(0);
    int transferred = 0;
    int result;
    {
        // The lock is held only for the transaction; the reply's status is judged after it is
        // released.
        std::lock_guard lock(plan.lock == Lock::Light ? channel.lightLock : channel.commandLock);
        result = plan.quiet ? channel.TransactQuiet(report.bytes.data(), report.bytes.size(),
                                                    reply.data(), reply.size(), &transferred)
                            : channel.Transact(report.bytes.data(), report.bytes.size(),
                                               reply.data(), reply.size(), &transferred);
    }
    // A failed transaction passes the channel's own result through unchanged; the status byte 7 is
    // judged only for a reply that arrived.
    if (result != RESULT_OK) return result;
    if (reply[7] == kStatusFailFF) return RESULT_STATUS_FF;
    if (reply[7] == kStatusFailFE) return RESULT_STATUS_FE;
    return RESULT_OK;
}

// A command without data: one report.
int Single(DeviceChannel& channel, uint8_t command,
           std::array<uint8_t, CommandReport::kSize>& reply) {
    // The report holds only the ID and the command; length, offset and data stay zero.
    CommandReport report(command);
    return Exchange(channel, Plan{command}, report, reply);
}

int Single(DeviceChannel& channel, uint8_t command) {
    std::array<uint8_t, CommandReport::kSize> reply;
    return Single(channel, command, reply);
}

// Moves `length` bytes in chunks, from `source` (writes) or into `destination` (reads). The
// report buffer is reused between chunks and not cleared: bytes beyond a short last chunk keep
// the previous chunk's values and are covered by the checksum, as the devices expect.
int Chunked(DeviceChannel& channel, const Plan& plan, const uint8_t* source, uint8_t* destination,
            size_t length, uint32_t baseOffset) {
    // Zero length succeeds without sending anything, even when both buffers are null.
    if (length == 0) return RESULT_OK;
    // The last byte's address must fit 16 bits. Base 0xFF00 with length 0x100 ends at 0xFFFF and
    // passes; length 0x101 would end at 0x10000 and is refused. The 64-bit sum cannot wrap.
    if ((!source && !destination) || baseOffset + uint64_t(length) - 1 > 0xFFFF)
        return RESULT_BAD_REQUEST;
    // The channel's payload size is read once for the whole transfer. Any size over 56 would
    // overflow the report's data area.
    const size_t chunk = plan.chunkSize ? plan.chunkSize : channel.payloadSize.load();
    if (chunk == 0 || chunk > CommandReport::kMaxData) return RESULT_BAD_REQUEST;

    CommandReport report(plan.command);
    std::array<uint8_t, CommandReport::kSize> reply;
    // Length 100 with chunks of 24 gives reports at offsets 0, 24, 48 and 72 of 24 bytes each,
    // then one of 4 bytes at 96.
    for (size_t position = 0; position < length; position += chunk) {
        const size_t n = std::min(chunk, length - position);
        report.SetChunk(static_cast<uint16_t>(baseOffset + position),
                        source ? source + position : nullptr, n);
        // A dropped chunk is never sent and does not end the loop, so the command still returns
        // RESULT_OK.
        if (plan.dropWhileBusy && channel.IsBusy()) {
            DebugLog("放弃灯光数据");
            continue;
        }
        const int result = Exchange(channel, plan, report, reply);
        if (result != RESULT_OK) return result;
        // Exactly n bytes are copied from the reply's data area, so a short last chunk never
        // writes past destination + length.
        if (destination) std::memcpy(destination + position, reply.data() + 8, n);
    }
    return RESULT_OK;
}

// With only index 0 accepted, the offset is always 0. The length is the channel's dataSize at the
// time of the call.
int WriteKeyTable(DeviceChannel& channel, uint8_t command, const uint8_t* source, int tableIndex) {
    if (tableIndex != 0) return RESULT_BAD_TABLE;
    return Chunked(channel, Plan{command}, source, nullptr, channel.dataSize.load(),
                   uint32_t(tableIndex) * 512);
}

}  // namespace

int CMD_BEGIN(DeviceChannel& channel) {
    return Single(channel, kCmdBegin);
}

int CMD_END(DeviceChannel& channel, int unused) {
    (void)unused;
    SleepMs(10);
    return Single(channel, kCmdEnd);
}

int CMD_READ_INFO(DeviceChannel& channel, uint8_t* destination) {
    if (!destination) return RESULT_BAD_REQUEST;
    // Chunks go to a local buffer first, so a failure partway through leaves the caller's
    // destination untouched.
    std::array<uint8_t, kDeviceInfoSize> gathered{};
    const int result =
        Chunked(channel, Plan{kCmdReadInfo}, nullptr, gathered.data(), gathered.size(), 0);
    if (result == RESULT_OK) std::memcpy(destination, gathered.data(), gathered.size());
    return result;
}

int CMD_READ_PARAMS(DeviceChannel& channel, uint8_t* destination, size_t length,
                    uint32_t baseOffset) {
    return Chunked(channel, Plan{kCmdReadParams}, nullptr, destination, length, baseOffset);
}

int CMD_WRITE_PARAMS(DeviceChannel& channel, const uint8_t* source, size_t length,
                     uint32_t baseOffset) {
    return Chunked(channel, Plan{kCmdWriteParams}, source, nullptr, length, baseOffset);
}

int CMD_READ_KEYMAP(DeviceChannel& channel, uint8_t* destination) {
    return Chunked(channel, Plan{kCmdReadKeymap}, nullptr, destination, channel.dataSize.load(), 0);
}

int CMD_WRITE_KEYMAP(DeviceChannel& channel, const uint8_t* source, int tableIndex) {
    return WriteKeyTable(channel, kCmdWriteKeymap, source, tableIndex);
}

int CMD_WRITE_KEYMAP2(DeviceChannel& channel, const uint8_t* source, int tableIndex) {
    return WriteKeyTable(channel, kCmdWriteKeymap2, source, tableIndex);
}

int CMD_WRITE_LIGHT_TABLE(DeviceChannel& channel, const uint8_t* source, size_t length, int slot,
                          int stride) {
    // The base is computed in 64 bits. For example, slot 200 with stride 512 gives 102400, which
    // is over 0xFFFF and is refused here. Chunked then checks base plus length.
    if (slot < 0 || stride < 0) return RESULT_BAD_REQUEST;
    const uint64_t base = uint64_t(slot) * uint64_t(stride);
    if (base > 0xFFFF) return RESULT_BAD_REQUEST;
    return Chunked(channel, Plan{kCmdWriteLightTable, Lock::Light}, source, nullptr, length,
                   uint32_t(base));
}

int CMD_LIGHT_FRAME(DeviceChannel& channel, const uint8_t* source, size_t length) {
    // In order: the light lock, TransactQuiet, and dropping chunks while the channel is busy. The
    // chunk size stays the channel's payload.
    return Chunked(channel, Plan{kCmdLightFrame, Lock::Light, true, true}, source, nullptr, length,
                   0);
}

int CMD_WRITE_MACROS(DeviceChannel& channel, const uint8_t* source, size_t length) {
    return Chunked(channel, Plan{kCmdWriteMacros}, source, nullptr, length, 0);
}

int CMD_WRITE_SHOOT(DeviceChannel& channel, const uint8_t* source, size_t length) {
    // The fifth field fixes chunks at 56, so the receiver route's smaller payload size is not
    // used.
    return Chunked(channel, Plan{kCmdWriteShoot, Lock::Command, false, false, 56}, source, nullptr,
                   length, 0);
}

int CMD_READ_STATUS(DeviceChannel& channel, uint8_t* destination, size_t length, uint32_t offset) {
    // A reply carries at most 56 data bytes; asking for more would read past it.
    if (length > kStatusReadMax || offset > 0xFFFF || (length && !destination))
        return RESULT_BAD_REQUEST;
    CommandReport report(kCmdReadStatus);
    // Only the length and offset fields carry the request; no data is sent. Because length is at
    // most 56, the copy below stays inside the reply.
    report.SetChunk(static_cast<uint16_t>(offset), nullptr, length);
    std::array<uint8_t, CommandReport::kSize> reply;
    const int result = Exchange(channel, Plan{kCmdReadStatus}, report, reply);
    if (result == RESULT_OK && length) std::memcpy(destination, reply.data() + 8, length);
    return result;
}

int CMD_READ_LIGHT_MAP(DeviceChannel& channel, uint8_t* destination) {
    // dataSize / 3 rounds down: a dataSize of 100 reads 33 bytes.
    return Chunked(channel, Plan{kCmdReadLightMap}, nullptr, destination,
                   channel.dataSize.load() / 3, 0);
}

int CMD_LIGHT_CONTROL(DeviceChannel& channel) {
    return Single(channel, kCmdLightControl);
}

bool CMD_LINK_QUERY(DeviceChannel& channel) {
    if (!channel.receiverMode.load()) return true;
    // Linked: the reply came, its status is not a failure, and its first data byte is 0xFF.
    std::array<uint8_t, CommandReport::kSize> reply{};
    // Byte 8 is looked at only when the exchange returned RESULT_OK, so a failed or refused query
    // reads as not linked.
    return Single(channel, kCmdLinkQuery, reply) == RESULT_OK && reply[8] == 0xFF;
}

}  // namespace tavro
