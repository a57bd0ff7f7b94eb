// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/lighting/ColorPicker.h"

#include <QKeyEvent>
#include <QLayout>

#include "core/platform/Diagnostics.h"
#include "core/platform/Folders.h"
#include "gui/devices/PageController.h"
#include "gui/ui/ColorPalette.h"
#include "gui/ui/Controls.h"

namespace tavro {

namespace {

// Each preset is found by this prefix plus its index, so preset 3 is "color_option_3"; favourites
// use the prefix below in the same way.
constexpr const char* kPreset = "color_option_";
constexpr const char* kFavourite = "collect_color_option_";
// Red, green and blue in that order; ShowColour and TypedColour index this array 0-2 in step with
// the colour's three parts.
constexpr const char* kEdits[] = {"color_edit_r", "color_edit_g", "color_edit_b"};

// rgba() puts alpha in the top byte, and the text is padded to eight hex digits, so opaque red
// becomes "#ffff0000".
QString ArgbText(const QColor& colour) {
    return QStringLiteral("#%1").arg(colour.rgba(), 8, 16, QLatin1Char('0'));
}

// A favourite slot shows its colour without a frame when it holds one, white otherwise.
void ShowSlot(CControlUI* slot, const QColor& colour, bool filled) {
    // User data "1" is the filled mark: SaveFavourites stores it as Favourite::filled, and Notify
    // shows a chosen slot's colour only when it is set. An unfilled slot keeps whatever border
    // size it had.
    slot->SetBkColor(colour);
    slot->SetAttribute(QStringLiteral("selectedbkcolor"), ArgbText(colour));
    slot->SetUserData(filled ? QStringLiteral("1") : QString());
    if (filled) slot->SetAttribute(QStringLiteral("bordersize"), QStringLiteral("0"));
}

}  // namespace

CColorSelectWnd::CColorSelectWnd(QWidget* parent)
    : CPopupWnd(parent, Qt::Dialog), store_(UserDataDir(), DefaultDataDir()) {
    setWindowTitle(QStringLiteral("PalletDialog"));
}

// Null when the skin has no control of that name; a negative index, such as selectedFavourite_ -1,
// builds a name like "collect_color_option_-1".
CControlUI* CColorSelectWnd::Indexed(const char* prefix, int i) const {
    return FindControl(QLatin1String(prefix) + QString::number(i));
}

void CColorSelectWnd::InitWindow() {
    // palette_ stays null when the skin has no "Pallet"; every later use checks it, and OK then
    // closes with 2 instead of 1.
    palette_ = FindControl<CColorPaletteUI>(QStringLiteral("Pallet"));
    // One preset and one favourite are chosen at a time.
    for (int i = 0; i < ColourOptions::kPresets; ++i)
        if (auto* option = dynamic_cast<COptionUI*>(Indexed(kPreset, i)))
            option->SetGroup(QStringLiteral("pallet_presets"));
    for (int i = 0; i < ColourOptions::kFavourites; ++i)
        if (auto* option = dynamic_cast<COptionUI*>(Indexed(kFavourite, i)))
            option->SetGroup(QStringLiteral("pallet_favourites"));
    // The presets and favourites are loaded first; then current_ and multicolour_, which may hold
    // values set earlier, are pushed onto the controls now that they exist.
    LoadOptions();
    SetCurrentColour(current_);
    ApplyMulticolour(multicolour_);
}

void CColorSelectWnd::LoadOptions() {
    // Every preset and favourite entry is optional; a missing entry leaves that control with the
    // colour the skin gave it.
    const ColourOptions o = store_.Load(&origin_);
    for (int i = 0; i < ColourOptions::kPresets; ++i)
        if (CControlUI* preset = Indexed(kPreset, i); preset && o.presets[size_t(i)])
            preset->SetBkColor(QColor::fromRgba(*o.presets[size_t(i)]));
    // Without a stored choice, selectedPreset_ keeps its current value (4 on a new window).
    if (o.selectedPreset) selectedPreset_ = *o.selectedPreset;
    for (int i = 0; i < ColourOptions::kFavourites; ++i) {
        CControlUI* slot = Indexed(kFavourite, i);
        const auto& stored = o.favourites[size_t(i)];
        if (!slot || !stored) continue;
        // A slot stored as empty is painted white and left unmarked.
        ShowSlot(slot, stored->filled ? QColor::fromRgba(stored->colour) : QColor(Qt::white),
                 stored->filled);
    }
    selectedFavourite_ = -1;  // none is chosen when the window opens
}

void CColorSelectWnd::SetWindowDpi(int dpi) {
    // The window may have been scaled since it opened (the main window scales its popups).
    if (dpi == pm_.GetDPI()) return;
    // A failed DPI change is only logged; the window stays open at its old scale.
    if (!SetDPI(dpi)) DebugLog("SET_WND DPI SET ERROR");
}

void CColorSelectWnd::SetCurrentColour(const QColor& colour) {
    current_ = colour;
    if (palette_) palette_->SetSelectColor(colour);
    // ShowColour also clears the display's cycle image, but multicolour_ itself is left as it was.
    ShowColour(colour);
}

void CColorSelectWnd::ShowColour(const QColor& colour) {
    if (CControlUI* show = FindControl(QStringLiteral("color_show_btn"))) {
        show->SetBkImage(QString());
        show->SetBkColor(colour);
    }
    const int parts[] = {colour.red(), colour.green(), colour.blue()};
    for (int i = 0; i < 3; ++i)
        if (CControlUI* edit = FindControl(QLatin1String(kEdits[i])))
            edit->SetText(QString::number(parts[i]));
}

void CColorSelectWnd::ShowMulticolour(bool on) {
    // Hiding the colour cycle also unchecks it and clears multicolour_; showing it does not turn
    // it on.
    if (CControlUI* check = FindControl(QStringLiteral("7color"))) check->SetEnabled(on);
    if (CControlUI* layout = FindControl(QStringLiteral("7color_layout"))) layout->SetVisible(on);
    if (!on) ApplyMulticolour(false);
}

void CColorSelectWnd::ApplyMulticolour(bool on) {
    multicolour_ = on;
    if (auto* check = FindControl<CCheckBoxUI>(QStringLiteral("7color"))) check->SetCheck(on);
    if (CControlUI* show = FindControl(QStringLiteral("color_show_btn")))
        show->SetBkImage(on ? QStringLiteral("common/multicolour.svg") : QString());
}

void CColorSelectWnd::ApplyColourToFavourite() {
    // With no favourite chosen (-1), or a slot no longer selected in its group, no slot changes
    // and nothing is saved.
    auto* slot = dynamic_cast<COptionUI*>(Indexed(kFavourite, selectedFavourite_));
    if (slot && slot->IsSelected()) {
        ShowSlot(slot, current_, true);
        SaveFavourites();
    }
    // Whether or not a slot took the colour, the display shows current_ and the colour cycle ends,
    // because a single colour has been chosen.
    if (CControlUI* show = FindControl(QStringLiteral("color_show_btn"))) {
        show->SetBkImage(QString());
        show->SetBkColor(current_);
    }
    ApplyMulticolour(false);
}

// Each edit is read as a whole number. "300" becomes 255 and the edit is rewritten to "255". ""
// becomes 0 and is rewritten to "0". "-5" or "abc" also reads 0, but the edit keeps its text. A
// missing edit leaves its part at 0.
void CColorSelectWnd::TypedColour() {
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        CControlUI* edit = FindControl(QLatin1String(kEdits[i]));
        if (!edit) continue;
        const QString text = edit->GetText().trimmed();
        bool number = false;
        parts[i] = text.toInt(&number);
        if (!number || parts[i] < 0) parts[i] = 0;  // no number reads 0
        if (parts[i] > 255) {
            parts[i] = 255;
            edit->SetText(QStringLiteral("255"));
        } else if (text.isEmpty()) {
            edit->SetText(QStringLiteral("0"));
        }
    }
    // The colour is set here directly, not through SetCurrentColour, so the edits keep what was
    // typed; ApplyColourToFavourite then updates the display.
    current_ = QColor(parts[0], parts[1], parts[2]);
    if (palette_) palette_->SetSelectColor(current_);
    ApplyColourToFavourite();
}

