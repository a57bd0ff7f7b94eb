// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <string>
#include <vector>

#include "core/lighting/LightRecord.h"
#include "gui/ui/Containers.h"

namespace tavro {

class CComboUI;
class CControlUI;
class CSliderUI;

// The lighting editor of a device page: the light mode "light_combo_modeSelect", brightness
// "deng_light_slider", speed "deng_speed_slider", the multicolour check "deng_7color_check"
// and the swatches "color_option_0" ... "color_option_12", whose background colours are the
// colours offered. It holds no lighting state of its own: the device's light record is shown
// in it, and its controller (LightController) stores every change back into the device.
class CLightControlUI : public CHorizontalLayoutUI {
  public:
    static constexpr int kSwatches = 13;

    QString GetClass() const override { return QStringLiteral("LightControl"); }
    void DoInit() override;

    void SetDeviceKind(int kind) { kind_ = kind; }
    int GetDeviceKind() const { return kind_; }
    // The device's light modes (text ids, hidden ones included so that a mode's index is its
    // position in the device's list) and the highest brightness and speed levels.
    void SetModeList(const std::vector<std::string>& names, const std::vector<int>& visible,
                     int maxBrightness, int maxSpeed);
    void SelectMode(int index);
    int GetSelectedMode() const;
    void SetBrightness(int level);
    int GetBrightness() const;
    void SetSpeed(int level);
    int GetSpeed() const;
    void SetMulticolour(bool on);
    bool GetMulticolour() const;
    // The colour of swatch n (invalid when there is no such swatch).
    QColor GetSwatchColour(int n) const;
    // Marks the swatch of this colour, or none.
    void SetColourDisplay(const QColor& colour);
    // Shows a whole light record.
    void ShowRecord(const LightRecord& record);

  private:
    CControlUI* Sub(const QString& name) const;
    CComboUI* ModeCombo() const;
    CSliderUI* Slider(const char* name) const;

    int kind_ = 0;
};

}  // namespace tavro
