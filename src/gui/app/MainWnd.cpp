// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/MainWnd.h"

#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "core/devices/DeviceModel.h"
#include "core/ipc/DeviceReport.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/platform/IniFile.h"
#include "core/platform/Time.h"
#include "core/profiles/DefaultData.h"
#include "core/profiles/JsonFile.h"
#include "gui/app/AudioGuard.h"
#include "gui/app/Language.h"
#include "gui/app/MessagePort.h"
#include "gui/devices/DevicePage.h"
#include "gui/lighting/LightControl.h"
#include "gui/macros/InputHook.h"
#include "gui/ui/Containers.h"
#include "gui/ui/FreeMemory.h"
#include "gui/ui/Menu.h"
#include "gui/ui/MsgWnd.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

bool Is(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool Is(const std::string& a, const char* b) {
    return a == b;
}

// Notification types handed to the command routing: those of the pages' controls, the
// editors' focus, double clicks, Enter and context menus among them.
constexpr const char* kRoutedTypes[] = {
    "click",        "selectchanged", "valuechanged", "movevaluechanged", "itemselect",
    "itemclick",    "textchanged",   "killfocus",    "click_select_end", "windowsize",
    "colorchanged", "msenter",       "msleave",      "setfocus",         "dbclick",
    "itemactivate", "return",        "menu"};

// Sub-pages built from their own layout files.
constexpr struct {
    const char* element;
    const char* file;
} kLayoutControls[] = {
    {"DeviceProfileUI", "XML/CustomControlXML/DeviceProfile.xml"},
    {"LightSetControlUI", "XML/CustomControlXML/LightControl.xml"},
    {"Voice6533SetControlUI", "XML/CustomControlXML/Voice6533Control.xml"},
    {"MagicSetControlUI", "XML/CustomControlXML/MagicControl.xml"},
    {"KeySetControlUI", "XML/CustomControlXML/KeySetControl.xml"},
    {"MacroSetControlUI", "XML/CustomControlXML/MacroControl.xml"},
    {"ShootKeySetControlUI", "XML/CustomControlXML/ShootControl.xml"},
    {"VirtualSetControlUI", "XML/CustomControlXML/VirtualSet.xml"},
};

PortMessage Message(const char* name, int64_t wParam, int64_t lParam) {
    PortMessage m;
    m.name = name;
    m.wParam = wParam;
    m.lParam = lParam;
    return m;
}

}  // namespace

// The scan's reports, on the scan thread: each is handed to the window's thread, and the scan
// waits until the window handled it, or until the bridge is revoked (the window goes) or the
// scan stops. The scan's body shares the bridge, so a body that outlives the window touches
// nothing of it.
class CMainWnd::ScanBridge : public IDeviceHub::Listener {
  public:
    explicit ScanBridge(CMainWnd* window) : window_(window) {}

    void InterfaceArrived(int slot) override { Send(kMsgInterfaceArrived, slot); }
    void InterfaceRemoved(int slot) override { Send(kMsgInterfaceRemoved, slot); }
    void FirstPassDone() override {
        std::lock_guard lock(mutex_);
        if (!window_) return;
        QMetaObject::invokeMethod(
            window_, [self = Self()] { self->Deliver(-1, 0); }, Qt::QueuedConnection);
    }
    // UI thread, before the window goes.
    void Revoke() {
        std::lock_guard lock(mutex_);
        window_ = nullptr;
        revoked_.Set();
    }
    void SetSelf(const std::shared_ptr<ScanBridge>& self) { self_ = self; }

  private:
    std::shared_ptr<ScanBridge> Self() { return self_.lock(); }
    void Send(int msg, qint64 slot) {
        auto done = std::make_shared<Event>(true, false);
        {
            std::lock_guard lock(mutex_);
            if (!window_) return;
            QMetaObject::invokeMethod(
                window_,
                [self = Self(), msg, slot, done] {
                    self->Deliver(msg, slot);
                    done->Set();
                },
                Qt::QueuedConnection);
        }
        // Never waits for a window that is going and joining this thread: it revokes the
        // bridge before it stops the scan.
        Event::WaitAny({done.get(), &revoked_});
    }
    // On the window's thread, where Revoke runs too.
    void Deliver(int msg, qint64 slot) {
        if (!window_) return;
        if (msg < 0)
            window_->OnFirstPassDone();
        else
            window_->OnPrivateMessage(msg, slot, 0);
    }

