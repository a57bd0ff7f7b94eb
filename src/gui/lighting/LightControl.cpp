// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/lighting/LightControl.h"

#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

namespace {

// The swatches are named "color_option_0" to "color_option_12" (kSwatches of them).
const QString kSwatchPrefix = QStringLiteral("color_option_");

QString SwatchName(int n) {
    return kSwatchPrefix + QString::number(n);
}

}  // namespace

// The search is limited to this editor's own subtree, so another page's controls with the same
// names are never found; without a paint manager it returns null.
CControlUI* CLightControlUI::Sub(const QString& name) const {
    return GetManager()
               ? GetManager()->FindSubControlByName(const_cast<CLightControlUI*>(this), name)
               : nullptr;
}

void CLightControlUI::DoInit() {
    // One swatch at a time is marked, on this page only: the pages share the window's option
    // groups, so the group is the editor's own.
    const QString group = QStringLiteral("color_option_%1").arg(quintptr(this), 0, 16);
    for (int n = 0; n < kSwatches; ++n)
        if (auto* swatch = dynamic_cast<COptionUI*>(Sub(SwatchName(n)))) swatch->SetGroup(group);
}

CComboUI* CLightControlUI::ModeCombo() const {
    return dynamic_cast<CComboUI*>(Sub(QStringLiteral("light_combo_modeSelect")));
}

void CLightControlUI::SetModeList(const std::vector<std::string>& names,
                                  const std::vector<int>& visible, int maxBrightness,
                                  int maxSpeed) {
    if (CComboUI* combo = ModeCombo()) {
        combo->RemoveAll();
        for (size_t i = 0; i < names.size(); ++i) {
            const QString name = QString::fromStdString(names[i]);
            const int item = combo->AddItem(name, name, true);
            // Every name gets an item, even a hidden one, so a combo index equals the mode's
            // position in the list. With 5 names and visible {1, 0}, item 1 is hidden and items
            // 2-4 are shown, because they have no flag.
            combo->SetItemVisible(item, i >= visible.size() || visible[i] != 0);
        }
    }
    if (CSliderUI* brightness = Slider("deng_light_slider")) brightness->SetMaxValue(maxBrightness);
    if (CSliderUI* speed = Slider("deng_speed_slider")) speed->SetMaxValue(maxSpeed);
}

void CLightControlUI::SelectMode(int index) {
    CComboUI* combo = ModeCombo();
    // With no combo, the music layout is hidden, since the test below is false.
    if (combo) combo->SelectItem(index, false);
    // The music part shows in the music modes.
    if (CControlUI* music = Sub(QStringLiteral("music_setting_layout")))
        music->SetVisible(combo &&
                          combo->GetItemUserData(index) == QLatin1String("light_mode_music"));
}

int CLightControlUI::GetSelectedMode() const {
    const CComboUI* combo = ModeCombo();
    return combo ? combo->GetCurSel() : -1;
}

CSliderUI* CLightControlUI::Slider(const char* name) const {
    return dynamic_cast<CSliderUI*>(Sub(QLatin1String(name)));
}

void CLightControlUI::SetBrightness(int level) {
    if (CSliderUI* slider = Slider("deng_light_slider")) slider->SetValue(level);
}

int CLightControlUI::GetBrightness() const {
    const CSliderUI* slider = Slider("deng_light_slider");
    return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetSpeed(int level) {
    if (CSliderUI* slider = Slider("deng_speed_slider")) slider->SetValue(level);
}

int CLightControlUI::GetSpeed() const {
    const CSliderUI* slider = Slider("deng_speed_slider");
    return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetMulticolour(bool on) {
    if (auto* check = dynamic_cast<CCheckBoxUI*>(Sub(QStringLiteral("deng_7color_check"))))
        check->SetCheck(on, false);
}

bool CLightControlUI::GetMulticolour() const {
    auto* check = dynamic_cast<CCheckBoxUI*>(Sub(QStringLiteral("deng_7color_check")));
    return check && check->GetCheck();
}

QColor CLightControlUI::GetSwatchColour(int n) const {
    // An index outside 0-12 returns an invalid colour without searching for a swatch.
    const CControlUI* swatch = n >= 0 && n < kSwatches ? Sub(SwatchName(n)) : nullptr;
    return swatch ? swatch->GetBkColor() : QColor();
}

void CLightControlUI::SetColourDisplay(const QColor& colour) {
    for (int n = 0; n < kSwatches; ++n) {
        auto* swatch = dynamic_cast<COptionUI*>(Sub(SwatchName(n)));
        if (!swatch) continue;
        const QColor c = swatch->GetBkColor();
        // Only RGB is compared, so alpha is ignored. An invalid colour unmarks every swatch, and
        // two swatches with the same colour would both be marked.
        swatch->Selected(colour.isValid() && c.rgb() == colour.rgb(), false);
    }
}

void CLightControlUI::ShowRecord(const LightRecord& record) {
    SelectMode(record.SelectItem);
    SetBrightness(record.Light);
    SetSpeed(record.Speed);
    SetMulticolour(record.MultiColor != 0);
    // With the colour cycle on, no colour is shown and no swatch is marked.
    SetColourDisplay(record.MultiColor ? QColor() : QColor(record.Red, record.Green, record.Blue));
}

}  // namespace tavro
