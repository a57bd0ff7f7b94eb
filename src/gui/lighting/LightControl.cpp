// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/lighting/LightControl.h"

#include <algorithm>

#include "core/lighting/SyncEngine.h"
#include "core/platform/Diagnostics.h"
#include "gui/ui/ColorPalette.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

namespace {

const char* const kChannelEdits[] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
const char* const kAudioChannelEdits[] = {"deng_audioedit_R", "deng_audioedit_G",
                                          "deng_audioedit_B"};
// What the music colours need; the editor refuses to work on them with one missing.
const char* const kAudioControls[] = {"light_combo_audiomodeSelect",
                                      "audio_BkColor_check",
                                      "audio_FgColor_check",
                                      "deng_7audiocolor_check",
                                      "deng_audioedit_R",
                                      "deng_audioedit_G",
                                      "deng_audioedit_B",
                                      "deng_audioColor_Pallet",
                                      "deng_audiocolordp_btn"};

QString SwatchName(const char* prefix, int n) {
    return QLatin1String(prefix) + QString::number(n);
}

QColor Opaque(int red, int green, int blue) {
    return QColor(red, green, blue);
}

// What a light mode offers. Each control is enabled (1), disabled (0) or left as the kind's
// starting state put it (-1).
struct ModeControls {
    int multicolour = 0, edits = 0, palette = 0, brightness = 0, speed = 0, direction = 0;
    bool speedHidden = false;
    const char* first = nullptr;  // direction labels the mode has
    const char* second = nullptr;
    bool zone = false;       // the keyboard's zone choice
    bool colourOff = false;  // the colour column as a whole disabled
    bool custom = false;     // the per-key colour groups
    bool rgbOff = false;     // the colour cycle row disabled
    bool music = false;      // the music choice and colours
};

constexpr int E = 1, D = 0, L = -1;

ModeControls Row(int multicolour, int edits, int palette, int brightness, int speed,
                 int direction) {
    ModeControls c;
    c.multicolour = multicolour;
    c.edits = edits;
    c.palette = palette;
    c.brightness = brightness;
    c.speed = speed;
    c.direction = direction;
    return c;
}

ModeControls Labelled(ModeControls c, const char* first, const char* second) {
    c.first = first;
    c.second = second;
    return c;
}

ModeControls KeyboardMode(int mode) {
    ModeControls c;
    switch (mode) {
        case 1:
        case 2:
            return Row(E, E, E, E, E, L);
        case 3:
        case 24:
            return Labelled(Row(E, E, E, E, E, L), "light_set_clockwise_text",
                            "light_set_anticlockwise_text");
        case 4:
        case 11:
        case 26:
            c = Row(D, D, D, E, E, D);
            c.colourOff = true;
            return c;
        case 5:
        case 23:
        case 7:
        case 8:
        case 9:
        case 10:
        case 13:
        case 14:
        case 15:
        case 22:
        case 25:
            return Row(E, E, E, E, E, D);
        case 6:
        case 16:
            return Row(E, E, E, E, D, D);
        case 12:
            return Labelled(Row(D, D, D, E, E, L), "light_set_down_to_up_text",
                            "light_set_up_to_down_text");
        case 17:
            c = Row(D, D, D, E, E, D);
            c.speedHidden = c.zone = c.colourOff = true;
            return c;
        case 18:
            c = Labelled(Row(D, D, D, E, D, E), "light_set_outside_to_inside_text",
                         "light_set_inside_to_outside_text");
            c.colourOff = true;
            return c;
        case 19:
            c = Row(D, E, D, E, D, D);
            c.speedHidden = c.custom = c.rgbOff = true;
            return c;
        case 21:
            return Labelled(Row(E, E, E, E, E, L), "light_set_up_to_down_text",
                            "light_set_down_to_up_text");
        case 27:
            return Row(D, D, D, E, E, D);
        case 29:
            c = Row(E, E, E, E, D, L);
            c.speedHidden = c.music = true;
            return c;
        case 30:
            c = Row(D, D, D, E, D, D);
            c.colourOff = true;
            return c;
        default:  // 0, 20, 28 and above 30
            return Row(D, D, D, D, D, D);
    }
}

ModeControls MouseMode(int mode) {
    ModeControls c;
    switch (mode) {
        case 0:
        case 5:
            return Row(E, E, E, E, E, L);
        case 1:
            return Row(D, D, D, E, E, D);
        case 2:
        case 4:
        case 6:
            return Row(E, E, E, E, E, D);
        case 3:
            return Row(D, E, E, E, D, D);
        case 7:
        case 8:
            return Row(D, D, D, E, E, D);
        case 11:
            c = Row(E, E, E, E, D, L);
            c.speedHidden = c.music = true;
            return c;
        default:  // 9, 10 and above 11
            return Row(D, D, D, D, D, D);
    }
}

// The mouse pad, kind 4 and the headset.
ModeControls PadMode(int mode) {
    switch (mode) {
        case 0:
            return Row(E, E, E, E, E, L);
        case 1:
            return Row(D, D, D, E, E, D);
        case 2:
        case 4:
            return Row(E, E, E, E, E, D);
        case 3:
            return Row(D, E, E, E, D, D);
        default:  // 5 and above
            return Row(D, D, D, D, D, D);
    }
}

ModeControls Kind5Mode(int mode) {
    switch (mode) {
        case 0:
        case 2:
        case 3:
            return Row(E, E, E, E, E, L);
        case 1:
            return Row(D, E, E, E, D, L);
        case 4:
            return Row(D, D, D, E, E, L);
        default:
            return Row(D, D, D, D, D, L);
    }
}

}  // namespace