    std::mutex mutex_;
    CMainWnd* window_;
    Event revoked_{true, false};
    std::weak_ptr<ScanBridge> self_;
};

CMainWnd::CMainWnd(IDeviceHub& hub, MessagePort* port)
    : WindowImplBase(nullptr, Qt::Window),
      hub_(hub),
      port_(port),
      audioHelper_(HelperProgramPath("tavro-audio-capture")),
      trayAvailable_([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
    setWindowTitle(QString::fromUtf8(kProductName));
    auto tell = [this](const char* textId) {
        return [this, textId](const std::string& path, const std::string& detail) {
            QMetaObject::invokeMethod(
                this, [this, textId, path, detail] { NoticeFile(textId, path, detail); },
                Qt::QueuedConnection);
        };
    };
    SetWriteFailureHandler(tell("message_file_not_written"));
    JsonFile::SetKeptAsideHandler(tell("message_file_kept_aside"));
    releaseUrl_ = QStringLiteral(TAVRO_RELEASES_URL);
}

CMainWnd::~CMainWnd() {
    SetWriteFailureHandler({});
    JsonFile::SetKeptAsideHandler({});
    Shutdown();
}

void CMainWnd::InitWindow() {
    DebugLog("InitWindow");
    // English first, so that the texts read well even without a language list.
    CResourceManager::Instance().LoadLanguage(QStringLiteral("lang/en_US.xml"));
    pm_.ReloadText();
    const QIcon icon(CResourceManager::Instance().ResolvePath(QStringLiteral("common/logo.svg")));
    setWindowIcon(icon);
    tray_ = new QSystemTrayIcon(icon, this);
    tray_->setToolTip(QString::fromUtf8(kProductName));
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) { OnTrayActivated(r); });
    tray_->show();
    // The mouse's settings carry the desktop's size: it hears of every change of it.
    auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { TellScreenSize(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        TellScreenSize();
    });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { TellScreenSize(); });
}

void CMainWnd::OnWindowInit() {
    // The program controls the devices' lighting from now on; other programs learn so.
    if (port_) port_->Broadcast(Message(kLightControlAnnounceMessage, 1, 1));
    ApplyLanguage(ReadLanguageIndex());
    ApplyStoredSkin();
    ShowLightControl();
    TellScreenSize();
    LayoutScale();
    SetTimer(kTimerLayoutScale, 100);
    LoadMusicSettings();  // before the music window can be opened
    // The window shows at once; the devices' pages, which take most of the start, are built
    // once it has been drawn (or after a bound, should it not be exposed), and the device list
    // fills as the scan finds them.
    ShowWindowNow();
    QTimer::singleShot(kDeviceStartBoundMs, this, [this] { StartDevices(); });
}

void CMainWnd::StartDevices() {
    if (devicesStarted_ || shutDown_) return;
    devicesStarted_ = true;
    hub_.CreateStartupDevices(*this);
    for (int i = 0; i < kWorkerSlots; ++i)
        workers_[i] =
            std::make_unique<WorkerThread>(i == kScanSlot         ? "scan"
                                           : i == kAudioGuardSlot ? "audio guard"
                                           : i == kLightSyncSlot  ? "sync"
                                                                  : "slot " + std::to_string(i));
    // Each body owns what it touches: a thread that misses its bounded stop never reaches
    // into the window after it is gone.
    scanBridge_ = std::make_shared<ScanBridge>(this);
    scanBridge_->SetSelf(scanBridge_);
    audioGuard_ = std::make_shared<AudioGuard>(port_, audioHelper_, audioHelperArguments_);
    workers_[kScanSlot]->Start(hub_.ScanBody(scanBridge_));
    workers_[kAudioGuardSlot]->Start(AudioGuard::Body(audioGuard_));
    workers_[kLightSyncSlot]->Start(hub_.LightSyncBody());
    if (audioGuard_->Installed() && !audioGuard_->Connected() && !audioGuard_->Launch())
        CMsgWnd::ShowMessage(this, {}, QStringLiteral("message_record_open_failed"), true,
                             pm_.GetDPI(), 0);
}

