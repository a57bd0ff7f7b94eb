// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/ipc/DeviceReport.h"

#include <algorithm>

namespace tavro {

namespace {
// The header is five 32-bit values. Each row holds three.
constexpr size_t kHeader = 20;
constexpr size_t kRow = 12;

// Writes `value` little-endian into four bytes that already exist; for example, 0x01020304 becomes
// 04 03 02 01.
void Put32(std::string& block, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        block[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
}  // namespace

std::string BuildDeviceReport(const std::vector<SupportedDevice>& rows) {
    std::string block(kDeviceReportSize, '\0');
    // (1024 - 20) / 12 = 83 rows at most, and the last one ends at byte 1016. An empty list gives
    // a header with count 0 and zeros after it.
    const size_t count = std::min(rows.size(), (kDeviceReportSize - kHeader) / kRow);
    Put32(block, 0, 2);
    Put32(block, 4, 3);
    Put32(block, 8, 0);
    Put32(block, 12, 2);
    Put32(block, 16, static_cast<uint32_t>(count));
    for (size_t k = 0; k < count; ++k) {
        Put32(block, kHeader + kRow * k, rows[k].vendorId);
        Put32(block, kHeader + kRow * k + 4, rows[k].productId);
        Put32(block, kHeader + kRow * k + 8, rows[k].kindCode);
    }
    return block;
}

}  // namespace tavro
