// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro {

// One kind of device the program supports, as the device report lists it.
struct SupportedDevice {
    uint32_t vendorId = 0;
    uint32_t productId = 0;
    uint32_t kindCode = 0;
};

// The device report sent to the client titled "VuroZoze": a copy of data with this dwData
// and a block of kDeviceReportSize bytes, all values 32-bit little-endian: 2, 3, 0, 2, the
// number of rows, then per row vendor id, product id and kind code; the rest is 0. Rows that
// do not fit are left out (and not counted).
inline constexpr uint64_t kDeviceReportDwData = 5;
inline constexpr size_t kDeviceReportSize = 1024;
std::string BuildDeviceReport(const std::vector<SupportedDevice>& rows);

}  // namespace tavro