// --- Messages ---------------------------------------------------------------------------

void CMainWnd::PostPrivateMessage(int msg, qint64 wParam, qint64 lParam) {
    QPointer<CMainWnd> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, msg, wParam, lParam] {
            if (self) self->OnPrivateMessage(msg, wParam, lParam);
        },
        Qt::QueuedConnection);
}

bool CMainWnd::SendPrivateMessage(int msg, qint64 wParam, qint64 lParam, Event& stop) {
    if (QThread::currentThread() == thread()) {
        OnPrivateMessage(msg, wParam, lParam);
        return true;
    }
    // The worker waits for the UI thread, or for its stop event: never for a window that is
    // shutting down and joining it.
    auto done = std::make_shared<Event>(true, false);
    QPointer<CMainWnd> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, done, msg, wParam, lParam] {
            if (self) self->OnPrivateMessage(msg, wParam, lParam);
            done->Set();
        },
        Qt::QueuedConnection);
    return Event::WaitAny({done.get(), &stop}) == 0;
}

void CMainWnd::OnPrivateMessage(int msg, qint64 wParam, qint64 lParam) {
    if (!awake_) return;  // while the system sleeps nothing is handled
    switch (msg) {
        case kMsgApplyLanguage:
            ApplyLanguage(int(wParam));
            hub_.LanguageChanged();
            break;
        case kMsgInterfaceArrived:
            hub_.HandleArrival(int(wParam));
            BringToFront();
            break;
        case kMsgInterfaceRemoved:
            hub_.HandleRemoval(int(wParam));
            UpdateNoDeviceLink();
            break;
        case kMsgOpenSettings:
            OpenSettingsWindow(true);
            break;
        case kMsgClearSettingsMark:
            if (CControlUI* set = FindControl(QStringLiteral("setbtn")))
                set->SetAttribute(QStringLiteral("foreimage"), QString());
            break;
        case kMsgShowSettingProgress:
            if (CControlUI* progress = FindControl(QStringLiteral("setting_progress")))
                progress->SetVisible(true);
            break;
        case kMsgEntryVisibility:
            SetEntryVisible(int(wParam), lParam != 0);
            break;
        case kMsgInputHook:
            SetInputHook(wParam ? kHookSingleKey : kHookOff);
            break;
        default:
            DebugLogf("private message 0x%04X not handled", msg);
            break;
    }
}

void CMainWnd::OnRegisteredMessage(const PortMessage& message) {
    if (!awake_) return;
    const std::string& name = message.name;
    int hookMode = kHookOff;
    bool hookMouse = false;
    if (name == kProductMessage) {
        DebugLogf("软件标示 %lld，%llx%llx", static_cast<long long>(message.lParam),
                  static_cast<unsigned long long>(message.wParam),
                  static_cast<unsigned long long>(message.lParam));
        BringToFront();
    } else if (name == kUpdateProgressMessage) {
        if (CPopupWnd* settings = popups_[int(Popup::Settings)])
            settings->OnForwardedMessage(message);
    } else if (name == kLightControlSwitchMessage) {
        if (message.wParam == 1) SetLightControl(message.lParam ? 1 : 0);
    } else if (name == kDeviceReportRequestMessage) {
        PortMessage report = Message(kCopyDataMessage, ::getpid(), 0);
        report.hasData = true;
        report.dwData = kDeviceReportDwData;
        report.data = BuildDeviceReport(hub_.SupportedDevices());
        if (!port_ || !port_->SendTo(kDeviceReportTitle, report))
            DebugLog("device report: no client titled VuroZoze");
    } else if (name == kCopyDataMessage) {
        if ((message.dwData == 1 || message.dwData == 2) && !message.data.empty())
            hub_.FeedAudio(message.dwData, message.data);
        if (message.dwData == 1 && !message.data.empty()) ShowAudioLevels(message.data);
    } else if (std::find_if(std::begin(kGameMessages), std::end(kGameMessages), [&](const char* g) {
                   return Is(name, g);
               }) != std::end(kGameMessages)) {
        OnGameEvent(message.wParam, message.lParam);
    } else if (ParseHookMessageName(name, hookMode, hookMouse)) {
        // The event's record travels in the data block.
        HookEvent event;
        if (name == "WM_HOOK_KEY_MSMACRO_MSG") DebugLog("WM_HOOK_KEY_MSMACRO");
        if (DecodeHookRecord(hookMouse, message.wParam, message.data, event))
            OnHookEvent(hookMode, event);
        else
            DebugLogf("message port: %s without its event record", name.c_str());
    } else {
        DebugLogf("message port: \"%s\" is not a message of this program", name.c_str());
    }
}

