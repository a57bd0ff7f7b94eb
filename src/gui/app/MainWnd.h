// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/ipc/PortMessage.h"
#include "core/platform/WorkerThread.h"
#include "core/profiles/MusicSettings.h"
#include "core/profiles/SkinChoice.h"
#include "gui/app/DeviceHub.h"
#include "gui/app/GameLighting.h"
#include "gui/app/PopupWnd.h"
#include "gui/devices/DeviceOption.h"
#include "gui/devices/PageController.h"
#include "gui/ui/MsgWnd.h"

namespace tavro {

class AudioGuard;
class CDeviceHook;
class CSkinFrame;
class CTalvenUSBDevice;
class MessagePort;

// A row of the settings window's component list: a connected device's model and its firmware
// version, or the program and its version.
struct ComponentRow {
    QString name;
    QString version;
};

// The program's main window, the shell: the window, the worker slots, the popup windows, the
// tray icon, the language, the lighting-control switch and the routes of its own controls.
// Every other route goes to the selected device page, whose editors' controllers take it. It
// is hidden until the scan's first pass, and hides to the tray instead of closing when the
// desktop has a tray.
class CMainWnd : public WindowImplBase, public IDeviceEntryHost, public IShellHost {
  public:
    enum class Popup { Settings, About, ColorPicker, Music };
    static constexpr int kWorkerSlots = 20;
    static constexpr int kScanSlot = 0, kAudioGuardSlot = 1, kLightSyncSlot = 8;
    // The tuning sliders of the music lighting: the helper's sensitivity in percent.
    static constexpr int kTuningDefault = 100, kTuningMax = 200;

    CMainWnd(IDeviceHub& hub, MessagePort* port);
    ~CMainWnd() override;
    QString GetSkinFile() const override { return QStringLiteral("XML_MAIN"); }
    QString GetWindowClassName() const override { return QStringLiteral("MainWnd"); }

    // Private messages (AppMessages.h), from any thread. Send returns once the UI thread
    // handled the message, or false as soon as `stop` is set.
    void PostPrivateMessage(int msg, qint64 wParam = 0, qint64 lParam = 0);
    bool SendPrivateMessage(int msg, qint64 wParam, qint64 lParam, Event& stop);
    // A registered message: from the message port, or the program's own product message.
    void OnRegisteredMessage(const PortMessage& message);
    // A client of the message port named itself.
    void OnClientRegistered(const std::string& title);

    // Applies language index n of "Language.config" (nothing when it is the current one) and
    // stores its id as the "LANGUAGE" setting.
    void ApplyLanguage(int index);
    int GetLanguageIndex() const { return languageIndex_; }
    // Lighting control on or off: the devices, the switch's label, and an announcement to
    // every client of the port.
    void SetLightControl(int on);
    int GetLightControl() const { return lightControl_; }
    // logind's PrepareForSleep: while asleep the devices' lighting is released and messages
    // are not handled.
    void OnPrepareForSleep(bool sleeping);
    bool IsAwake() const { return awake_; }
    // The scan looked for devices once (the window is shown before).
    bool FirstPassDone() const { return firstPassDone_; }
    void BringToFront();
    void HideToTray();
    // The no-device page follows the device list and the devices found but not opened.
    void RefreshNoDevicePage();

    // The device list: shows or hides entry `index`. Showing selects the entry when no other
    // one is shown; hiding the selected entry selects the first entry still shown. With no
    // entry shown the "No_device_Link" page covers the device pages.
    void SetEntryVisible(int index, bool visible) override;
    bool IsWindowActive() const override { return windowActive_ || mouseInside_; }
    bool IsWindowExposed() const override;
    // The audio helper captures while some device plays music, and is told to stop otherwise.
    // Called when a device operation ended (its mode or light control may have changed).
    void UpdateAudioCapture();
    QList<CDeviceOptionUI*> DeviceEntries() const;
    // The first shown entry whose option is selected, and its page; null when none.
    CDeviceOptionUI* SelectedEntry() const;
    CTalvenUSBDevice* SelectedDevice() const;
    // Selects the shown entry `step` places before (negative) or after the selected one.
    void SelectNextEntry(int step);
    // The game lighting is over (timer 1066): the device gets back the lighting it had.
    void EndGameLighting();

