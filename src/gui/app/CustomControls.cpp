// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/CustomControls.h"

#include <QPainter>
#include <QTimer>

#include "gui/app/AudioRecord.h"
#include "gui/app/SetWnd.h"
#include "gui/devices/DeviceOption.h"
#include "gui/devices/DevicePage.h"
#include "gui/devices/DevicePower.h"
#include "gui/keys/KeySetControl.h"
#include "gui/lighting/LightControl.h"
#include "gui/macros/MacroControl.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/shoot/ShootControl.h"
#include "gui/ui/ColorPalette.h"
#include "gui/ui/Controls.h"
#include "gui/ui/HandImgButton.h"
#include "gui/ui/KeyButtons.h"
#include "gui/ui/List.h"
#include "gui/ui/Resources.h"
#include "gui/ui/Theme.h"

namespace tavro {

namespace {

// Makes a creator for a class that is only its base control reporting className; the lambda keeps
// its own copy of the name.
template <class Base>
CControlFactory::CreateClass Registered(const char* className) {
    return [name = QString::fromLatin1(className)] { return new CRegisteredControlUI<Base>(name); };
}

}  // namespace

// All 24 rows go to the factory in table order.
void RegisterCustomControls() {
    auto& factory = CControlFactory::GetInstance();
    // Keys carry the C prefix and UI suffix, while a Registered creator reports the shorter name:
    // key CChartViewUI builds a CBlankUI whose GetClass is ChartView.
    const std::pair<const char*, CControlFactory::CreateClass> classes[] = {
        {"CCircleProgressUI", [] { return new CCircleProgressUI; }},
        {"CChartViewUI", Registered<CBlankUI>("ChartView")},
        {"CWndUI", Registered<CContainerUI>("Wnd")},
        {"CSelectPanelUI", [] { return new CSelectPanelUI; }},
        {"CDeviceKeyButtonUI", [] { return new CDeviceKeyButtonUI; }},
        {"CCloudShareListItemUI", Registered<CListContainerElementUI>("CloudShareListItem")},
        {"CUpdateInfoListItemUI", [] { return new CUpdateInfoListItemUI; }},
        {"CDeviceOptionUI", [] { return new CDeviceOptionUI; }},
        {"CMpDevicePowerUI", [] { return new CMpDevicePowerUI; }},
        {"CComboEditContainerElementUI",
         Registered<CListContainerElementUI>("ComboEditContainerElement")},
        {"CHandImgButtonUI", [] { return new CHandImgButtonUI; }},
        {"CHandImgSelectButtonUI", [] { return new CHandImgSelectButtonUI; }},
        {"CRedioMacroButtonUI", Registered<COptionUI>("RedioMacroButton")},
        {"CAudioRecordUI", [] { return new CAudioRecordUI; }},
        {"CLightControlUI", [] { return new CLightControlUI; }},
        {"CMacroControlUI", [] { return new CMacroControlUI; }},
        {"CKeySetControlUI", [] { return new CKeySetControlUI; }},
        {"CDeviceProfileUI", [] { return new CDeviceProfileUI; }},
        {"CShootControlUI", [] { return new CShootControlUI; }},
        {"CMagicControlUI", Registered<CHorizontalLayoutUI>("MagicControl")},
        {"CVoice6533ControlUI", Registered<CHorizontalLayoutUI>("Voice6533Control")},
        {"CTalvenUSBDevice", [] { return new CTalvenUSBDevice; }},
        {"CTalvenMousePadDevice", [] { return new CTalvenMousePadDevice; }},
        {"CTalvenHS6533Device", [] { return new CTalvenHS6533Device; }},
    };
    for (const auto& [name, create] : classes)
        factory.RegistControl(QLatin1String(name), create);
}

// CControlUI is given the widget itself; the timer is a child of the widget, so Qt deletes it with
// the widget.
CCircleProgressUI::CCircleProgressUI()
    : CControlUI(this), fore_(theme::kAccent), track_(theme::kHover), spin_(new QTimer(this)) {
    // Each 16 ms tick advances 6 degrees: a full turn takes 60 ticks, 960 ms.
    spin_->setInterval(16);
    connect(spin_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

// Stored unclamped; paintEvent clamps it into min..max when drawing.
void CCircleProgressUI::SetValue(int value) {
    value_ = value;
    update();
}

bool CCircleProgressUI::SetAttribute(const QString& name, const QString& value) {
    int n = 0;
    QColor c;
    if (name == QLatin1String("min") || name == QLatin1String("max") ||
        name == QLatin1String("value") || name == QLatin1String("thickness")) {
        // A value that is not an integer rejects the attribute and leaves every field as it was.
        if (!ParseInt(value, &n)) return false;
        (name == QLatin1String("min")     ? min_
         : name == QLatin1String("max")   ? max_
         : name == QLatin1String("value") ? value_
                                          : thickness_) = n;
    } else if (name == QLatin1String("forecolor") || name == QLatin1String("trackcolor")) {
        if (!ParseColor(value, &c)) return false;
        (name == QLatin1String("forecolor") ? fore_ : track_) = c;
    } else {
        // Other names go to the base control, which decides the result; no repaint is asked for
        // them.
        return CControlUI::SetAttribute(name, value);
    }
    update();
    return true;
}

void CCircleProgressUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter p(this);
    PaintLook(p, rect());
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is at least one pixel, and the ring's side shrinks by it so the centred stroke stays
    // inside the widget.
    const int pen = qMax(1, Scaled(thickness_));
    const int side = qMin(width(), height()) - pen;
    // Example: a 40x30 widget with pen 4 gives side 26 and the ring's corner at (7, 2).
    const QRectF ring(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
    p.setPen(QPen(track_, pen));
    p.drawEllipse(ring);
    p.setPen(QPen(fore_, pen, Qt::SolidLine, Qt::RoundCap));
    if (Spinning()) {
        // Angles are in sixteenths of a degree, counterclockwise from three o'clock: 100 degrees
        // drawn clockwise from a start that turns with angle_.
        p.drawArc(ring, (90 - angle_) * 16, -100 * 16);
    } else {
        // Example: min 0, max 100, value 25 draws a quarter clockwise from twelve o'clock; value
        // 150 clamps to a full ring. Spinning covers max <= min, so the divisor is never zero
        // here.
        const double share = double(qBound(min_, value_, max_) - min_) / (max_ - min_);
        p.drawArc(ring, 90 * 16, -int(share * 360 * 16));
    }
}

void CCircleProgressUI::showEvent(QShowEvent* event) {
    // The timer starts only on show; changing min or max later neither starts nor stops it.
    if (Spinning()) spin_->start();
    QWidget::showEvent(event);
}

void CCircleProgressUI::hideEvent(QHideEvent* event) {
    spin_->stop();
    QWidget::hideEvent(event);
}

}  // namespace tavro
