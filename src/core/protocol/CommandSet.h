// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/hid/DeviceChannel.h"
#include "core/protocol/CommandReport.h"

namespace tavro {

// One builder per command. Each runs its reports on the channel, one transaction per report
// under the command's lock (commandLock; lightLock for the light table and the light frame),
// and returns RESULT_OK or the first failure (see CommandReport.h). Data longer than one report
// is sent in chunks of the channel's payload size (56 by cable, 24 by receiver); each chunk's
// offset field is its address in the command's storage area. A failing report ends the command;
// reports already answered are not undone.

inline constexpr size_t kDeviceInfoSize = 34;
inline constexpr size_t kStatusReadMax = CommandReport::kMaxData;

int CMD_BEGIN(DeviceChannel& channel);
// Waits 10 ms (the device needs it after the last data report), then sends. `unused` is kept
// for the callers, which pass 1.
int CMD_END(DeviceChannel& channel, int unused = 1);
// The 34-byte information block; `destination` is written only when every chunk succeeded.
int CMD_READ_INFO(DeviceChannel& channel, uint8_t* destination);
int CMD_READ_PARAMS(DeviceChannel& channel, uint8_t* destination, size_t length,
                    uint32_t baseOffset);
int CMD_WRITE_PARAMS(DeviceChannel& channel, const uint8_t* source, size_t length,
                     uint32_t baseOffset);
// The key table: the channel's dataSize bytes.
int CMD_READ_KEYMAP(DeviceChannel& channel, uint8_t* destination);
// dataSize bytes at table index x 512; any index but 0 is refused with RESULT_BAD_TABLE.
int CMD_WRITE_KEYMAP(DeviceChannel& channel, const uint8_t* source, int tableIndex);
int CMD_WRITE_KEYMAP2(DeviceChannel& channel, const uint8_t* source, int tableIndex);
// A per-slot light table at slot x stride (callers use stride 512).
int CMD_WRITE_LIGHT_TABLE(DeviceChannel& channel, const uint8_t* source, size_t length, int slot,
                          int stride);
// One frame of live colours. A chunk that comes up while another transaction runs on the
// channel is dropped (and counts as sent), so a frame can reach the device in part.
int CMD_LIGHT_FRAME(DeviceChannel& channel, const uint8_t* source, size_t length);
int CMD_WRITE_MACROS(DeviceChannel& channel, const uint8_t* source, size_t length);
// Fire-key data: chunks of 56 bytes on both routes.
int CMD_WRITE_SHOOT(DeviceChannel& channel, const uint8_t* source, size_t length);
// One report: `length` (at most 56) bytes of the status block at `offset`.
int CMD_READ_STATUS(DeviceChannel& channel, uint8_t* destination, size_t length, uint32_t offset);
// The light map: dataSize / 3 bytes.
int CMD_READ_LIGHT_MAP(DeviceChannel& channel, uint8_t* destination);
int CMD_LIGHT_CONTROL(DeviceChannel& channel);
// Whether the wireless device is linked. On the cable route nothing is sent and the answer is
// yes; on the receiver route the receiver answers with 0xFF in data byte 0 when it is.
bool CMD_LINK_QUERY(DeviceChannel& channel);

// A CMD_BEGIN ... CMD_END session: begun when made, ended when it goes out of scope, so that no
// way out of a transfer leaves the device in a session where it would take stray writes.
// End() ends it earlier (its result is CMD_END's); Abandon() leaves it open, for a wireless
// device found out of reach, which would not take the end either.
class CommandSession {
  public:
    explicit CommandSession(DeviceChannel& channel) : channel_(&channel) { CMD_BEGIN(channel); }
    ~CommandSession() { End(); }
    CommandSession(const CommandSession&) = delete;
    CommandSession& operator=(const CommandSession&) = delete;

    int End() {
        DeviceChannel* channel = channel_;
        channel_ = nullptr;
        return channel ? CMD_END(*channel) : RESULT_OK;
    }
    void Abandon() { channel_ = nullptr; }

  private:
    DeviceChannel* channel_;
};

}  // namespace tavro
