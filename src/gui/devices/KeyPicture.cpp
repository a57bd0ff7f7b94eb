// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/devices/KeyPicture.h"

#include <algorithm>

#include "core/keys/AssignmentCode.h"
#include "core/keys/CodeName.h"
#include "core/keys/KeyTables.h"
#include "gui/ui/KeyButtons.h"
#include "gui/ui/List.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// "key_12" -> ("key_", 12); false without an underscore or a number after the last one.
bool SplitIndexed(const QString& text, QString* prefix, int* number) {
    // The last underscore is the split point, so "light_0_3" gives prefix "light_0_" and 3; "key_"
    // with nothing after it, text that is not a number, or a negative number such as "key_-1"
    // gives false.
    const qsizetype at = text.lastIndexOf(QLatin1Char('_'));
    if (at < 0) return false;
    bool ok = false;
    *number = text.mid(at + 1).toInt(&ok, 10);
    *prefix = text.left(at + 1);
    return ok && *number >= 0;
}

// Case-insensitive comparison of a prefix with a fixed name.
bool Is(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

constexpr uint32_t kWhite = PackKeyLight(255, 255, 255);

// The name of a keyboard key position's own key: its row of the key table.
std::string DefaultKeyName(int position) {
    // A position outside the keyboard table, or a default code that no row of kKeyTable has, gives
    // an empty name, and the caller then falls back to the assignment's caption.
    if (position < 0 || position >= kKeyboardKeyCount) return {};
    const AssignmentCode code = DefaultKeyCodes[position];
    for (const KeyTableRow& row : kKeyTable)
        if (row.code == code) return row.name;
    return {};
}

}  // namespace

// Looks up the text resource for an id; also passed to CodeName as its translator.
std::string CKeyPicture::Translate(const std::string& id) {
    return CResourceManager::Instance().GetText(QString::fromStdString(id)).toStdString();
}

void CKeyPicture::Bind(CPaintManagerUI& pm, CControlUI* page, int kind, int keyCount,
                       int lightCount) {
    // Each bind starts over: key and light slots are sized to the counts (negative counts as 0)
    // and filled with null, so a slot no button names stays null.
    panels_.clear();
    keys_.assign(size_t(std::max(keyCount, 0)), nullptr);
    lights_.assign(size_t(std::max(lightCount, 0)), nullptr);
    secondLights_.clear();
    logo_ = nullptr;
    // Only keyboards, pads and mice have pictures; for any other kind nothing is bound, so Key and
    // Light give null and Paint returns 0.
    if (kind == 1 || kind == 3) {
        const char* name = kind == 1 ? "keyboard_device_key_light" : "mousepad_device_key_light";
        if (auto* panel = pm.FindSubControlByName<CSelectPanelUI>(page, QLatin1String(name)))
            BindPanel(panel, false);
    } else if (kind == 2) {
        auto* views = pm.FindSubControlByName<CContainerUI>(
            page, QStringLiteral("mouse_device_seting_layout"));
        for (int i = 0; views && i < views->GetCount(); ++i)
            if (auto* panel = dynamic_cast<CSelectPanelUI*>(views->GetItemAt(i)))
                BindPanel(panel, true);
    }
}

