// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

// Interface paths name one top-level collection of one HID node:
//   <node>?vid_320f&pid_5055&mi_01&col04
// "&mi_" is left out for nodes that are not a USB interface and "&col" for nodes with a single
// top-level collection. Collections are numbered from 1 in descriptor order.
std::string MakeHidPath(std::string_view node, uint16_t vendorId, uint16_t productId,
                        int interfaceNumber, int collectionNumber);

// The hexadecimal number after `marker` (found without regard to case), 0 when the marker is
// missing or no digits follow it. Values too large for 32 bits saturate.
uint32_t ParsePathNumber(std::string_view path, std::string_view marker);

// The node part of a path (before '?').
std::string PathNode(std::string_view path);

}  // namespace tavro
