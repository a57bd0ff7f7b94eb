// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/devices/DevicePower.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/discovery/Catalogue.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

namespace {

// The caption resource name and the icon attribute for one phone type a mouse pad reports.
struct Phone {
    const char* text;
    const char* image;
};

// Maps status byte 5 to its phone entry: codes 1 to 3 have their own entries, and any other code,
// 0 included, gives the no-device entry.
Phone PhoneOf(uint8_t code) {
    switch (code) {
        case 1:
            return {"Phone_type_iphone", "file='power/Phone_type_iphone.png'"};
        case 2:
            return {"Phone_type_samsung", "file='power/Phone_type_samsung.png'"};
        case 3:
            return {"Phone_type_other", "file='power/Phone_type_other.png'"};
        default:
            return {"Phone_type_no_device", "file='power/Phone_type_no_device.png'"};
    }
}

}  // namespace

// Only stored here; ShowStatus reads kindCode_ to choose whether the wireless mark and the phone
// are shown, and variant_ is not read in this file.
void CMpDevicePowerUI::SetKind(int kindCode, int variant) {
    kindCode_ = kindCode;
    variant_ = variant;
}

// Searches only this indicator's own subtree; without a manager every lookup is null, so
// ShowPowerLayout and ShowStatus then change nothing.
CControlUI* CMpDevicePowerUI::Sub(const char* name) {
    return GetManager() ? GetManager()->FindSubControlByName(this, QLatin1String(name)) : nullptr;
}

void CMpDevicePowerUI::ShowPowerLayout(bool show) {
    if (CControlUI* layout = Sub("device_power_Layout")) layout->SetVisible(show);
}

void CMpDevicePowerUI::ShowStatus(const uint8_t* bytes, size_t length) {
    // The zeroed 64-byte copy keeps bytes 0 to 5 readable for a short or null block, and bytes
    // past 64 are dropped; a 2-byte block leaves b[3] and b[5] at 0, so it counts as not via the
    // receiver and with no phone.
    std::array<uint8_t, 64> b{};
    if (bytes) std::memcpy(b.data(), bytes, std::min(length, b.size()));
    CControlUI* value = Sub("device_power_value");
    CControlUI* wireless = Sub("device_wuxian_logo");
    auto* progress = dynamic_cast<CProgressUI*>(Sub("device_Power_progress"));
    CControlUI* status = Sub("device_power_status");
    CControlUI* phone = Sub("device_phone_type");
    if (!value || !wireless || !progress || !status || !phone) return;

    // The bar shows what is used up; a level above 100 is a device's slip, not more charge.
    progress->SetValue(std::clamp(100 - int(b[0]), progress->minimum(), progress->maximum()));
    // The text shows the raw byte while the bar is clamped: level 80 gives bar 20 and "80%", level
    // 120 gives -20, raised to the bar's minimum, and "120%".
    value->SetText(QStringLiteral("%1%").arg(int(b[0])));
    const bool viaReceiver = b[3] == 1;
    // For a pad or a headset the wireless mark keeps whatever visibility it already had.
    if (kindCode_ == kKindKeyboard || kindCode_ == kKindMouse) wireless->SetVisible(viaReceiver);
    switch (b[1]) {
        case 0:
            progress->SetVisible(true);
            status->SetBkImage(QStringLiteral("file='power/powered.png'"));
            break;
        case 1:
            // While charging, the bar is hidden on the receiver but stays on the cable.
            progress->SetVisible(!viaReceiver);
            status->SetBkImage(QStringLiteral("file='power/powering.png'"));
            break;
        case 2:
            progress->SetVisible(true);
            status->SetBkImage(QStringLiteral("file='power/power.png'"));
            break;
        // Any other charge state leaves the bar and the charge icon as the last block set them.
        default:
            break;
    }
    if (kindCode_ == kKindMousePad) {
        const Phone p = PhoneOf(b[5]);
        phone->SetResourceText(true);
        phone->SetText(QLatin1String(p.text));
        phone->SetAttribute(QStringLiteral("icon"), QLatin1String(p.image));
    }
}

}  // namespace tavro
