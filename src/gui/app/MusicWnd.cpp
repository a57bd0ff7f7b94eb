// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/MusicWnd.h"

#include <QKeyEvent>

#include "gui/ui/Controls.h"

namespace tavro {

namespace {

// Index c in both tables is the channel: 0 red, 1 green, 2 blue, in the order ShowGroupColour
// reads settings_.colours[group].
constexpr const char* kSliders[3] = {"audio_r_slider", "audio_g_slider", "audio_b_slider"};
constexpr const char* kValues[3] = {"audio_r_value", "audio_g_value", "audio_b_value"};

// Control names count from 1 and groups from 0: group 0 with "audio_select_tab" gives
// "audio_select_tab1".
QString Indexed(const char* prefix, int group) {
    return QLatin1String(prefix) + QString::number(group + 1);
}

}  // namespace

MusicWnd::MusicWnd(QWidget* parent) : CPopupWnd(parent, Qt::Dialog) {
    setWindowTitle(QString());
}

void MusicWnd::InitWindow() {
    for (const char* name : kSliders) {
        // Each slider the skin has gets the range 0 to kMusicLevelMax, so slider values and stored
        // levels use the same scale.
        if (auto* slider = FindControl<CSliderUI>(QLatin1String(name))) {
            slider->SetMinValue(0);
            slider->SetMaxValue(kMusicLevelMax);
        }
    }
}

void MusicWnd::SetSettings(const MusicSettings& settings) {
    settings_ = settings;
    for (int g = 0; g < kMusicGroups; ++g) {
        if (CControlUI* edit = FindControl(Indexed("audio_edit_name", g)))
            edit->SetText(QString::fromStdString(settings_.names[size_t(g)]));
        ShowGroupColour(g);
    }
    // settings_.style is the chosen group. Its option is selected, and its levels are loaded into
    // the sliders.
    if (auto* tab = FindControl<COptionUI>(Indexed("audio_select_tab", settings_.style)))
        tab->Selected(true);
    ShowGroup(settings_.style);
}

int MusicWnd::SelectedGroup() const {
    for (int g = 0; g < kMusicGroups; ++g)
        if (auto* tab = FindControl<COptionUI>(Indexed("audio_select_tab", g));
            tab && tab->IsSelected())
            return g;
    return 0;
}

void MusicWnd::ShowGroup(int group) {
    for (int c = 0; c < 3; ++c) {
        // The three sliders serve every group. Showing a group writes its levels into them and
        // into their value labels.
        const int level = settings_.colours[size_t(group)][size_t(c)];
        if (auto* slider = FindControl<CSliderUI>(QLatin1String(kSliders[c])))
            slider->SetValue(level);
        ShowLevel(c, level);
    }
}

void MusicWnd::ShowLevel(int channel, int level) {
    if (CControlUI* label = FindControl(QLatin1String(kValues[channel])))
        label->SetText(QString::number(level));
}

void MusicWnd::ShowGroupColour(int group) {
    CControlUI* tab = FindControl(Indexed("audio_select_tab", group));
    if (!tab) return;
    const auto& c = settings_.colours[size_t(group)];
    // Scales a level to 0–255 with integer division, rounding down: 0 gives 0 and kMusicLevelMax
    // gives 255.
    auto byte = [](int level) { return level * 255 / kMusicLevelMax; };
    tab->SetBkColor(QColor(byte(c[0]), byte(c[1]), byte(c[2])));
}

void MusicWnd::TakeName(int group) {
    CControlUI* edit = FindControl(Indexed("audio_edit_name", group));
    if (!edit) return;
    QString name = edit->GetText();
    if (name.isEmpty()) {
        name = QString::fromUtf8(DefaultMusicGroupName(group));
        edit->SetText(name);
    }
    settings_.names[size_t(group)] = name.toStdString();
}

void MusicWnd::Notify(TNotifyUI& msg) {
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    // Each group's option and name edit are matched by their numbered names, and the first match
    // handles the message.
    for (int g = 0; g < kMusicGroups; ++g) {
        if (msg.type == QLatin1String("selectchanged") && name == Indexed("audio_select_tab", g)) {
            settings_.style = g;
            ShowGroup(g);
            return;
        }
        if (msg.type == QLatin1String("killfocus") && name == Indexed("audio_edit_name", g))
            return TakeName(g);
    }
    if (msg.type == QLatin1String("valuechanged") ||
        msg.type == QLatin1String("movevaluechanged")) {
        for (int c = 0; c < 3; ++c) {
            if (name != QLatin1String(kSliders[c])) continue;
            const int group = SelectedGroup();
            // The slider value arrives in wParam and is clamped to the level range. It is stored
            // for the group whose option is currently selected, and that group's tab colour is
            // refreshed.
            const int level = qBound(0, int(msg.wParam), kMusicLevelMax);
            settings_.colours[size_t(group)][size_t(c)] = level;
            ShowLevel(c, level);
            ShowGroupColour(group);
            return;
        }
    }
    if (msg.type == QLatin1String("click") && name == QLatin1String("okbtn")) {
        // A name still being typed counts as well.
        for (int g = 0; g < kMusicGroups; ++g)
            TakeName(g);
        // Close(1) keeps the edits: GetSettings then returns them, names included.
        return Close(1);
    }
    CPopupWnd::Notify(msg);
}

void MusicWnd::keyPressEvent(QKeyEvent* event) {
    // Escape ends the window with 0, like the close button.
    if (event->key() == Qt::Key_Escape) return Close(0);
    CPopupWnd::keyPressEvent(event);
}

}  // namespace tavro
