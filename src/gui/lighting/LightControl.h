// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/lighting/LightRecord.h"
#include "gui/ui/Containers.h"

namespace tavro {

class CComboUI;
class CControlUI;
class CSliderUI;

// The lighting editor of a device page, built from its layout and known by the names of its
// parts: the light mode "light_combo_modeSelect" with the keyboard's zone choice
// "light_combo_ZZCCmodeSelect", brightness "deng_light_slider", speed "deng_speed_slider",
// direction "deng_FXL_check" (record value 1) / "deng_FXR_check" (0), the colour cycle
// "deng_7color_check", the colour as numbers "deng_edit_R/G/B", as swatches "color_option_0"
// ... "color_option_12" (their background colours are the colours offered) and freely
// "deng_Color_Pallet", shown in "deng_colordp_btn"; the keyboard's per-key colour groups
// "light_combo_custommodeSelect"; the music modes' colours; the same-mode press
// "deng_same_mode". It shows a device's light record and decides which controls the device
// kind's mode offers; its controller (LightController) stores every change back into the
// device. Of the lighting it keeps only a copy of the music record.
class CLightControlUI : public CHorizontalLayoutUI {
  public:
    static constexpr int kSwatches = 13;

    QString GetClass() const override { return QStringLiteral("LightControl"); }
    void DoInit() override;

    // The kind of the page's device (1 keyboard, 2 mouse, 3 mouse pad, 4, 5, 7 headset); it
    // chooses which controls each mode offers.
    void SetDeviceKind(int kind) { kind_ = kind; }
    int GetDeviceKind() const { return kind_; }
    // The device's light modes (text ids, hidden ones included so that a mode's index is its
    // position in the device's list) and the highest brightness and speed levels.
    void SetModeList(const std::vector<std::string>& names, const std::vector<int>& visible,
                     int maxBrightness, int maxSpeed);
    // The zone choices of the zone mode (text ids).
    void SetSubModeList(const std::vector<std::string>& names);

    // Each control's value; a missing control reads as the default named.
    void SelectMode(int index);   // and shows the mode's controls
    int GetSelectedMode() const;  // -1
    void SetBrightness(int level);
    int GetBrightness() const;  // 0
    void SetSpeed(int level);
    int GetSpeed() const;  // 0
    // Channel 0 red, 1 green, 2 blue.
    void SetColourText(int channel, const QString& text);
    QString GetColourText(int channel) const;  // empty
    void SelectSubMode(int index);
    int GetSubMode() const;  // -1
    void SetCustomGroupSelection(int index);
    int GetCustomGroupSelection() const;  // -1
    // The palette's colour, also shown as the colour.
    void SetPaletteColour(const QColor& colour);
    QColor GetPaletteColour() const;  // black
    // The colour shown (an invalid colour: none), with its swatch marked.
    void SetColourDisplay(const QColor& colour);
    void SetMulticolour(bool on);
    bool GetMulticolour() const;
    // The first direction option (record value 1) or the second.
    void SetDirection(bool first);
    // Two devices or more are listed: the modes that light every device in step offer it.
    void SetSameModeAvailable(bool on);
    bool IsSameModeAvailable() const { return sameModeAvailable_; }
    // Whether the music lighting hears anything: the music modes say when it does not
    // ("light_music_status").
    void SetSoundSource(bool live);
    // Shows, enables and labels the controls as mode `index` of the device kind has them.
    void ShowControlsForMode(int index);

    // The colour of swatch n (invalid when there is no such swatch).
    QColor GetSwatchColour(int n) const;
    // The swatch of a colour (0-12), 0 also when no swatch has it or one is missing.
    int FindSwatch(int red, int green, int blue) const;
    // The swatches' colours, for a search away from the widgets (a missing one is black).
    std::vector<std::array<uint8_t, 3>> SwatchColours() const;

    // Shows a whole light record, and the controls its mode offers.
    void ApplyLightRecord(const LightRecord& record);

    // The music modes' colours. The editor keeps a copy of the record and shows the colour of
    // its target (byte ColorTypeFlags: 0 background, 1 foreground). False (nothing changed)
    // when a control of the music colours is missing.
    bool ApplyAudioLightRecord(const AudioLightRecord& record);
    // The record as the controls have it: the picture, the colour cycle and the target chosen
    // and, with `takeDisplayColour`, the colour shown as the target's. None when a control is
    // missing.
    std::optional<AudioLightRecord> ReadAudioLightRecord(bool takeDisplayColour) const;
    const AudioLightRecord& AudioRecord() const { return audio_; }
    QColor GetAudioSwatchColour(int n) const;  // invalid when there is none
    QColor GetAudioPaletteColour() const;      // black
    std::optional<QString> GetAudioColourText(int channel) const;

  private:
    CControlUI* Sub(const QString& name) const;
    CControlUI* Sub(const char* name) const { return Sub(QLatin1String(name)); }
    CComboUI* Combo(const char* name) const;
    CSliderUI* Slider(const char* name) const;
    void Enable(const char* name, bool on) const;
    void Show(const char* name, bool on) const;
    void LabelDirections(const char* first, const char* second) const;

    int kind_ = 0;
    bool sameModeAvailable_ = false;
    bool soundSource_ = false;
    AudioLightRecord audio_;
};

// The music colour the record's target (ColorTypeFlags: 1 foreground, else background) has.
void SetAudioTargetColour(AudioLightRecord& record, const QColor& colour);

}  // namespace tavro
