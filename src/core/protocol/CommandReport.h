// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavro {

// Results of the command builders. Callers test for RESULT_OK; 0 means the channel was not open
// or no reply arrived.
inline constexpr int RESULT_OK = 1;
inline constexpr int RESULT_WRITE_FAILED = -1;
inline constexpr int RESULT_NO_LINK = -101;    // the receiver cannot reach the wireless device
inline constexpr int RESULT_STATUS_FF = -102;  // a reply carried status 0xFF
inline constexpr int RESULT_STATUS_FE = -103;  // a reply carried status 0xFE
inline constexpr int RESULT_BAD_TABLE = -201;  // key-table index other than 0
// Refused before sending: the offsets would not fit the 16-bit offset field, a buffer is
// missing, or a status read asks for more than one report carries.
inline constexpr int RESULT_BAD_REQUEST = -202;

// Command codes (byte 3 of every request and of its reply).
enum CommandCode : uint8_t {
    kCmdBegin = 0x01,
    kCmdEnd = 0x02,
    kCmdReadInfo = 0x03,
    kCmdReadParams = 0x05,
    kCmdWriteParams = 0x06,
    kCmdReadKeymap = 0x07,
    kCmdWriteKeymap = 0x09,
    kCmdWriteLightTable = 0x0B,
    kCmdLightFrame = 0x12,
    kCmdWriteMacros = 0x15,
    kCmdWriteShoot = 0x17,
    kCmdReadStatus = 0x1A,
    kCmdReadLightMap = 0x1B,
    kCmdLightControl = 0x1C,
    kCmdWriteKeymap2 = 0x27,
    kCmdLinkQuery = 0xAA,
};

// Reply status byte values that mean failure.
inline constexpr uint8_t kStatusFailFF = 0xFF;
inline constexpr uint8_t kStatusFailFE = 0xFE;

// The 64-byte frame of every request and reply (report ID 4):
//   0 report ID, 1-2 checksum (little-endian), 3 command, 4 data length, 5-6 offset
//   (little-endian), 7 status (0 in requests), 8-63 data.
struct CommandReport {
    static constexpr size_t kSize = 64;
    static constexpr uint8_t kReportId = 4;
    static constexpr size_t kDataOffset = 8;
    static constexpr size_t kMaxData = kSize - kDataOffset;  // 56

    std::array<uint8_t, kSize> bytes{};

    CommandReport() = default;
    explicit CommandReport(uint8_t command) {
        bytes[0] = kReportId;
        bytes[3] = command;
    }

    uint8_t Command() const { return bytes[3]; }
    uint8_t Length() const { return bytes[4]; }
    uint16_t Offset() const { return uint16_t(bytes[5] | (bytes[6] << 8)); }
    uint8_t Status() const { return bytes[7]; }
    const uint8_t* Data() const { return bytes.data() + kDataOffset; }
    uint8_t* Data() { return bytes.data() + kDataOffset; }

    // Sets the length and offset fields and copies `length` (at most 56) data bytes when a
    // source is given. Data bytes beyond `length` keep what they held.
    void SetChunk(uint16_t offset, const uint8_t* data, size_t length);
    // Computes the checksum into bytes 1-2; call after every other byte is in place.
    void Seal();
};

// Sum of the unsigned bytes 3 to 63 (the checksum of a request).
uint16_t CommandChecksum(const uint8_t* report64);
bool ChecksumMatches(const uint8_t* report64);

}  // namespace tavro