void CMainWnd::OnClientRegistered(const std::string& title) {
    // The audio helper, newly started or started anew: it learns who we are, the music colour
    // and the tuning values (it knows nothing of what an earlier one was told), and captures
    // only while a device's lights follow the music.
    if (title != kAudioHelperTitle || !audioGuard_) return;
    audioGuard_->Send({{0, ::getpid()}});
    SendMusicColour(music_.Get());
    audioGuard_->Send({{6, tuning_[0]}, {7, tuning_[1]}, {8, tuning_[2]}});
    capturing_ = false;
    UpdateAudioCapture();
}

void CMainWnd::UpdateAudioCapture() {
    bool music = false;
    for (CDeviceOptionUI* entry : DeviceEntries())
        if (DeviceModel* model = entry->GetModel()) music = music || model->PlaysMusic();
    if (!audioGuard_ || music == capturing_) return;
    capturing_ = music;
    // Without music the helper closes its sound source: it holds no stream at the server.
    if (music)
        audioGuard_->Send({{3, 0}, {1, 0}});
    else
        audioGuard_->Send({{2, 0}, {4, 0}});
}

void CMainWnd::OnGameEvent(int64_t action, int64_t mode) {
    gameLighting_.OnGameEvent(SelectedDevice(), action, mode);
    SetTimer(kTimerGameLight, 5000);
}

void CMainWnd::EndGameLighting() {
    gameLighting_.End(PageOfModel(gameLighting_.Device()));
}

CTalvenUSBDevice* CMainWnd::PageOfModel(const DeviceModel* model) const {
    if (!model) return nullptr;
    for (CDeviceOptionUI* entry : DeviceEntries())
        if (entry->GetDevice() && entry->GetModel() == model) return entry->GetDevice();
    return nullptr;
}

void CMainWnd::OnTimer(int id) {
    if (!awake_) return;
    switch (id) {
        case kTimerLayoutScale:
            KillTimer(id);
            LayoutScale();
            update();
            break;
        case kTimerGameLight:
            KillTimer(id);
            EndGameLighting();
            break;
        default:
            // A timer a page's controller started.
            KillTimer(id);
            if (CTalvenUSBDevice* page = SelectedDevice()) page->OnShellTimer(id);
            break;
    }
}

void CMainWnd::Notify(TNotifyUI& msg) {
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    if (msg.type != QLatin1String("timer"))
        DebugLogf("notify %s %s", qPrintable(msg.type), qPrintable(name));
    if (msg.type == QLatin1String("windowinit")) {
        OnWindowInit();
        return;
    }
    for (const char* type : kRoutedTypes) {
        if (msg.type == QLatin1String(type)) {
            RouteCommand(msg);
            return;
        }
    }
    // The caption buttons are routed above: the main window hides instead of closing, so the
    // layer's default caption handling does not apply to it.
}

