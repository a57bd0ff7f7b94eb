// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/hid/HidInterface.h"

namespace tavro {

// Transaction results (the protocol layer adds its own failure codes).
inline constexpr int kTransactOk = 1;
inline constexpr int kTransactNoReply = 0;  // not open, or the reply read failed
inline constexpr int kTransactWriteFailed = -1;
inline constexpr int kTransactNoLink = -101;  // the receiver answered 0xAA

inline constexpr size_t kCommandReportSize = 64;

// The command path to one configurable device: its cable and its receiver interface, which of
// them is in use, and one request-and-reply transaction on it.
//
// The device layer opens and closes the two interfaces itself (read and write, under ioLock)
// and sets `open` and the link mode. Lock order: commandLock or lightLock first, then ioLock.
class DeviceChannel {
  public:
    struct Timeouts {
        int cableMs = 1000;
        int receiverMs = 5000;
        int quietCableMs = 1000;
        int quietReceiverMs = 500;
    };

    DeviceChannel();
    explicit DeviceChannel(std::shared_ptr<HidBackend> backend);  // for both interfaces
    ~DeviceChannel();
    DeviceChannel(const DeviceChannel&) = delete;
    DeviceChannel& operator=(const DeviceChannel&) = delete;

    // 2 selects the receiver route (payload 24), anything else the cable route (payload 56).
    void SetLinkMode(int mode);
    // Size of the key tables moved by the key-table commands: 1 set, 0 refused above 512.
    int SetDataSize(unsigned size);

    // Writes one 64-byte report (the request, cut or zero-padded to 64 bytes) on the selected
    // interface and reads its reply: at most two reads, stopping at the reply that echoes the
    // request's command byte (byte 3). Returns kTransactOk, kTransactNoReply,
    // kTransactWriteFailed or, on the receiver route, kTransactNoLink. Both reports are dumped
    // to the diagnostics sink.
    int Transact(const uint8_t* request, size_t requestLength, uint8_t* reply, size_t replyLength,
                 int* transferred);
    // The same for the live lighting stream: nothing logged, shorter receiver time-outs.
    int TransactQuiet(const uint8_t* request, size_t requestLength, uint8_t* reply,
                      size_t replyLength, int* transferred);

    bool IsBusy() const { return busy.load() != 0; }
    HidInterface& Selected() { return receiverMode.load() ? receiver : cable; }

    // Tests shorten the time-outs; the defaults are the protocol's.
    void SetTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }
    const Timeouts& GetTimeouts() const { return timeouts_; }

    std::atomic<uint16_t> dataSize{512};
    std::atomic<int> busy{0};  // transactions running now; the light stream drops frames meanwhile
    std::atomic<bool> open{false};
    // Transactions in a row that the open device did not answer (no reply, or the report
    // could not be written); 0 after any answer.
    std::atomic<int> unanswered{0};
    HidInterface cable;
    HidInterface receiver;
    std::recursive_mutex ioLock;       // around each report write and each reply read
    std::recursive_mutex commandLock;  // held by a command builder around each transaction
    std::recursive_mutex lightLock;    // instead of commandLock for light tables and frames
    std::atomic<bool> receiverMode{false};
    std::atomic<uint8_t> payloadSize{24};

  private:
    int Run(const uint8_t* request, size_t requestLength, uint8_t* reply, size_t replyLength,
            int* transferred, bool quiet);

    Timeouts timeouts_;
};

// The diagnostic dump of one 64-byte report: two lines of 32 bytes in eight groups of four.
std::string FormatReportLine(const uint8_t* bytes32);
void LogReport(const char* title, const uint8_t* report64);

}  // namespace tavro