    // IShellHost: the prompts, file dialogs and timers the editors' controllers use.
    bool Confirm(const char* textId) override;
    void Notice(const char* textId) override;
    void NoticeText(const QString& text) override;
    QString ChooseOpenFile(const QString& filter) override;
    QString ChooseSaveFile(const QString& filter) override;
    void StartShellTimer(int id, int ms) override { SetTimer(id, ms); }
    bool ChooseColour(QColor& colour) override;
    bool SetInputHook(int mode) override;
    void LockDeviceList(bool locked) override;
    // The input hook's backend; by default the one the session allows (CreateInputHook),
    // made when it is first installed.
    void SetInputHookBackend(std::unique_ptr<CDeviceHook> hook);
    // Answers the file dialogs instead of the user (tests): open is true for the open dialog.
    void SetFileChooser(std::function<QString(bool open, const QString& filter)> choose) {
        chooseFile_ = std::move(choose);
    }
    CDeviceHook* InputHook() const { return hook_.get(); }
    // The background chosen in the skin window.
    void ApplySkinChange(bool isColor, const QColor& color, const QString& image);

    // --- The auxiliary windows (ShellWindows.cpp) ---
    // The settings window, modal: below the window's top-right corner ("setbtn") or centred
    // (kMsgOpenSettings). Returns when it is closed; nothing while it is open already.
    void OpenSettingsWindow(bool centred);
    void OpenAboutWindow();
    // The music settings window, modal; its OK keeps the settings and sends the chosen colour
    // to the audio helper.
    void OpenMusicWindow();
    // The skin window, a pop-up under "skinbtn" that closes when it loses the focus.
    void OpenSkinWindow();
    // What the settings window lists: the connected devices with a firmware version, then the
    // program.
    std::vector<ComponentRow> Components() const;
    // Where the project publishes its releases (TAVRO_RELEASES_URL of the build); empty: the
    // windows offer no such page.
    const QString& ReleasePageUrl() const { return releaseUrl_; }
    void SetReleasePageUrl(const QString& url) { releaseUrl_ = url; }
    // Opens an address in the desktop's browser (tests record it instead).
    void OpenUrl(const QString& url);
    void SetUrlOpener(std::function<void(const QString&)> open);

    // The music settings: loaded at start (the default copied when the user has none), reset
    // with a device's profile; the chosen group's colour goes to the audio helper.
    void LoadMusicSettings();
    void ResetMusicSettings();
    MusicSettings GetMusicSettings() const { return music_.Get(); }
    void SendMusicColour(const MusicSettings& settings);
    // The values of the tuning sliders ("R_light_slider" ...), which the helper is told.
    const std::array<int, 3>& TuningValues() const { return tuning_; }

    // The background: a choice of the skin window is shown and kept in "main.ini"; the kept one
    // is shown at start. A picture that cannot be drawn gives the skin's own background.
    void ChooseSkin(const SkinChoice& choice);
    void ChooseCustomSkinImage();
    void ApplyStoredSkin();
    // The profile of the selected device was reset: the music settings go back as well.
    void OnProfileReset() override;
    // Popup windows register themselves while they are open (null when closed).
    void SetPopup(Popup which, CPopupWnd* window);
    void ClosePopup(Popup which);
    void ClosePopups();
    // Stops every worker within its bound, sends the audio helper its stop requests and
    // removes the tray icon. Runs once; closing the window runs it and ends the program.
    void Shutdown();
    bool IsWorkerRunning(int slot) const;
    IDeviceHub& Hub() { return hub_; }
    // The audio helper that the window starts and keeps running: by default
    // tavro-audio-capture (HelperProgramPath), without arguments; an empty program means none.
    // Set it before Create.
    void SetAudioHelper(const std::string& program, const QStringList& arguments = {});
    // Whether the desktop shows a system tray; asked whenever the window would hide into it.
    // By default Qt is asked.
    void SetTrayAvailability(std::function<bool()> available);

  protected:
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;
    CControlUI* CreateControl(const QString& className) override;
    void OnTimer(int id) override;
    void OnMenuCommand(const MenuCommand& command) override;
    void OnScreenChanged() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The window's native window: its exposure starts and stops the entries' light work.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class ScanBridge;