CControlUI* CMainWnd::CreateControl(const QString& className) {
    if (CTalvenUSBDevice* page = CreateDevicePage(className)) return page;
    for (const auto& layout : kLayoutControls) {
        if (!Is(className, layout.element)) continue;
        CDialogBuilder builder;
        return builder.Create(QLatin1String(layout.file), this, &pm_);
    }
    // The custom classes ("CircleProgress", "KeySetControl", ...) come from the control
    // factory before the builder asks here; any other name makes no control.
    return nullptr;
}

// --- Language, lighting control, look --------------------------------------------------

void CMainWnd::ApplyLanguage(int index) {
    if (index == languageIndex_) return;
    const QString family = LanguageFontFamily(index, languageIndex_);
    if (!family.isEmpty()) {
        languageFont_ = family;
        pm_.SetFontFamily(family);
        for (CPopupWnd* popup : popups_)
            if (popup) popup->PaintManager().SetFontFamily(family);
    }
    languageIndex_ = index;
    const std::vector<LanguageEntry> list = ReadLanguageList();
    if (index >= 0 && size_t(index) < list.size()) {
        const LanguageEntry& entry = list[size_t(index)];
        auto& resources = CResourceManager::Instance();
        resources.SetLanguage(QString::fromStdString(entry.name));
        if (!resources.LoadLanguage(QString::fromStdString(entry.file)))
            DebugLogf("language file %s cannot be read", entry.file.c_str());
        resources.ReloadText();
        if (entry.id >= 0 && WriteLanguageSetting(static_cast<unsigned>(entry.id)))
            DebugLog("写成功！");
    }
    BuildTrayMenu();
    update();
    for (CPopupWnd* popup : popups_)
        if (popup) popup->OnMainMessage(kMsgApplyLanguage, 0, 0);
}

void CMainWnd::SetLightControl(int on) {
    lightControl_ = on ? 1 : 0;
    ShowLightControl();
    if (port_) port_->Broadcast(Message(kLightControlAnnounceMessage, 1, lightControl_));
    hub_.SetLightControl(lightControl_);
}

void CMainWnd::ShowLightControl() {
    if (trayMenu_)
        if (auto* light = trayMenu_->findChild<QAction*>(QStringLiteral("light")))
            light->setChecked(lightControl_);
    CControlUI* control = FindControl(QStringLiteral("control_light_status"));
    if (!control) return;
    control->SetResourceText(true);
    control->SetText(lightControl_ ? QStringLiteral("light_control_on")
                                   : QStringLiteral("light_control_off"));
    control->SetAttribute(QStringLiteral("icon"), lightControl_
                                                      ? QStringLiteral("common/light_on.svg")
                                                      : QStringLiteral("common/light_off.svg"));
}

void CMainWnd::ApplySkinChange(bool isColor, const QColor& color, const QString& image) {
    CControlUI* root = FindControl(QStringLiteral("root"));
    if (!root) return;
    root->SetBkImage(isColor ? QString() : image);
    root->SetBkColor(isColor ? color : QColor());
}

void CMainWnd::LayoutScale() {
    QScreen* s = screen();
    if (!s) return;
    // A large screen gets the larger layout.
    const QSize size = s->geometry().size();
    SetDpiEverywhere(size.width() > 1500 && size.height() > 960 ? 144 : 96);
    CenterWindow();
}

void CMainWnd::SetDpiEverywhere(int dpi) {
    if (!SetDPI(dpi)) DebugLog("MAIN_WND DPI SET ERROR");
    for (CPopupWnd* popup : popups_)
        if (popup) popup->SetDPI(dpi);
}

void CMainWnd::OnScreenChanged() {
    DebugLog("界面 DPI 发生变化");
    LayoutScale();
    TellScreenSize();
}

void CMainWnd::TellScreenSize() {
    const QScreen* s = QGuiApplication::primaryScreen();
    const QSize size = s ? s->geometry().size() : QSize();
    hub_.SetScreenSize(size.width(), size.height());
}

// --- Showing, hiding, activity ----------------------------------------------------------

