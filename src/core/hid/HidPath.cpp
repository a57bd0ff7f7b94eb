// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/HidPath.h"

#include <cctype>
#include <cstdio>

namespace tavro {

namespace {

// Tries each start position in turn and compares characters after tolower on their unsigned char
// values, returning the first match's offset. An empty marker or one longer than the text gives
// npos at once.
size_t FindIgnoreCase(std::string_view text, std::string_view marker) {
    if (marker.empty() || marker.size() > text.size()) return std::string_view::npos;
    for (size_t i = 0; i + marker.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < marker.size() && std::tolower(static_cast<unsigned char>(text[i + j])) ==
                                        std::tolower(static_cast<unsigned char>(marker[j])))
            ++j;
        if (j == marker.size()) return i;
    }
    return std::string_view::npos;
}

// Accepts either letter case; -1 marks the first non-digit, where ParsePathNumber stops.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string MakeHidPath(std::string_view node, uint16_t vendorId, uint16_t productId,
                        int interfaceNumber, int collectionNumber) {
    char buffer[64];
    std::string path(node);
    // %04x pads to four lowercase digits, so vendor 0x320F and product 0x5055 give
    // "?vid_320f&pid_5055".
    std::snprintf(buffer, sizeof buffer, "?vid_%04x&pid_%04x", vendorId, productId);
    path += buffer;
    // A negative interface number leaves out "&mi_".
    if (interfaceNumber >= 0) {
        std::snprintf(buffer, sizeof buffer, "&mi_%02x", interfaceNumber);
        path += buffer;
    }
    // Only positive numbers write "&col", so passing 0 leaves it out.
    if (collectionNumber > 0) {
        std::snprintf(buffer, sizeof buffer, "&col%02x", collectionNumber);
        path += buffer;
    }
    return path;
}

// Reads hex digits after the first match of the marker, so "...&mi_01&col04" with "&col" gives 4.
uint32_t ParsePathNumber(std::string_view path, std::string_view marker) {
    const size_t at = FindIgnoreCase(path, marker);
    if (at == std::string_view::npos) return 0;
    uint64_t value = 0;
    for (size_t i = at + marker.size(); i < path.size(); ++i) {
        const int digit = HexDigit(path[i]);
        if (digit < 0) break;
        value = value * 16 + uint64_t(digit);
        // Checked after every digit while the sum is still 64-bit, so it saturates before it can
        // overflow.
        if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

std::string PathNode(std::string_view path) {
    // With no '?' the position is npos, and substr then keeps the whole path.
    return std::string(path.substr(0, path.find('?')));
}

}  // namespace tavro
