// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <cstddef>
#include <cstdint>

#include "gui/ui/Containers.h"

namespace tavro {

class CControlUI;
class CProgressUI;

// A device's battery and charging state as its status block reports it: the level in percent
// with a bar, the charge icon, the wireless mark of a keyboard or mouse on its receiver and,
// on a mouse pad, the phone lying on it. Built from "XML/CustomControlXML/MpDevicePower.xml".
class CMpDevicePowerUI : public CHorizontalLayoutUI {
  public:
    QString GetClass() const override { return QStringLiteral("MpDevicePower"); }

    void SetKind(int kindCode, int variant);
    int GetKindCode() const { return kindCode_; }
    int GetVariant() const { return variant_; }
    // Shows or hides the whole indicator ("device_power_Layout"): only devices with a status
    // block have one.
    void ShowPowerLayout(bool show);
    // Shows a status block: byte 0 battery percent, 1 charge state (0 charged, 1 charging,
    // 2 on battery), 3 reached through the receiver, 5 the phone on a mouse pad. A shorter
    // block counts as padded with zeros; with a sub-control missing nothing is shown.
    void ShowStatus(const uint8_t* bytes, size_t length);

  private:
    CControlUI* Sub(const char* name);

    int kindCode_ = 0;
    int variant_ = 0;
};

}  // namespace tavro
