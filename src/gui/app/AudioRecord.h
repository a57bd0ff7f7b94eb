// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gui/ui/Controls.h"

namespace tavro {

// The level display of the music lighting (skin class "AudioRecord"): a bar per spectrum
// value of the latest block from the audio helper, one pixel wide every second pixel, as high
// as its level (8192 fills the height), in "forecolor" on the control's background.
class CAudioRecordUI : public CBlankUI {
  public:
    static constexpr size_t kLevels = 500;
    static constexpr int32_t kFullLevel = 8192;

    CAudioRecordUI();
    QString GetClass() const override { return QStringLiteral("AudioRecord"); }
    // A spectrum block as the helper sends it: up to 500 little-endian 32-bit values; a
    // shorter block replaces only the first levels.
    void SetLevels(std::span<const uint8_t> block);
    int32_t Level(size_t i) const { return i < kLevels ? levels_[i] : 0; }
    bool SetAttribute(const QString& name, const QString& value) override;
    // "peak": the highest level shown.
    void Describe(Json::Value& out) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<int32_t, kLevels> levels_{};
    QColor bar_{Qt::black};
};

}  // namespace tavro