void CColorSelectWnd::SavePresets() {
    // A preset missing from the skin stays empty, so the store gets no colour for it.
    std::array<std::optional<uint32_t>, ColourOptions::kPresets> presets{};
    for (int i = 0; i < ColourOptions::kPresets; ++i)
        if (CControlUI* preset = Indexed(kPreset, i))
            presets[size_t(i)] = preset->GetBkColor().rgba();
    // Every save writes all presets together with the chosen index; a failed write is only logged
    // and the window goes on.
    if (!store_.SavePresets(presets, selectedPreset_))
        DebugLogf("%s cannot be written", store_.Path().c_str());
}

void CColorSelectWnd::SaveFavourites() {
    // Each slot's colour is stored with its filled mark read back from the user data.
    std::array<std::optional<ColourOptions::Favourite>, ColourOptions::kFavourites> stored{};
    for (int i = 0; i < ColourOptions::kFavourites; ++i)
        if (CControlUI* slot = Indexed(kFavourite, i))
            stored[size_t(i)] = ColourOptions::Favourite{slot->GetBkColor().rgba(),
                                                         slot->GetUserData() == QLatin1String("1")};
    if (!store_.SaveFavourites(stored, selectedFavourite_))
        DebugLogf("%s cannot be written", store_.Path().c_str());
}

