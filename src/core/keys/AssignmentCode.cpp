// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/keys/AssignmentCode.h"

namespace tavro {

namespace {
uint8_t Timing(const MotionSettings& s) {
    // Delay takes the upper nibble and speed the lower; for example, delay 2 and speed 7 give
    // 0x27.
    return static_cast<uint8_t>(((s.delay & 0x0F) << 4) | (s.speed & 0x0F));
}
}  // namespace

AssignmentCode EncodeSwing(const MotionSettings& s) {
    // The count is masked to 7 bits so it cannot reach the direction bit. For example, count 5 to
    // the right gives 0x85.
    const auto count = static_cast<uint8_t>(s.count & 0x7F);
    return {code_type::kSwing, Timing(s),
            static_cast<uint8_t>(s.direction == 1 ? (count | 0x80) : count)};
}

AssignmentCode EncodeWheel(const MotionSettings& s) {
    // For example, a count of 3 downward gives (128 - 3) | 0x80 = 0xFD, and a count of 1 gives
    // 0xFF.
    const auto low = s.direction == 1 ? static_cast<uint8_t>((128 - (s.count & 0xFF)) | 0x80)
                                      : static_cast<uint8_t>(s.count & 0x7F);
    return {code_type::kWheel, Timing(s), low};
}

MotionSettings DecodeSwing(AssignmentCode c) {
    const bool right = (c.low & 0x80) != 0;
    return {c.high >> 4, c.high & 0x0F, right ? 1 : 0, right ? (c.low & 0x7F) : c.low};
}

MotionSettings DecodeWheel(AssignmentCode c) {
    const bool down = (c.low & 0x80) != 0;
    // This undoes the negation: 0xFD gives 128 - 0x7D = 3, going down.
    return {c.high >> 4, c.high & 0x0F, down ? 1 : 0, down ? 128 - (c.low & 0x7F) : c.low};
}

}  // namespace tavro
