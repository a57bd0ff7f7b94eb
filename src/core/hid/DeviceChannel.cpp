// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/DeviceChannel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {

// Index of the command code in a report. A reply answers a request when its byte at this index
// equals the request's.
constexpr size_t kCommandByte = 3;
// On the receiver route, a reply whose command byte has this value ends the reads with
// kTransactNoLink instead of kTransactOk.
constexpr uint8_t kNoLinkByte = 0xAA;

// Counts a running transaction for as long as it lives.
class BusyScope {
  public:
    // The counter goes up on construction and down on destruction, so `busy` stays correct on
    // every return path of Run, the early ones included.
    explicit BusyScope(std::atomic<int>& busy) : busy_(busy) { ++busy_; }
    ~BusyScope() { --busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    std::atomic<int>& busy_;
};

}  // namespace

// Reads exactly b[0] to b[31], so the caller must pass 32 readable bytes. Each byte is printed as
// two hex digits, with wider gaps after the first three groups of four.
std::string FormatReportLine(const uint8_t* b) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x "
                  "%02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  "
                  "%02x %02x %02x %02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23],
                  b[24], b[25], b[26], b[27], b[28], b[29], b[30], b[31]);
    return line;
}

void LogReport(const char* title, const uint8_t* report64) {
    // Returns before any formatting when diagnostics are off, so quiet or production paths pay
    // only for the check.
    if (!DebugEnabled()) return;
    DebugLog(title);
    DebugLog(FormatReportLine(report64));
    // The second half of the 64-byte report. report64 must therefore point at 64 readable bytes.
    DebugLog(FormatReportLine(report64 + 32));
}

DeviceChannel::DeviceChannel() = default;

DeviceChannel::DeviceChannel(std::shared_ptr<HidBackend> backend)
    : cable(backend), receiver(backend) {}

DeviceChannel::~DeviceChannel() {
    open = false;
}

void DeviceChannel::SetLinkMode(int mode) {
    const bool viaReceiver = mode == 2;
    // Run reads this flag once at its start, so a mode switch takes effect at the next
    // transaction, never in the middle of one.
    receiverMode = viaReceiver;
    payloadSize = viaReceiver ? 24 : 56;
}

int DeviceChannel::SetDataSize(unsigned size) {
    // 512 is accepted and 513 is refused with dataSize left as it was. Any accepted size fits the
    // uint16_t it is stored in.
    if (size > 512) return 0;
    dataSize = static_cast<uint16_t>(size);
    return 1;
}

int DeviceChannel::Transact(const uint8_t* request, size_t requestLength, uint8_t* reply,
                            size_t replyLength, int* transferred) {
    return Run(request, requestLength, reply, replyLength, transferred, false);
}

int DeviceChannel::TransactQuiet(const uint8_t* request, size_t requestLength, uint8_t* reply,
                                 size_t replyLength, int* transferred) {
    return Run(request, requestLength, reply, replyLength, transferred, true);
}

int DeviceChannel::Run(const uint8_t* request, size_t requestLength, uint8_t* reply,
                       size_t replyLength, int* transferred, bool quiet) {
    // Made first, so IsBusy() is true for the whole transaction, including the not-open return
    // just below.
    BusyScope busyScope(busy);
    if (transferred) *transferred = 0;
    // A closed channel returns kTransactNoReply without writing anything or touching the reply.
    // *transferred has already been set to 0.
    if (!open.load()) return kTransactNoReply;

    // Zero-initialized, so a request shorter than 64 bytes is padded with zeros and a longer one
    // is cut to 64. A null request sends 64 zero bytes.
    std::array<uint8_t, kCommandReportSize> report{};
    if (request) std::memcpy(report.data(), request, std::min(requestLength, report.size()));
    if (!quiet) LogReport("命令", report.data());

    // Both the write and the reads below use this one route, even if SetLinkMode runs on another
    // thread meanwhile.
    const bool viaReceiver = receiverMode.load();
    HidInterface& hid = viaReceiver ? receiver : cable;
    // Picks one of four time-outs from the quiet flag and the route. For example, with the
    // defaults, a quiet transaction on the receiver waits 500 ms and a logged one waits 5000 ms.
    const int timeout = quiet ? (viaReceiver ? timeouts_.quietReceiverMs : timeouts_.quietCableMs)
                              : (viaReceiver ? timeouts_.receiverMs : timeouts_.cableMs);
    {
        // ioLock is held only around the write and then taken again for the reads, so it is
        // released in between. Being recursive, it can also be taken by a caller that already
        // holds it.
        std::lock_guard lock(ioLock);
        if (hid.Write(report.data(), report.size(), nullptr, timeout) <= 0) {
            // A failed write counts as unanswered only while the channel is still open, so
            // failures caused by a close in progress leave the counter alone.
            if (open.load()) ++unanswered;
            return kTransactWriteFailed;
        }
    }

    int result = kTransactNoReply;
    {
        std::lock_guard lock(ioLock);
        uint32_t got = 0;
        // Up to two reads. If a reply echoes the request's command byte, the loop stops. If a
        // reply has another command byte, it is dropped and read again. If the second reply also
        // differs, it still ends with kTransactOk. With replyLength of 3 or less, the first read
        // that arrives is taken unchecked.
        for (int attempt = 0; attempt < 2; ++attempt) {
            result =
                hid.Read(reply, replyLength, &got, timeout) > 0 ? kTransactOk : kTransactNoReply;
            // Only a report that arrived is judged; a failed read leaves the buffer as it was.
            if (result != kTransactOk || replyLength <= kCommandByte) continue;
            if (reply[kCommandByte] == report[kCommandByte]) break;
            // Only on the receiver route. On the cable route, the same byte is treated as any
            // other mismatch.
            if (viaReceiver && reply[kCommandByte] == kNoLinkByte) {
                result = kTransactNoLink;
                break;
            }
        }
        // The byte count of the last read made, which may be the dropped first reply if the second
        // read failed.
        if (transferred) *transferred = static_cast<int>(got);
    }
    // kTransactNoReply adds one to the run of unanswered transactions while open. kTransactOk and
    // kTransactNoLink both reset it to 0. Write failures were counted before returning above.
    if (result == kTransactNoReply) {
        if (open.load()) ++unanswered;
    } else {
        unanswered = 0;
    }

    if (!quiet && DebugEnabled()) {
        std::array<uint8_t, kCommandReportSize> shown{};
        // The reply is copied into a zeroed 64-byte buffer, so a shorter or null reply buffer can
        // be dumped without reading past its end.
        if (reply) std::memcpy(shown.data(), reply, std::min(replyLength, shown.size()));
        LogReport("返回", shown.data());
    }
    return result;
}

}  // namespace tavro