void CMainWnd::UpdateNoDeviceLink() {
    CControlUI* noDevice = FindControl(QStringLiteral("No_device_Link"));
    if (!noDevice) return;
    bool anyShown = false;
    for (CDeviceOptionUI* entry : DeviceEntries())
        anyShown |= entry->IsShown();
    // Until the scan looked once, no device is not yet known to be missing.
    noDevice->SetVisible(!anyShown && firstPassDone_);
    // A device that is there but may not be opened is not "no device": the page says what to
    // do about it.
    const std::vector<std::string> denied = hub_.DeniedDevices();
    const bool deniedShown = !denied.empty();
    if (CControlUI* title = FindControl(QStringLiteral("nodevice_title")))
        title->SetText(deniedShown ? QStringLiteral("nodevice_denied_title")
                                   : QStringLiteral("nodevice_title"));
    if (CControlUI* text = FindControl(QStringLiteral("nodevice_text")))
        text->SetText(deniedShown ? QStringLiteral("nodevice_denied_text")
                                  : QStringLiteral("nodevice_text"));
    if (CControlUI* steps = FindControl(QStringLiteral("nodevice_denied_steps"))) {
        steps->SetVisible(deniedShown);
        QString tip;
        for (const std::string& d : denied)
            tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(d);
        steps->SetToolTip(tip);
    }
}

void CMainWnd::RefreshNoDevicePage() {
    UpdateNoDeviceLink();
}

QList<CDeviceOptionUI*> CMainWnd::DeviceEntries() const {
    QList<CDeviceOptionUI*> entries;
    if (auto* list = FindControl<CContainerUI>(QStringLiteral("device_select_layout")))
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* entry = dynamic_cast<CDeviceOptionUI*>(list->GetItemAt(i)))
                entries.append(entry);
    return entries;
}

CDeviceOptionUI* CMainWnd::SelectedEntry() const {
    for (CDeviceOptionUI* entry : DeviceEntries())
        if (entry->IsShown() && entry->IsSelected()) return entry;
    return nullptr;
}

CTalvenUSBDevice* CMainWnd::SelectedDevice() const {
    CDeviceOptionUI* entry = SelectedEntry();
    return entry ? entry->GetDevice() : nullptr;
}

void CMainWnd::SetEntryVisible(int index, bool visible) {
    const QList<CDeviceOptionUI*> entries = DeviceEntries();
    auto* list = FindControl<CContainerUI>(QStringLiteral("device_select_layout"));
    auto* entry = list ? dynamic_cast<CDeviceOptionUI*>(list->GetItemAt(index)) : nullptr;
    if (!entry) return;
    bool otherShown = false;
    for (CDeviceOptionUI* e : entries)
        otherShown |= e != entry && e->IsShown();
    const bool wasSelected = entry->IsShown() && entry->IsSelected();
    if (visible) {
        entry->SetVisible(true);
        if (!otherShown || !SelectedEntry()) entry->Select(true);
    } else {
        // A popup about the device that goes away goes with it, and so does a pending
        // recording of its macro editor.
        if (wasSelected) {
            ClosePopups();
            if (CTalvenUSBDevice* page = SelectedDevice()) page->OnLeaving();
        }
        entry->SetVisible(false);
        entry->Select(false);
        if (wasSelected) {
            for (CDeviceOptionUI* e : entries) {
                if (e == entry || !e->IsShown()) continue;
                e->Select(true);
                break;
            }
        }
    }
    // With no entry left the pages go back to the first and the no-device page covers them.
    int shown = 0;
    for (CDeviceOptionUI* e : entries)
        shown += e->IsShown() ? 1 : 0;
    if (shown == 0) {
        for (const char* tabs : {"device_switch", "device_power_switch"})
            if (auto* tab = FindControl<CTabLayoutUI>(QLatin1String(tabs))) tab->SelectItem(0);
    }
    hub_.OnDeviceListChanged(shown);
    UpdateNoDeviceLink();
    DebugLogf("device list: entry %d %s, %d shown", index, visible ? "shown" : "hidden", shown);
}