void CColorSelectWnd::Notify(TNotifyUI& msg) {
    // A message with no sender gets an empty name, which matches none of the names below.
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    if (msg.type == QLatin1String("selectchanged")) {
        auto* option = dynamic_cast<COptionUI*>(msg.sender);
        const int preset = IndexAfterPrefix(name, kPreset);
        const int favourite = IndexAfterPrefix(name, kFavourite);
        // Only an option that has just become selected acts here; a deselection falls through to
        // the "7color" test and then returns.
        if (option && option->IsSelected() && preset >= 0 && preset < ColourOptions::kPresets) {
            selectedPreset_ = preset;
            // The choice is saved before the colour is taken. ShowColour runs after
            // ApplyColourToFavourite so the edits also show the preset's numbers.
            SavePresets();
            current_ = option->GetBkColor();
            if (palette_) palette_->SetSelectColor(current_);
            ApplyColourToFavourite();
            ShowColour(current_);
        } else if (option && option->IsSelected() && favourite >= 0 &&
                   favourite < ColourOptions::kFavourites) {
            selectedFavourite_ = favourite;
            if (option->GetUserData() == QLatin1String("1")) {
                // Saving here records the new selectedFavourite_ along with the slots; current_ is
                // left unchanged.
                SaveFavourites();
                // Shown, and taken at OK; an empty slot waits for the next colour chosen.
                ApplyMulticolour(false);
                if (palette_) palette_->SetSelectColor(option->GetBkColor());
                ShowColour(option->GetBkColor());
            }
        } else if (name == QLatin1String("7color")) {
            if (auto* check = dynamic_cast<CCheckBoxUI*>(msg.sender))
                ApplyMulticolour(check->GetCheck());
        }
        return;
    }
    // The palette sends its colour packed as a QRgb in wParam.
    if (msg.type == QLatin1String("colorchanged") && msg.sender == palette_) {
        current_ = QColor::fromRgba(QRgb(msg.wParam));
        ApplyColourToFavourite();
        ShowColour(current_);
        return;
    }
    // Focus loss or Return counts only on the three colour edits; on any other control these
    // messages are dropped without reaching the base class.
    if (msg.type == QLatin1String("killfocus") || msg.type == QLatin1String("return")) {
        for (const char* edit : kEdits)
            if (name == QLatin1String(edit)) return TypedColour();
        return;
    }
    if (msg.type == QLatin1String("click")) {
        if (name == QLatin1String("okbtn")) {
            if (CControlUI* show = FindControl(QStringLiteral("color_show_btn")))
                current_ = show->GetBkColor();
            // With no palette the dialog closes with 2, so a caller can tell that case apart from
            // a normal OK (1).
            return Close(palette_ ? 1 : 2);
        }
        if (name == QLatin1String("laterbtn")) return Close(0);
    }
    // Clicks other than OK and Later, and message types not handled above, reach the base class
    // here.
    WindowImplBase::Notify(msg);  // the caption's buttons
}

void CColorSelectWnd::OnMainMessage(int msg, qint64 wParam, qint64 lParam) {
    Q_UNUSED(wParam);
    Q_UNUSED(lParam);
    // A new language or look: the texts are in place, the layout follows them.
    if (msg != kMsgApplyLanguage) return;
    if (layout()) layout()->activate();
    update();
}

void CColorSelectWnd::keyPressEvent(QKeyEvent* event) {
    // Escape closes with 0, the same result as Later; every other key goes to the base class.
    if (event->key() == Qt::Key_Escape) return Close(0);
    CPopupWnd::keyPressEvent(event);
}

}  // namespace tavro
