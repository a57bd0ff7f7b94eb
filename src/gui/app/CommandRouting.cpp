// SPDX-License-Identifier: GPL-2.0-or-later
// Where the main window routes the notifications of its pages and the commands of its tray
// menu: the shell's own controls and the device list here; everything else goes to the selected
// device's page, whose editors' controllers take the control names they own.

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "core/platform/Diagnostics.h"
#include "gui/app/MainWnd.h"
#include "gui/devices/DevicePage.h"
#include "gui/lighting/ColorPicker.h"
#include "gui/settings/DesktopSettings.h"
#include "gui/ui/MsgWnd.h"
#include "gui/ui/Resources.h"

namespace tavro {

void CMainWnd::RouteCommand(TNotifyUI& msg) {
    // A notification without a sender gets an empty name, which matches none of the shell's
    // controls here.
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    if (msg.type == QLatin1String("click")) {
        // The caption's close button leaves to the tray with status polling paused; the no-device
        // page's OK button leaves without pausing it, and without a tray both close the program.
        if (IsControl(name, "closebtn")) return LeaveToTray(true);
        if (IsControl(name, "minbtn")) return showMinimized();
        if (IsControl(name, "maxbtn")) return showMaximized();
        if (IsControl(name, "restorebtn")) return showNormal();
        if (IsControl(name, "nodevice_ok_btn")) return LeaveToTray(false);
        // Toggles between 0 and 1; SetLightControl also tells other programs and the hub.
        if (IsControl(name, "control_light_status"))
            return SetLightControl(GetLightControl() ? 0 : 1);
        if (IsControl(name, "device_select_prev")) return SelectNextEntry(-1);
        if (IsControl(name, "device_select_next")) return SelectNextEntry(1);
        if (IsControl(name, "skinbtn")) return OpenSkinWindow();
        if (IsControl(name, "setbtn")) return OpenSettingsWindow(false);
        if (IsControl(name, "music_setting_btn")) return OpenMusicWindow();
        // Only the results 0 (keyboard) and 1 (mouse) open desktop settings; any other result
        // falls through to the checks below.
        if (const int n = IndexAfterPrefix(name, "windowdeviceset_"); n == 0 || n == 1) {
            OpenDesktopSettings(n == 0 ? DesktopDevice::kKeyboard : DesktopDevice::kMouse);
            return;
        }
    }
    // The tuning sliders of the music lighting belong to the audio helper, not to a device.
    if ((msg.type == QLatin1String("valuechanged") ||
         msg.type == QLatin1String("movevaluechanged")) &&
        OnTuningSlider(name, int(msg.wParam)))
        return;
    // Everything else belongs to the selected device's page; without one it does nothing.
    if (CTalvenUSBDevice* page = SelectedDevice(); page && page->Model() && page->Route(msg))
        return;
    // Reached when nothing took the notification, including a selected page whose Route returned
    // false.
    DebugLogf("route %s of %s: no handler", qPrintable(msg.type), qPrintable(name));
}

// True only when the message window ends with 1; it differs from Notice's call only in its last
// argument.
bool CMainWnd::Confirm(const char* textId) {
    return CMsgWnd::ShowMessage(this, {}, QLatin1String(textId), true, pm_.GetDPI(), 1) == 1;
}

void CMainWnd::Notice(const char* textId) {
    CMsgWnd::ShowMessage(this, {}, QLatin1String(textId), true, pm_.GetDPI(), 0);
}

// Passes false where Notice passes true, as here the text itself is given rather than a text id.
void CMainWnd::NoticeText(const QString& text) {
    CMsgWnd::ShowMessage(this, {}, text, false, pm_.GetDPI(), 0);
}

bool CMainWnd::ChooseColour(QColor& colour) {
    if (popups_[size_t(Popup::ColorPicker)]) return false;  // one picker at a time
    // The picker lives on this stack frame and is registered as the popup only for its modal run,
    // so ClosePopups can end it and the slot is cleared before the picker is destroyed.
    CColorSelectWnd picker(this);
    if (!picker.Create()) {
        DebugLog("colour picker skin cannot be built");
        return false;
    }
    picker.SetWindowDpi(pm_.GetDPI());
    picker.SetCurrentColour(colour);
    picker.ShowMulticolour(false);
    picker.CenterWindow();
    SetPopup(Popup::ColorPicker, &picker);
    const int result = picker.ShowModal();
    SetPopup(Popup::ColorPicker, nullptr);
    if (result != 1) return false;
    colour = picker.GetCurrentColour();
    return true;
}

QString CMainWnd::ChooseOpenFile(const QString& filter) {
    // A chooseFile_ callback, when set, answers instead of the dialog; its first argument tells
    // open from save.
    if (chooseFile_) return chooseFile_(true, filter);
    return QFileDialog::getOpenFileName(this, {}, {}, filter);
}

QString CMainWnd::ChooseSaveFile(const QString& filter) {
    if (chooseFile_) return chooseFile_(false, filter);
    return QFileDialog::getSaveFileName(this, {}, {}, filter);
}

// Each path is told of at most once: it goes into toldFiles_ even when its notice has to wait in
// the queue.
void CMainWnd::NoticeFile(const char* textId, const std::string& path, const std::string& detail) {
    const QString file = QString::fromStdString(path);
    if (toldFiles_.contains(file)) return;
    toldFiles_.append(file);
    // The resource text takes the path as %1 and the detail as %2.
    const QString text = CResourceManager::Instance()
                             .GetText(QLatin1String(textId))
                             .arg(file, QString::fromStdString(detail));
    waitingNotices_.append(text);
    ShowFileNotice();
}

void CMainWnd::ShowFileNotice() {
    // One notice at a time; notices wait while the window is hidden or shut down, and showEvent
    // calls this again.
    if (fileNotice_ || waitingNotices_.isEmpty() || shutDown_ || !isVisible()) return;
    if (QApplication::activeModalWidget()) {
        // While another modal window is up, at most one 250 ms retry is pending; noticeRetry_
        // keeps repeated calls from stacking timers.
        if (!noticeRetry_) {
            noticeRetry_ = true;
            QTimer::singleShot(250, this, [this] {
                noticeRetry_ = false;
                ShowFileNotice();
            });
        }
        return;
    }
    fileNotice_ = CMsgWnd::ShowNotice(this, waitingNotices_.takeFirst(), pm_.GetDPI());
    // When this notice is destroyed the queue is looked at again, through the event loop rather
    // than inside the destruction.
    if (fileNotice_)
        connect(
            fileNotice_, &QObject::destroyed, this, [this] { ShowFileNotice(); },
            Qt::QueuedConnection);
}

void CMainWnd::OnMenuCommand(const MenuCommand& command) {
    // Exit closes the popups first, then the window, whose closeEvent shuts down and quits the
    // application.
    if (command.name == QLatin1String("exit")) {
        ClosePopups();
        close();
        return;
    }
    if (command.name == QLatin1String("show")) return ShowFromTray();
    if (command.name == QLatin1String("about")) return OpenAboutWindow();
    if (command.name == QLatin1String("light")) return SetLightControl(GetLightControl() ? 0 : 1);
    DebugLogf("tray menu %s: no handler yet", qPrintable(command.name));
}

}  // namespace tavro