CControlUI* CLightControlUI::Sub(const QString& name) const {
    return GetManager()
               ? GetManager()->FindSubControlByName(const_cast<CLightControlUI*>(this), name)
               : nullptr;
}

CComboUI* CLightControlUI::Combo(const char* name) const {
    return dynamic_cast<CComboUI*>(Sub(name));
}

CSliderUI* CLightControlUI::Slider(const char* name) const {
    return dynamic_cast<CSliderUI*>(Sub(name));
}

void CLightControlUI::Enable(const char* name, bool on) const {
    if (CControlUI* c = Sub(name)) c->SetEnabled(on);
}

void CLightControlUI::Show(const char* name, bool on) const {
    if (CControlUI* c = Sub(name)) c->SetVisible(on);
}

void CLightControlUI::DoInit() {
    // One swatch and one choice of each pair at a time, on this page only: the pages share
    // the window's option groups, so the groups are the editor's own.
    const QString own = QStringLiteral("_%1").arg(quintptr(this), 0, 16);
    auto group = [&](const QString& name, const QString& groupName) {
        if (auto* option = dynamic_cast<COptionUI*>(Sub(name))) option->SetGroup(groupName + own);
    };
    for (int n = 0; n < kSwatches; ++n) {
        group(SwatchName("color_option_", n), QStringLiteral("color_option"));
        group(SwatchName("audiocolor_option_", n), QStringLiteral("audiocolor_option"));
    }
    for (const char* name : {"deng_FXL_check", "deng_FXR_check"})
        group(QLatin1String(name), QStringLiteral("deng_fx"));
    for (const char* name : {"audio_BkColor_check", "audio_FgColor_check"})
        group(QLatin1String(name), QStringLiteral("audio_target"));
}

void CLightControlUI::SetModeList(const std::vector<std::string>& names,
                                  const std::vector<int>& visible, int maxBrightness,
                                  int maxSpeed) {
    if (CComboUI* combo = Combo("light_combo_modeSelect")) {
        combo->RemoveAll();
        for (size_t i = 0; i < names.size(); ++i) {
            const QString name = QString::fromStdString(names[i]);
            const int item = combo->AddItem(name, name, true);
            combo->SetItemVisible(item, i >= visible.size() || visible[i] != 0);
        }
    }
    if (CSliderUI* brightness = Slider("deng_light_slider")) brightness->SetMaxValue(maxBrightness);
    if (CSliderUI* speed = Slider("deng_speed_slider")) speed->SetMaxValue(maxSpeed);
}

void CLightControlUI::SetSubModeList(const std::vector<std::string>& names) {
    CComboUI* combo = Combo("light_combo_ZZCCmodeSelect");
    if (!combo) return;
    bool same = combo->GetCount() == int(names.size());
    for (int i = 0; same && i < combo->GetCount(); ++i)
        same = combo->GetItemUserData(i) == QString::fromStdString(names[size_t(i)]);
    if (same) return;
    const int current = combo->GetCurSel();
    combo->RemoveAll();
    for (const std::string& n : names)
        combo->AddItem(QString::fromStdString(n), QString::fromStdString(n), true);
    combo->SelectItem(current, false);
}