void CMainWnd::SelectNextEntry(int step) {
    QList<CDeviceOptionUI*> shown;
    for (CDeviceOptionUI* e : DeviceEntries())
        if (e->IsShown()) shown.append(e);
    if (shown.isEmpty()) return;
    const int current = int(shown.indexOf(SelectedEntry()));
    const int next = current < 0 ? 0 : (current + step + int(shown.size())) % int(shown.size());
    shown[next]->Select(true);
}

void CMainWnd::BringToFront() {
    hub_.SetStatusPaused(false);
    ShowWindowNow();
}

void CMainWnd::ShowWindowNow() {
    UpdateNoDeviceLink();
    showNormal();
    raise();
    activateWindow();
    if (fileNotice_) fileNotice_->raise();  // a notice stays above the window it belongs to
}

void CMainWnd::OnFirstPassDone() {
    firstPassDone_ = true;
    if (awake_) BringToFront();  // as a second start asks it to
    ReleaseFreeMemorySoon();     // what reading the skin left free
}

void CMainWnd::HideToTray() {
    ClosePopups();
    hide();
    hub_.SetStatusPaused(true);
}

void CMainWnd::OnTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    // A right click opens the icon's own menu (BuildTrayMenu).
    if (!awake_ || reason != QSystemTrayIcon::Trigger) return;
    UpdateNoDeviceLink();
    if (isVisible() && !isMinimized()) {
        HideToTray();
        return;
    }
    ShowFromTray();
}

void CMainWnd::ShowFromTray() {
    ClosePopups();
    LayoutScale();
    showNormal();
    raise();
    activateWindow();
    if (fileNotice_) fileNotice_->raise();  // a notice stays above the window it belongs to
    hub_.SetStatusPaused(false);
}

void CMainWnd::LeaveToTray(bool pauseStatus) {
    if (!trayAvailable_()) {
        ClosePopups();
        close();
        return;
    }
    if (pauseStatus)
        HideToTray();
    else
        hide();
    // Once a run, so that the user knows where the program went.
    if (trayNoticeGiven_ || !tray_) return;
    trayNoticeGiven_ = true;
    DebugLog("tray notice");
    tray_->showMessage(QString::fromUtf8(kProductName),
                       CResourceManager::Instance().GetText(QStringLiteral("tray_notice_text")),
                       QSystemTrayIcon::Information, 8000);
}

void CMainWnd::SetTrayAvailability(std::function<bool()> available) {
    trayAvailable_ = std::move(available);
}

void CMainWnd::BuildTrayMenu() {
    if (!tray_) return;
    QMenu* menu = BuildMenu(QStringLiteral("menu.xml"), this,
                            [this](const MenuCommand& command) { OnMenuCommand(command); });
    if (!menu) return;
    tray_->setContextMenu(menu);
    delete trayMenu_;
    trayMenu_ = menu;
    ShowLightControl();
}

void CMainWnd::SetPopup(Popup which, CPopupWnd* window) {
    popups_[size_t(which)] = window;
}

void CMainWnd::ClosePopup(Popup which) {
    if (CPopupWnd* popup = popups_[size_t(which)]) popup->Close(0);
}

void CMainWnd::ClosePopups() {
    for (CPopupWnd* popup : popups_)
        if (popup) popup->Close(0);
}

void CMainWnd::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        windowActive_ = mouseInside_ = isActiveWindow();
    }
    WindowImplBase::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        UpdateEntriesActivity();
}

void CMainWnd::UpdateEntriesActivity() {
    for (CDeviceOptionUI* entry : DeviceEntries())
        entry->UpdateActivity();
}

bool CMainWnd::IsWindowExposed() const {
    const QWindow* window = windowHandle();
    return isVisible() && !isMinimized() && window && window->isExposed();
}

bool CMainWnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        // Handled once the window has taken the new state in (and, the first time, has been
        // drawn: then the devices start).
        QPointer<CMainWnd> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self) return;
                self->UpdateEntriesActivity();
                if (self->IsWindowExposed()) self->StartDevices();
            },
            Qt::QueuedConnection);
    }
    return WindowImplBase::eventFilter(watched, event);
}

