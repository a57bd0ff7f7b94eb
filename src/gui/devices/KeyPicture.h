// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QList>
#include <QPointer>
#include <string>
#include <vector>

#include "core/lighting/LightState.h"
#include "core/profiles/ProfileRecords.h"
#include "gui/ui/KeyButtons.h"

namespace tavro {

class CListUI;
class CPaintManagerUI;

// The picture of a device on its page: its key buttons, bound by name ("key_" N), and its
// lights, bound by name or by user data ("light_" M; one button may be both). The keyboard's
// picture is the panel "keyboard_device_key_light", the pad's "mousepad_device_key_light"; the
// mouse has one panel per page of "mouse_device_seting_layout": its buttons and lights with the
// logo (the light whose tool tip is "logo"), and a second picture of the same lights
// ("light_0_" N). Lights start white until the device's colours reach them.
class CKeyPicture {
  public:
    void Bind(CPaintManagerUI& pm, CControlUI* page, int kind, int keyCount, int lightCount);

    // The panel the lights are shown in; null without a picture.
    CSelectPanelUI* GetSelectPanel() const { return panels_.isEmpty() ? nullptr : panels_[0]; }
    CDeviceKeyButtonUI* Key(int position) const;
    CDeviceKeyButtonUI* Light(int index) const;
    int SecondLightCount() const { return int(secondLights_.size()); }
    CDeviceKeyButtonUI* SecondLight(int index) const;
    CDeviceKeyButtonUI* Logo() const { return logo_; }

    // Shows the device's light colours on the lights that are on the screen (`dark`: every
    // light dark, as the keyboard shows them on its pages other than the lighting page). Only
    // the lights that look different are repainted, and nothing at all while the picture is
    // hidden or its window minimised. Returns how many were repainted.
    int Paint(const std::vector<LightColor>& colours, bool dark);

    // Key captions. The keyboard's keys show the names of their own keys and tell it and their
    // function in their tool tips; the mouse's buttons tell their names and functions in their
    // tool tips and in the rows of `infoList` (row k for button k, shown while the button is).
    // Both are marked changed (key-unset flag 0) when their code is not their own. A code
    // without a name leaves its caption as it was.
    void ShowKeyboardCaptions(const std::vector<KeyListEntry>& keys,
                              const std::vector<std::string>& macroNames);
    void ShowMouseCaptions(const std::vector<KeyListEntry>& keys,
                           const std::vector<std::string>& macroNames, CListUI* infoList);
    // Marks the key at `position` (none for -1) with its frame (key-set flag 0) and the page's
    // mark flag; every other key loses them.
    void MarkKey(int position);
    // The logo's tool tip: the lighting mode the whole mouse shows.
    void ShowLogoTip(const std::string& modeName);

  private:
    void BindPanel(CSelectPanelUI* panel, bool second);
    static std::string Translate(const std::string& id);

    QList<CSelectPanelUI*> panels_;
    std::vector<QPointer<CDeviceKeyButtonUI>> keys_, lights_, secondLights_;
    QPointer<CDeviceKeyButtonUI> logo_;
};

}  // namespace tavro