void CLightControlUI::SelectMode(int index) {
    CComboUI* combo = Combo("light_combo_modeSelect");
    if (combo) combo->SelectItem(index, false);
    // The music part shows in the music modes.
    if (CControlUI* music = Sub("music_setting_layout"))
        music->SetVisible(combo &&
                          combo->GetItemUserData(index) == QLatin1String("light_mode_music"));
    ShowControlsForMode(index);
}

int CLightControlUI::GetSelectedMode() const {
    const CComboUI* combo = Combo("light_combo_modeSelect");
    return combo ? combo->GetCurSel() : -1;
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

void CLightControlUI::SetColourText(int channel, const QString& text) {
    if (channel < 0 || channel > 2) return;
    if (CControlUI* edit = Sub(kChannelEdits[channel])) edit->SetText(text);
}

QString CLightControlUI::GetColourText(int channel) const {
    const CControlUI* edit = channel >= 0 && channel <= 2 ? Sub(kChannelEdits[channel]) : nullptr;
    return edit ? edit->GetText() : QString();
}

void CLightControlUI::SelectSubMode(int index) {
    if (CComboUI* combo = Combo("light_combo_ZZCCmodeSelect")) combo->SelectItem(index, false);
}

int CLightControlUI::GetSubMode() const {
    const CComboUI* combo = Combo("light_combo_ZZCCmodeSelect");
    return combo ? combo->GetCurSel() : -1;
}

void CLightControlUI::SetCustomGroupSelection(int index) {
    if (CComboUI* combo = Combo("light_combo_custommodeSelect")) combo->SelectItem(index, false);
}

int CLightControlUI::GetCustomGroupSelection() const {
    const CComboUI* combo = Combo("light_combo_custommodeSelect");
    return combo ? combo->GetCurSel() : -1;
}

void CLightControlUI::SetPaletteColour(const QColor& colour) {
    if (auto* palette = dynamic_cast<CColorPaletteUI*>(Sub("deng_Color_Pallet")))
        palette->SetSelectColor(colour);
    SetColourDisplay(colour);
}

QColor CLightControlUI::GetPaletteColour() const {
    const auto* palette = dynamic_cast<const CColorPaletteUI*>(Sub("deng_Color_Pallet"));
    return palette ? palette->GetSelectColor() : QColor(Qt::black);
}

void CLightControlUI::SetColourDisplay(const QColor& colour) {
    if (CControlUI* display = Sub("deng_colordp_btn"))
        display->SetBkColor(colour.isValid() ? colour : QColor(Qt::transparent));
    for (int n = 0; n < kSwatches; ++n) {
        auto* swatch = dynamic_cast<COptionUI*>(Sub(SwatchName("color_option_", n)));
        if (!swatch) continue;
        const QColor c = swatch->GetBkColor();
        swatch->Selected(colour.isValid() && c.rgb() == colour.rgb(), false);
    }
}

void CLightControlUI::SetMulticolour(bool on) {
    if (auto* check = dynamic_cast<CCheckBoxUI*>(Sub("deng_7color_check")))
        check->SetCheck(on, false);
}

bool CLightControlUI::GetMulticolour() const {
    auto* check = dynamic_cast<CCheckBoxUI*>(Sub("deng_7color_check"));
    return check && check->GetCheck();
}

void CLightControlUI::SetDirection(bool first) {
    if (auto* option = dynamic_cast<COptionUI*>(Sub("deng_FXL_check")))
        option->Selected(first, false);
    if (auto* option = dynamic_cast<COptionUI*>(Sub("deng_FXR_check")))
        option->Selected(!first, false);
}

void CLightControlUI::SetSameModeAvailable(bool on) {
    sameModeAvailable_ = on;
    ShowControlsForMode(GetSelectedMode());
}

void CLightControlUI::SetSoundSource(bool live) {
    soundSource_ = live;
    ShowControlsForMode(GetSelectedMode());
}

void CLightControlUI::LabelDirections(const char* first, const char* second) const {
    for (const auto& [name, text] :
         {std::pair{"deng_FXL_check", first}, {"deng_FXR_check", second}})
        if (CControlUI* option = Sub(name)) {
            option->SetResourceText(true);
            option->SetText(QLatin1String(text));
        }
}

void CLightControlUI::ShowControlsForMode(int index) {
    ModeControls c;
    switch (kind_) {
        case 1:
            // What every keyboard mode starts from.
            Show("lightcustom_layout", false);
            Enable("deng_fx_layout", true);
            Show("deng_speed_layout", true);
            Show("light_combo_ZZCCmodeSelectLayout", false);
            Enable("light_color_layout", true);
            LabelDirections("light_set_right_to_left_text", "light_set_left_to_right_text");
            Show("light_combo_AudiomodeSelectLayout", false);
            Enable("deng_rgb_layout", true);
            c = KeyboardMode(index);
            break;
        case 2:
            Show("deng_speed_layout", true);
            Enable("deng_fx_layout", true);
            LabelDirections("light_set_down_to_up_text", "light_set_up_to_down_text");
            Show("light_combo_AudiomodeSelectLayout", false);
            c = MouseMode(index);
            break;
        case 3:
        case 4:
        case 7:
            Enable("deng_fx_layout", true);
            c = PadMode(index);
            break;
        case 5:
            c = Kind5Mode(index);
            break;
        default:
            return;
    }
    Enable("lighteffect_layout", true);
    Enable("deng_7color_check", c.multicolour == E);
    Enable("deng_color_layout", c.edits == E);
    Enable("colorpallet_layout", c.palette == E);
    Enable("deng_light_layout", c.brightness == E);
    Enable("deng_speed_layout", c.speed == E);
    if (c.direction != L) Enable("deng_fx_layout", c.direction == E);
    if (c.speedHidden) Show("deng_speed_layout", false);
    if (c.first) LabelDirections(c.first, c.second);
    if (c.zone) Show("light_combo_ZZCCmodeSelectLayout", true);
    if (c.colourOff) Enable("light_color_layout", false);
    if (c.custom) Show("lightcustom_layout", true);
    if (c.rgbOff) Enable("deng_rgb_layout", false);
    if (kind_ == 1 || kind_ == 2) {
        Show("light_combo_AudiomodeSelectLayout", c.music);
        Show("light_music_status", c.music && !soundSource_);
        if (auto* tabs = dynamic_cast<CTabLayoutUI*>(Sub("light_color_tablayout")))
            tabs->SelectItem(c.music ? 1 : 0);
    }
    if (kind_ != 5) {
        // The modes the other devices can light in step with; the pad's table serves kind 4
        // as well. The mouse's page offers no press (its modes are taken from the others').
        const bool same = kind_ != 2 && index >= 0 && index <= 255 &&
                          SyncClassOfMode(kind_ == 4 ? 3 : kind_, uint8_t(index)) >= 0;
        Show("deng_same_mode", same && sameModeAvailable_);
    }
}

QColor CLightControlUI::GetSwatchColour(int n) const {
    const CControlUI* swatch =
        n >= 0 && n < kSwatches ? Sub(SwatchName("color_option_", n)) : nullptr;
    return swatch ? swatch->GetBkColor() : QColor();
}

std::vector<std::array<uint8_t, 3>> CLightControlUI::SwatchColours() const {
    std::vector<std::array<uint8_t, 3>> colours;
    for (int n = 0; n < kSwatches; ++n) {
        const QColor c = GetSwatchColour(n);
        colours.push_back(c.isValid() ? std::array<uint8_t, 3>{uint8_t(c.red()), uint8_t(c.green()),
                                                               uint8_t(c.blue())}
                                      : std::array<uint8_t, 3>{0, 0, 0});
    }
    return colours;
}

int CLightControlUI::FindSwatch(int red, int green, int blue) const {
    for (int n = 0; n < kSwatches; ++n) {
        const QColor c = GetSwatchColour(n);
        if (!c.isValid()) return 0;
        if (c.red() == red && c.green() == green && c.blue() == blue) return n;
    }
    return 0;
}

void CLightControlUI::ApplyLightRecord(const LightRecord& record) {
    SelectMode(record.SelectItem);
    SetBrightness(record.Light);
    SetSpeed(record.Speed);
    SetColourText(0, QString::number(record.Red));
    SetColourText(1, QString::number(record.Green));
    SetColourText(2, QString::number(record.Blue));
    const QColor colour = Opaque(record.Red, record.Green, record.Blue);
    SetPaletteColour(colour);
    // Under the colour cycle no single colour is the effect's.
    SetColourDisplay(record.MultiColor ? QColor() : colour);
    SetMulticolour(record.MultiColor != 0);
    SelectSubMode(record.ZZCCLedMode);
    SetDirection(record.Fx != 0);
    ShowControlsForMode(record.SelectItem);
}

// ---- Music colours ----------------------------------------------------------------------------

void SetAudioTargetColour(AudioLightRecord& record, const QColor& colour) {
    const auto r = uint8_t(colour.red()), g = uint8_t(colour.green()), b = uint8_t(colour.blue());
    if (record.ColorTypeFlags == 1) {
        record.FgColorR = r, record.FgColorG = g, record.FgColorB = b;
    } else {
        record.BkColorR = r, record.BkColorG = g, record.BkColorB = b;
    }
}

bool CLightControlUI::ApplyAudioLightRecord(const AudioLightRecord& record) {
    for (const char* name : kAudioControls)
        if (!Sub(name)) {
            DebugLog(" SetAudioLightInfo control is NULL");
            return false;
        }
    audio_ = record;
    Combo("light_combo_audiomodeSelect")->SelectItem(record.AudioMode, false);
    const bool foreground = record.ColorTypeFlags == 1;
    dynamic_cast<COptionUI*>(Sub("audio_BkColor_check"))->Selected(!foreground, false);
    dynamic_cast<COptionUI*>(Sub("audio_FgColor_check"))->Selected(foreground, false);
    auto* multi = dynamic_cast<CCheckBoxUI*>(Sub("deng_7audiocolor_check"));
    multi->SetEnabled(foreground);
    if (foreground) multi->SetCheck(record.SevenColorFlags != 0, false);
    const QColor colour = foreground ? Opaque(record.FgColorR, record.FgColorG, record.FgColorB)
                                     : Opaque(record.BkColorR, record.BkColorG, record.BkColorB);
    for (int i = 0; i < 3; ++i)
        Sub(kAudioChannelEdits[i])
            ->SetText(QString::number(i == 0   ? colour.red()
                                      : i == 1 ? colour.green()
                                               : colour.blue()));
    dynamic_cast<CColorPaletteUI*>(Sub("deng_audioColor_Pallet"))->SetSelectColor(colour);
    Sub("deng_audiocolordp_btn")->SetBkColor(colour);
    // The rings picture has no colours of its own.
    const bool colours = record.AudioMode != 3;
    Enable("light_audiocolor_layout", colours);
    Enable("audiocolorpallet_layout", colours);
    return true;
}

std::optional<AudioLightRecord> CLightControlUI::ReadAudioLightRecord(
    bool takeDisplayColour) const {
    for (const char* name : kAudioControls)
        if (!Sub(name)) {
            DebugLog("GetAudioLightInfo control is NULL");
            return std::nullopt;
        }
    AudioLightRecord r = audio_;
    r.AudioMode = uint8_t(std::max(0, Combo("light_combo_audiomodeSelect")->GetCurSel()));
    r.SevenColorFlags = dynamic_cast<CCheckBoxUI*>(Sub("deng_7audiocolor_check"))->GetCheck();
    // The target changes only to the side whose choice is selected now.
    if (r.ColorTypeFlags == 1) {
        if (dynamic_cast<COptionUI*>(Sub("audio_BkColor_check"))->IsSelected())
            r.ColorTypeFlags = 0;
    } else if (dynamic_cast<COptionUI*>(Sub("audio_FgColor_check"))->IsSelected()) {
        r.ColorTypeFlags = 1;
    }
    if (takeDisplayColour) SetAudioTargetColour(r, Sub("deng_audiocolordp_btn")->GetBkColor());
    return r;
}

QColor CLightControlUI::GetAudioSwatchColour(int n) const {
    const CControlUI* swatch =
        n >= 0 && n < kSwatches ? Sub(SwatchName("audiocolor_option_", n)) : nullptr;
    return swatch ? swatch->GetBkColor() : QColor();
}

QColor CLightControlUI::GetAudioPaletteColour() const {
    const auto* palette = dynamic_cast<const CColorPaletteUI*>(Sub("deng_audioColor_Pallet"));
    return palette ? palette->GetSelectColor() : QColor(Qt::black);
}

std::optional<QString> CLightControlUI::GetAudioColourText(int channel) const {
    const CControlUI* edit =
        channel >= 0 && channel <= 2 ? Sub(kAudioChannelEdits[channel]) : nullptr;
    if (!edit) {
        DebugLog("GetLightAudioColor control is NULL");
        return std::nullopt;
    }
    return edit->GetText();
}

}  // namespace tavro
