// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/AudioRecord.h"

#include <json/json.h>

#include <QPainter>
#include <algorithm>

namespace tavro {

// Shows the levels decoded from the helper's spectrum blocks as vertical bars. SetLevels writes
// each decoded value into levels_ and repaints, paintEvent scales each level to the control's
// height, Describe reports the peak, and "forecolor" sets the bar colour.
CAudioRecordUI::CAudioRecordUI() {
    // Until the first block: a low ramp, so that the display is seen to be there.
    for (size_t i = 0; i < 256; ++i)
        levels_[i] = int32_t(i);
}

void CAudioRecordUI::SetLevels(std::span<const uint8_t> block) {
    // Trailing bytes beyond a multiple of four are ignored: a 10-byte block sets levels 0 and 1. A
    // block under four bytes changes nothing and causes no repaint.
    const size_t count = std::min(block.size() / 4, kLevels);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
                           uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
        levels_[i] = int32_t(v);
    }
    if (count) update();
}

bool CAudioRecordUI::SetAttribute(const QString& name, const QString& value) {
    if (name == QLatin1String("forecolor")) {
        if (!ParseColor(value, &bar_)) return false;
        update();
        return true;
    }
    return CBlankUI::SetAttribute(name, value);
}

void CAudioRecordUI::Describe(Json::Value& out) const {
    CBlankUI::Describe(out);
    out["peak"] = *std::max_element(levels_.begin(), levels_.end());
}

void CAudioRecordUI::paintEvent(QPaintEvent* event) {
    CBlankUI::paintEvent(event);
    QPainter painter(this);
    const int h = height();
    for (size_t i = 0; i < kLevels && int(2 * i) < width(); ++i) {
        // Levels from outside are brought into the display's range.
        const int64_t level = std::clamp<int64_t>(levels_[i], 0, kFullLevel);
        // With a level of 4096 and a height of 100, top is 50, giving a 50-pixel bar. A level of 0
        // gives top == h, so no bar is drawn.
        const int top = h - int(level * h / kFullLevel);
        if (top < h) painter.fillRect(int(2 * i), top, 1, h - top, bar_);
    }
}

}  // namespace tavro