void CMainWnd::enterEvent(QEnterEvent* event) {
    DebugLog("鼠标移入");
    mouseInside_ = true;
    WindowImplBase::enterEvent(event);
    UpdateEntriesActivity();
}

void CMainWnd::leaveEvent(QEvent* event) {
    DebugLog("鼠标移出");
    mouseInside_ = false;
    WindowImplBase::leaveEvent(event);
    UpdateEntriesActivity();
}

void CMainWnd::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

void CMainWnd::OnPrepareForSleep(bool sleeping) {
    awake_ = !sleeping;
    hub_.SetLightControl(sleeping ? 0 : lightControl_);
}

// --- Audio helper, shutdown --------------------------------------------------------------

void CMainWnd::SetAudioHelper(const std::string& program, const QStringList& arguments) {
    audioHelper_ = program;
    audioHelperArguments_ = arguments;
}

bool CMainWnd::IsWorkerRunning(int slot) const {
    return slot >= 0 && slot < kWorkerSlots && workers_[size_t(slot)] &&
           workers_[size_t(slot)]->Running();
}

void CMainWnd::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    DebugLog("退出测试");
    // A recording ends (and is saved) before the window goes; the hook goes with it.
    if (CTalvenUSBDevice* page = SelectedDevice()) page->OnLeaving();
    hook_.reset();
    hide();
    if (scanBridge_) scanBridge_->Revoke();
    for (auto& worker : workers_)
        if (worker) worker->RequestStop();
    for (int slot : {kScanSlot, kAudioGuardSlot, kLightSyncSlot}) {
        if (!workers_[size_t(slot)]) continue;
        const bool ended = workers_[size_t(slot)]->Stop(1000);
        DebugLog(ended ? "所有对象处于激发状态\n" : "所有对象处于非激发状态，超时\n");
    }
    if (audioGuard_) {
        audioGuard_->Send({{2, 0}, {4, 0}, {5, 0}});
        audioGuard_->Revoke();
    }
    if (tray_) tray_->hide();
}

bool CMainWnd::SetInputHook(int mode) {
    if (mode == kHookOff) {
        if (hook_) hook_->RemoveHooks();
        return true;
    }
    if (!hook_) {
        hook_ = CreateInputHook(*this);
        if (!hook_) {
            DebugLog("input hook: neither a window grab nor the input devices can be used");
            return false;
        }
        hook_->SetSink([this](int m, const HookEvent& e) { OnHookEvent(m, e); });
    }
    return hook_->InstallHooks(mode);
}

void CMainWnd::SetInputHookBackend(std::unique_ptr<CDeviceHook> hook) {
    hook_ = std::move(hook);
    if (hook_) hook_->SetSink([this](int m, const HookEvent& e) { OnHookEvent(m, e); });
}

void CMainWnd::OnHookEvent(int mode, const HookEvent& event) {
    if (!awake_) return;
    if (CTalvenUSBDevice* page = SelectedDevice(); page && page->Model())
        page->OnHookEvent(mode, event);
}

void CMainWnd::LockDeviceList(bool locked) {
    for (const char* name : {"device_select_layout", "device_select_prev", "device_select_next"})
        if (CControlUI* c = FindControl(QLatin1String(name))) c->SetEnabled(!locked);
}

void CMainWnd::showEvent(QShowEvent* event) {
    if (QWindow* window = windowHandle(); window && window != exposureWatched_) {
        exposureWatched_ = window;
        window->installEventFilter(this);
    }
    // The caption's close button says what it does: without a tray it ends the program.
    if (CControlUI* close = FindControl(QStringLiteral("closebtn")))
        close->SetToolTip(trayAvailable_() ? QStringLiteral("close_tip")
                                           : QStringLiteral("quit_tip"));
    WindowImplBase::showEvent(event);
    // Notices of files read before the window was shown, over it once it is there.
    QMetaObject::invokeMethod(
        this, [this] { ShowFileNotice(); }, Qt::QueuedConnection);
}

void CMainWnd::closeEvent(QCloseEvent* event) {
    Shutdown();
    event->accept();
    QCoreApplication::quit();
}

}  // namespace tavro
