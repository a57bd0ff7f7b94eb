// Where the main window routes the notifications of its pages and the commands of its tray
// menu. The shell's own actions are here; the editors' routes (keys, lighting, macros,
// profiles, device settings) join this table as the editors land, until then their
// notifications are only logged.

#include "core/platform/Diagnostics.h"
#include "gui/app/MainWnd.h"

namespace tavro {

namespace {
bool Is(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
}  // namespace

void CMainWnd::RouteCommand(TNotifyUI& msg) {
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    if (msg.type == QLatin1String("click")) {
        if (Is(name, "closebtn")) return HideToTray();
        if (Is(name, "minbtn")) return showMinimized();
        if (Is(name, "maxbtn")) return showMaximized();
        if (Is(name, "restorebtn")) return showNormal();
        if (Is(name, "nodevice_ok_btn")) return hide();
        if (Is(name, "control_light_status")) return SetLightControl(GetLightControl() ? 0 : 1);
    }
    DebugLogf("route %s of %s: no handler yet", qPrintable(msg.type), qPrintable(name));
}

void CMainWnd::OnMenuCommand(const MenuCommand& command) {
    if (command.name == QLatin1String("exit")) {
        ClosePopups();
        close();
        return;
    }
    DebugLogf("tray menu %s: no handler yet", qPrintable(command.name));
}

}  // namespace tavro