void CKeyPicture::BindPanel(CSelectPanelUI* panel, bool second) {
    panels_.append(panel);
    for (int i = 0; i < panel->GetCount(); ++i) {
        CControlUI* child = panel->GetItemAt(i);
        // Only device key buttons take part; other children of the panel are skipped.
        if (child->GetClass() != QLatin1String("DeviceKeyButton")) continue;
        auto* button = static_cast<CDeviceKeyButtonUI*>(child);
        QString prefix;
        int n = 0;
        // A slot within the list is filled at index n; only the second pictures grow, and then the
        // button is appended at the end, not at slot n: with two second lights bound, "light_0_5"
        // becomes index 2.
        auto light = [&](std::vector<QPointer<CDeviceKeyButtonUI>>& into, bool grow) {
            if (size_t(n) < into.size())
                into[size_t(n)] = button;
            else if (grow)
                into.push_back(button);
            else
                return;
            // A newly bound light starts white at alpha 255 until Paint gives it the device's
            // colour.
            button->SetLight(kWhite, 255, true);
        };
        if (SplitIndexed(button->GetName(), &prefix, &n)) {
            // Numbers at or past keyCount are ignored; a later button with the same number
            // replaces an earlier one, so across the mouse's panels the last panel's button wins.
            if (Is(prefix, "key_") && size_t(n) < keys_.size()) keys_[size_t(n)] = button;
            if (Is(prefix, "light_")) light(lights_, false);
            // "light_0_4" splits to the prefix "light_0_", which is not "light_", so such a button
            // binds only as a second light.
            if (second && Is(prefix, "light_0_")) light(secondLights_, true);
        }
        // User data binds a light as well, so a button named "key_5" with user data "light_7" is
        // both key 5 and light 7.
        if (SplitIndexed(button->GetUserData(), &prefix, &n) && Is(prefix, "light_"))
            light(lights_, false);
        if (button->GetToolTip() == QLatin1String("logo")) logo_ = button;
    }
}

// Out-of-range positions give null, and a slot whose button was deleted reads null through its
// QPointer.
CDeviceKeyButtonUI* CKeyPicture::Key(int position) const {
    return position >= 0 && size_t(position) < keys_.size() ? keys_[size_t(position)] : nullptr;
}

CDeviceKeyButtonUI* CKeyPicture::Light(int index) const {
    return index >= 0 && size_t(index) < lights_.size() ? lights_[size_t(index)] : nullptr;
}

CDeviceKeyButtonUI* CKeyPicture::SecondLight(int index) const {
    return index >= 0 && size_t(index) < secondLights_.size() ? secondLights_[size_t(index)]
                                                              : nullptr;
}

int CKeyPicture::Paint(const std::vector<LightColor>& colours, bool dark) {
    // The lights stay untouched unless at least one panel is visible in a window that is not
    // minimised; the colours are then applied on the next call.
    bool onScreen = false;
    for (const CSelectPanelUI* panel : panels_)
        onScreen |= panel->isVisible() && !panel->window()->isMinimized();
    if (!onScreen) return 0;
    int repainted = 0;
    // One area per widget that draws lights: a hundred small areas cost Qt more to join and
    // clip than painting the few keys between them.
    std::vector<std::pair<CSelectPanelUI*, QRect>> areas;
    auto show = [&](CDeviceKeyButtonUI* light, const LightColor& c) {
        if (!light || !light->isVisible()) return;
        // SetLight reports whether the light's look changed; dark sets colour 0 at alpha 0.
        const bool changed = dark ? light->SetLight(0, 0, true)
                                  : light->SetLight(PackKeyLight(c.r, c.g, c.b), c.a, true);
        if (!changed) return;
        ++repainted;
        CSelectPanelUI* by = light->Panel();
        // A light outside any panel repaints itself.
        if (!by) {
            light->update();
            return;
        }
        // Each panel's area is the union of its changed lights: lights at (10,10,20x20) and
        // (40,10,20x20) join into (10,10,50x20).
        auto area =
            std::find_if(areas.begin(), areas.end(), [by](const auto& a) { return a.first == by; });
        if (area == areas.end())
            areas.emplace_back(by, light->geometry());
        else
            area->second |= light->geometry();
    };
    // Colour i goes to light i of both pictures; colours without a light are skipped, and lights
    // without a colour keep theirs.
    for (size_t i = 0; i < colours.size(); ++i) {
        show(Light(int(i)), colours[i]);
        show(SecondLight(int(i)), colours[i]);
    }
    // One repaint per panel, after all the lights have changed.
    for (const auto& [by, area] : areas)
        by->UpdateKeys(area);
    return repainted;
}

