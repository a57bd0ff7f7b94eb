// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/protocol/CommandReport.h"

#include <algorithm>
#include <cstring>

namespace tavro {

void CommandReport::SetChunk(uint16_t offset, const uint8_t* data, size_t length) {
    // A longer length is cut to 56, so neither the length byte nor the copy can run past the
    // 64-byte report.
    length = std::min(length, kMaxData);
    bytes[4] = static_cast<uint8_t>(length);
    bytes[5] = static_cast<uint8_t>(offset & 0xFF);
    bytes[6] = static_cast<uint8_t>(offset >> 8);
    if (data) std::memcpy(bytes.data() + kDataOffset, data, length);
}

void CommandReport::Seal() {
    // The sum covers bytes 3 to 63, so the length, offset and data must be in place before
    // sealing.
    const uint16_t sum = CommandChecksum(bytes.data());
    bytes[1] = static_cast<uint8_t>(sum & 0xFF);
    bytes[2] = static_cast<uint8_t>(sum >> 8);
}

uint16_t CommandChecksum(const uint8_t* report64) {
    unsigned sum = 0;
    // Summing starts at byte 3, so the report ID and the checksum bytes themselves never count.
    // The unsigned total is cut to 16 bits.
    for (size_t i = 3; i < CommandReport::kSize; ++i)
        sum += report64[i];
    return static_cast<uint16_t>(sum & 0xFFFF);
}

bool ChecksumMatches(const uint8_t* report64) {
    const uint16_t sum = CommandChecksum(report64);
    return report64[1] == (sum & 0xFF) && report64[2] == (sum >> 8);
}

}  // namespace tavro
