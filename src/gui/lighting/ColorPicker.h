// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>

#include "core/profiles/ColourOptions.h"
#include "gui/app/PopupWnd.h"

namespace tavro {

class CColorPaletteUI;

// The colour picker ("ColorSelectWnd", skin "PalletDialog.xml"): one colour chosen from the
// palette "Pallet", the presets "color_option_" 0-19, the favourite slots
// "collect_color_option_" 0-19 the user fills, or typed as red, green and blue
// ("color_edit_r", "_g", "_b", 0-255); "color_show_btn" shows it and "7color" offers the colour
// cycle. The presets (their colours and the one chosen last) and the favourites are kept in
// the user's "color_option_info.config" (ColourOptionStore), read when the window is built
// and written at every change. Run modally: 1 after "okbtn", 0 after "closebtn", "laterbtn",
// Escape or the window manager's close, 2 after "okbtn" when the skin has no palette.
class CColorSelectWnd : public CPopupWnd {
  public:
    explicit CColorSelectWnd(QWidget* parent = nullptr);

    QString GetSkinFile() const override { return QStringLiteral("PalletDialog.xml"); }
    QString GetWindowClassName() const override { return QStringLiteral("ColorSelectWnd"); }

    // 48, 72, 96, 120, 144, 168 or 192; another value is logged and 96 used.
    void SetWindowDpi(int dpi);
    void SetCurrentColour(const QColor& colour);
    // The colour chosen (after OK, the colour "color_show_btn" shows).
    QColor GetCurrentColour() const { return current_; }
    void ShowMulticolour(bool on);
    bool IsMulticolour() const { return multicolour_; }
    int SelectedPreset() const { return selectedPreset_; }
    int SelectedFavourite() const { return selectedFavourite_; }
    // How the option file was found when the window was built.
    ColourOptionsOrigin OptionsOrigin() const { return origin_; }

    void Notify(TNotifyUI& msg) override;
    void OnMainMessage(int msg, qint64 wParam, qint64 lParam) override;

  protected:
    void InitWindow() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void LoadOptions();
    void ShowColour(const QColor& colour);  // the display and the edits
    void ApplyMulticolour(bool on);
    void ApplyColourToFavourite();
    void TypedColour();
    void SavePresets();
    void SaveFavourites();
    CControlUI* Indexed(const char* prefix, int i) const;

    ColourOptionStore store_;
    ColourOptionsOrigin origin_ = ColourOptionsOrigin::None;
    CColorPaletteUI* palette_ = nullptr;
    QColor current_ = QColor(Qt::white);
    int selectedPreset_ = 4;
    int selectedFavourite_ = -1;
    bool multicolour_ = false;
};

}  // namespace tavro