    void OnWindowInit();
    // Makes the devices of the start, their pages and the workers (scan, audio guard, sync):
    // once, after the window was first drawn.
    void StartDevices();
    void ShowWindowNow();  // shown and raised, the status polls left as they are
    // The scan's first pass: the list holds what there is, and the window comes to the front.
    void OnFirstPassDone();
    // The window's exposure, activation or pointer changed: each entry's light work follows.
    void UpdateEntriesActivity();
    void OnPrivateMessage(int msg, qint64 wParam, qint64 lParam);
    // The routing of the pages' notifications (CommandRouting.cpp).
    void RouteCommand(TNotifyUI& msg);
    void LayoutScale();
    void SetDpiEverywhere(int dpi);
    void UpdateNoDeviceLink();
    void ShowLightControl();
    void OnGameEvent(int64_t action, int64_t mode);
    // A file that could not be written, or a damaged one kept aside (the core reports both on
    // any thread): a notice, once per file and run.
    void NoticeFile(const char* textId, const std::string& path, const std::string& detail);
    // Shows the next waiting file notice, one at a time, without waiting for its answer. Files
    // are often read before the window is first shown or while a modal window asks something:
    // the notice waits for the window, and for the modal window to end, so that it never sits
    // hidden or unanswerable.
    void ShowFileNotice();
    void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void ShowFromTray();
    // Closing by the caption's button or the no-device page: into the tray (pausing the
    // status polls when asked), or, without a tray to come back from, the end of the program.
    void LeaveToTray(bool pauseStatus);
    // The tray icon's menu from "menu.xml", in the current language.
    void BuildTrayMenu();
    // The desktop's size, for the mouse's settings.
    void TellScreenSize();
    // Gives a popup the window's scale and language font before it is shown.
    void PreparePopup(WindowImplBase& popup);
    // A tuning slider moved: its label, the helper, and the same slider of the other pages.
    // False when `slider` is not one of them.
    bool OnTuningSlider(const QString& slider, int value);
    // A spectrum block: the level display of the selected page, when it is shown.
    void ShowAudioLevels(const std::string& block);
    bool ShowSkin(const SkinChoice& choice);
    // The page of a model, if it has a shown entry.
    CTalvenUSBDevice* PageOfModel(const DeviceModel* model) const;
    // An event of the input hook: to the selected page's editors while the window is awake.
    void OnHookEvent(int mode, const HookEvent& event);

    IDeviceHub& hub_;
    MessagePort* port_;
    std::string audioHelper_;  // the guard takes it when the workers start
    QStringList audioHelperArguments_;
    std::shared_ptr<AudioGuard> audioGuard_;
    std::shared_ptr<ScanBridge> scanBridge_;
    std::array<std::unique_ptr<WorkerThread>, kWorkerSlots> workers_;
    std::array<QPointer<CPopupWnd>, 4> popups_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    std::function<bool()> trayAvailable_;
    bool trayNoticeGiven_ = false;
    int languageIndex_ = -1;
    int lightControl_ = 1;
    bool windowActive_ = false;
    bool mouseInside_ = false;
    QPointer<QWindow> exposureWatched_;  // the native window whose exposure is followed
    bool awake_ = true;
    bool capturing_ = false;  // the audio helper was asked to capture
    bool shutDown_ = false;
    bool devicesStarted_ = false;
    bool firstPassDone_ = false;
    static constexpr int kDeviceStartBoundMs = 1000;  // the window is not exposed by then
    GameLighting gameLighting_;
    QStringList toldFiles_;
    QStringList waitingNotices_;
    QPointer<CMsgWnd> fileNotice_;
    bool noticeRetry_ = false;
    std::unique_ptr<CDeviceHook> hook_;
    std::function<QString(bool open, const QString& filter)> chooseFile_;
    QString languageFont_;  // the font family of the language, for popups made later
    MusicSettingsFile music_;
    std::array<int, 3> tuning_{kTuningDefault, kTuningDefault, kTuningDefault};
    QPointer<CSkinFrame> skinFrame_;
    QString releaseUrl_;
    std::function<void(const QString&)> openUrl_;
};

}  // namespace tavro
