// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/devices/FunctionPages.h"

#include <algorithm>

#include "core/profiles/ProfileList.h"
#include "gui/devices/DevicePage.h"
#include "gui/devices/KeyPicture.h"
#include "gui/ui/Containers.h"
#include "gui/ui/KeyButtons.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

// Position i in kFunctionTabNames gives page i + 1, so "key_Op_tab" at index 1 gives 2; a sender
// without a name gives 0.
int FunctionPageOfTab(const QString& name) {
    for (int i = 0; i < 8; ++i)
        if (name.compare(QLatin1String(kFunctionTabNames[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// Numbers outside 1 to 8 are never offered; any other page is offered unless its tab name is in
// the kind's hidden list.
bool KindHasFunctionPage(int kind, int number) {
    if (number < 1 || number > 8) return false;
    const std::vector<std::string> hidden = FunctionTabsForKind(kind).hidden;
    return std::find(hidden.begin(), hidden.end(), kFunctionTabNames[number - 1]) == hidden.end();
}

// Falls back to the lighting page when the kind hides all eight tabs.
int FirstFunctionPage(int kind) {
    for (int number = 1; number <= 8; ++number)
        if (KindHasFunctionPage(kind, number)) return number;
    return kLightingPage;
}

bool ShowFunctionPage(CPaintManagerUI& pm, CControlUI* page, int kind, int number,
                      const CKeyPicture& picture) {
    auto* functions =
        pm.FindSubControlByName<CTabLayoutUI>(page, QStringLiteral("device_function_switch"));
    auto* keyFunctions =
        pm.FindSubControlByName<CTabLayoutUI>(page, QStringLiteral("device_key_function_switch"));
    if (!functions || !keyFunctions) return false;
    // The body of each page: the function layout's page and, where it shows the key layout,
    // that one's page (-1: as it is).
    int function = 0, key = -1;
    // For example, page 4 on a keyboard or mouse shows page 3 of the function layout and leaves
    // the key layout alone, while on a pad or headset it shows function page 0 with key page 2;
    // page 1 and any unknown number reset the key layout to 0.
    switch (number) {
        case 2:
        case 6:
            key = 1;
            break;
        case 3:
        case 8:
            function = 1;
            break;
        case 4:
            if (kind == 1 || kind == 2)
                function = 3;
            else
                key = 2;
            break;
        case 5:
            function = 2;
            break;
        case 7:
            key = 2;
            break;
        default:
            key = 0;
            break;
    }
    functions->SelectItem(function);
    if (key >= 0) keyFunctions->SelectItem(key);
    // The Fn key changes only when one of these two pages is shown; every other page leaves it as
    // it was.
    if (kind == 1 && (number == kLightingPage || number == kKeysPage))
        if (CDeviceKeyButtonUI* fn = picture.Key(110)) fn->SetEnabled(number == kLightingPage);
    if (kind == 2)
        if (CControlUI* tip = pm.FindSubControlByName(page, QStringLiteral("device_tishi_info")))
            tip->SetVisible(false);
    return true;
}

// Without a manager no tab is grouped. The group name carries the kind, e.g. "function_tabs_2" for
// a mouse, and tabs missing from the layout are skipped.
FunctionTabController::FunctionTabController(CTalvenUSBDevice& page) : page_(page) {
    CPaintManagerUI* pm = page.GetManager();
    if (!pm) return;
    const QString group = QStringLiteral("function_tabs_%1").arg(page.GetKind());
    for (const char* name : kFunctionTabNames)
        if (auto* tab = pm->FindSubControlByName<COptionUI>(&page, QLatin1String(name)))
            tab->SetGroup(group);
}

bool FunctionTabController::Route(const TNotifyUI& msg) {
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    const int number = FunctionPageOfTab(name);
    const int view = IndexAfterPrefix(name, "mouse_device_seting_option_");
    // A negative view marks a sender that is no picture-view option; a message from any other
    // sender is left for the other controllers.
    if (number <= 0 && view < 0) return false;
    // A grouped option tells "selectchanged" when it became the chosen one.
    if (msg.type == QLatin1String("selectchanged")) {
        if (number > 0)
            page_.SelectFunctionPage(number);
        else
            page_.SelectSettingsTab(view);
    }
    // A click on a tab is also taken but does nothing here, so no other controller acts on it;
    // other message types pass on.
    return msg.type == QLatin1String("selectchanged") || msg.type == QLatin1String("click");
}

}  // namespace tavro
