// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "core/profiles/MusicSettings.h"
#include "gui/app/PopupWnd.h"

namespace tavro {

// The music settings window ("music.xml"): the four colour groups, each with its name
// ("audio_edit_name1" ... "audio_edit_name4") and its option ("audio_select_tab1" ...
// "audio_select_tab4", which shows the group's colour); the red, green and blue levels 0-9 of
// the chosen group ("audio_r_slider", "audio_g_slider", "audio_b_slider"). "okbtn" ends it
// with 1, "closebtn", Escape or closing the window with 0: then nothing it shows is kept.
class MusicWnd : public CPopupWnd {
  public:
    explicit MusicWnd(QWidget* parent = nullptr);
    QString GetSkinFile() const override { return QStringLiteral("music.xml"); }
    QString GetWindowClassName() const override { return QStringLiteral("MusicWnd"); }

    // The settings to show and edit; after Create.
    void SetSettings(const MusicSettings& settings);
    const MusicSettings& GetSettings() const { return settings_; }
    void Notify(TNotifyUI& msg) override;

  protected:
    void InitWindow() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The group whose option is selected (the first of them; 0 when none is).
    int SelectedGroup() const;
    void ShowGroup(int group);
    void ShowLevel(int channel, int level);
    void ShowGroupColour(int group);
    // Name k from its edit; an empty one becomes the group's default name, in the edit too.
    void TakeName(int group);

    MusicSettings settings_;
};

}  // namespace tavro