void CKeyPicture::ShowKeyboardCaptions(const std::vector<KeyListEntry>& keys,
                                       const std::vector<std::string>& macroNames) {
    for (const KeyListEntry& entry : keys) {
        CDeviceKeyButtonUI* button = Key(entry.Position);
        if (!button) continue;
        const std::optional<std::string> caption =
            CodeName(CurrentCode(entry), true, macroNames, Translate);
        if (!caption) continue;
        const std::string own = DefaultKeyName(entry.Position);
        // The button always shows its own key's translated name, and the assignment's caption only
        // when the position has no own name.
        const std::string ownName = own.empty() ? *caption : Translate(own);
        button->SetResourceText(false);
        button->SetText(QString::fromStdString(ownName));
        // Changed is what the key does, not what its name says: a key whose two tables name it
        // differently (the calculator key) is not marked.
        button->SetKeyUnset(CurrentCode(entry) == DefaultCode(entry) ? 1 : 0);
        // The tool tip joins the own name, the translated "Key_Set" text and the assignment's
        // caption.
        button->SetToolTip(QString::fromStdString(ownName + Translate("Key_Set") + *caption));
    }
}

void CKeyPicture::ShowMouseCaptions(const std::vector<KeyListEntry>& keys,
                                    const std::vector<std::string>& macroNames, CListUI* infoList) {
    for (const KeyListEntry& entry : keys) {
        const int k = entry.Position;
        CDeviceKeyButtonUI* button = Key(k);
        // Positions at or past kMouseKeyCount are skipped, since MouseKeyNames is indexed by k.
        if (!button || k >= kMouseKeyCount) continue;
        const std::optional<std::string> caption =
            CodeName(CurrentCode(entry), false, macroNames, Translate);
        if (!caption) continue;
        const QString title = QString::fromStdString(Translate(MouseKeyNames[k]));
        const QString text = QString::fromStdString(*caption);
        button->SetToolTip(title + QLatin1Char('\n') + text);
        button->SetKeyUnset(CurrentCode(entry) == DefaultCode(entry) ? 1 : 0);
        if (!infoList) continue;
        // Rows are added up to index k, hidden and disabled; the first entry k = 3 on an empty
        // list adds rows 0 to 3, and each of them is filled and shown only when its own entry
        // arrives.
        while (infoList->GetCount() <= k) {
            auto* row = new CListContainerElementUI;
            row->SetFixedHeight(25);
            auto* name = new CLabelUI;
            name->SetFixedWidth(120);
            name->SetTextColor(QColor(0xFF, 0xFF, 0xFF));
            auto* function = new CLabelUI;
            function->SetTextColor(QColor(0x00, 0x99, 0xFF));
            function->SetAttribute(QStringLiteral("endellipsis"), QStringLiteral("true"));
            row->Add(name);
            row->Add(function);
            row->SetVisible(false);
            row->SetEnabled(false);
            infoList->Add(row);
        }
        auto* row = static_cast<CContainerUI*>(infoList->GetItemAt(k));
        row->GetItemAt(0)->SetText(title);
        row->GetItemAt(1)->SetText(text);
        row->GetItemAt(1)->SetToolTip(text);
        // The row follows its button, so a button hidden on this picture hides its row.
        row->SetVisible(button->IsVisible());
    }
}

// A null slot is skipped; -1 or any position without a bound key leaves every key unmarked.
void CKeyPicture::MarkKey(int position) {
    for (size_t k = 0; k < keys_.size(); ++k) {
        if (!keys_[k]) continue;
        const bool marked = int(k) == position;
        keys_[k]->SetKeySet(marked ? 0 : 1);
        keys_[k]->SetMark(marked ? 1 : 0);
    }
}

// Nothing happens when no logo was bound; otherwise the tip is "Logo", the translated light-set
// text and the translated overall-light text followed by the mode name.
void CKeyPicture::ShowLogoTip(const std::string& modeName) {
    if (!logo_) return;
    logo_->SetToolTip(QStringLiteral("Logo\n") +
                      QString::fromStdString(Translate("Light_Set") + "\n" +
                                             Translate("Overall_Light_Set") + modeName));
}

}  // namespace tavro
