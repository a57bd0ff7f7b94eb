// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/AppDeviceHub.h"

#include <cstring>

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Time.h"
#include "gui/app/MainWnd.h"
#include "gui/devices/DeviceOption.h"
#include "gui/devices/DevicePage.h"
#include "gui/devices/DevicePower.h"
#include "gui/lighting/LightControl.h"
#include "gui/ui/DialogBuilder.h"

namespace tavro {

namespace {

constexpr const char* kPowerLayout = "XML/CustomControlXML/MpDevicePower.xml";
constexpr const char* kPageSwitch = "device_switch";
constexpr const char* kDeviceList = "device_select_layout";
constexpr int kReceiverLinkWatchMs = 2000;

}  // namespace

std::vector<SupportedDevice> CatalogueDevices() {
    std::vector<SupportedDevice> rows;
    for (const DeviceKind& kind : DeviceKinds())
        rows.push_back({kind.vendorId, kind.productId, kind.kindCode});
    return rows;
}

AppDeviceHub::AppDeviceHub(std::shared_ptr<HidBackend> backend)
    : core_(std::make_shared<DeviceHub>(std::move(backend))) {
    core_->SetListener(this);
    core_->UseWorkerThreads();
    // What the devices' workers finished reaches the hub's listener (this) on the UI thread.
    core_->SetDispatch([this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    });
    for (const InterfaceSlot& slot : InterfaceTable())
        slotKinds_.push_back(slot.kindCode);
    // The spectrum blocks stop coming when the helper cannot hear anything (no sound server,
    // no helper): the music modes say so rather than staying dark without a word.
    soundWatch_.setInterval(1000);
    connect(&soundWatch_, &QTimer::timeout, this, [this] {
        if (soundSource_ && TickCount() - lastSpectrum_ > uint32_t(kSoundSourceQuietMs))
            ShowSoundSource(false);
    });
    soundWatch_.start();
}

AppDeviceHub::~AppDeviceHub() {
    // The models stop, forget this listener and go (a model whose worker is stuck in a command
    // stays until the command ends).
    core_->Shutdown();
    core_.reset();
}

void AppDeviceHub::CreateStartupDevices(CMainWnd& window) {
    window_ = &window;
    core_->CreateStartupDevices();
}

WorkerThread::Body AppDeviceHub::ScanBody(std::shared_ptr<Listener> listener) {
    return [hub = core_, listener](Event& stop) { hub->RunScan(stop, *listener); };
}

WorkerThread::Body AppDeviceHub::LightSyncBody() {
    return [sync = core_->SharedSync()](Event& stop) {
        // Idles in one-second waits while no device is synchronised, steps once per tick else.
        for (;;) {
            const bool active = sync->Pass();
            if (active ? WaitForNextTick(stop) : stop.Wait(1000)) break;
        }
        DebugLog("同步灯光线程设定退出");
    };
}

void AppDeviceHub::HandleArrival(int slot) {
    core_->HandleArrival(slot);
}

void AppDeviceHub::HandleRemoval(int slot) {
    core_->HandleRemoval(slot);
}

void AppDeviceHub::SetStatusPaused(bool paused) {
    core_->SetStatusPaused(paused);
}

void AppDeviceHub::SetLightControl(int on) {
    core_->SetLightControl(on);
}

void AppDeviceHub::SetScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
    for (DeviceModel* d : core_->Devices())
        if (auto* mouse = FindCapability<DpiCapability>(*d)) mouse->SetScreenSize(width, height);
}

void AppDeviceHub::LanguageChanged() {
    for (const Binding& b : bindings_)
        if (b.page) b.page->Refresh();
}

void AppDeviceHub::FeedAudio(uint64_t dwData, const std::string& data) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()),
                                         data.size());
    if (dwData == 1) {
        lastSpectrum_ = TickCount();
        if (!soundSource_) ShowSoundSource(true);
        // The hub has one keyboard and one mouse model; they are fed whichever device page is
        // shown, so that the music lighting goes on while the user looks at another device.
        // Feeding only copies the levels under the light lock: no device I/O on this thread.
        bands_.ProcessSpectrum(bytes, slotKinds_, core_->FindDevice(kKindKeyboard),
                               core_->FindDevice(kKindMouse));
    } else if (dwData == 2 && !bytes.empty()) {
        std::memcpy(audioParams_.data(), bytes.data(), std::min(bytes.size(), sizeof audioParams_));
    }
}

std::vector<SupportedDevice> AppDeviceHub::SupportedDevices() const {
    return CatalogueDevices();
}

std::vector<std::string> AppDeviceHub::DeniedDevices() const {
    std::vector<std::string> list;
    for (const DeviceHub::DeniedInterface& d : core_->DeniedInterfaces()) {
        const char* kind = CableKind(uint16_t(d.kindCode)) == kKindKeyboard   ? "keyboard"
                           : CableKind(uint16_t(d.kindCode)) == kKindMouse    ? "mouse"
                           : CableKind(uint16_t(d.kindCode)) == kKindMousePad ? "mouse pad"
                                                                              : "device";
        list.push_back(std::string(kind) + ": " + d.path);
    }
    return list;
}

void AppDeviceHub::OnAccessDeniedChanged() {
    // Said on stderr whether or not diagnostics are on: without the permission nothing works.
    for (const std::string& d : DeniedDevices())
        if (std::find(reportedDenied_.begin(), reportedDenied_.end(), d) == reportedDenied_.end())
            std::fprintf(stderr,
                         "tavro-qlx40: %s was found but cannot be opened: permission denied. "
                         "Install the udev rule (tavroctl udev-rules), then run \"udevadm "
                         "control --reload\" and \"udevadm trigger\" as root, or plug the device "
                         "in again.\n",
                         d.c_str());
    reportedDenied_ = DeniedDevices();
    if (window_) window_->RefreshNoDevicePage();
}

// --- Bindings ----------------------------------------------------------------------------

AppDeviceHub::Binding* AppDeviceHub::Find(const DeviceModel& device) {
    for (Binding& b : bindings_)
        if (b.model == &device) return &b;
    return nullptr;
}

const AppDeviceHub::Binding* AppDeviceHub::Find(const DeviceModel& device) const {
    for (const Binding& b : bindings_)
        if (b.model == &device) return &b;
    return nullptr;
}

CDeviceOptionUI* AppDeviceHub::EntryOf(const DeviceModel& model) const {
    const Binding* b = Find(model);
    return b ? b->entry.data() : nullptr;
}

CTalvenUSBDevice* AppDeviceHub::PageOf(const DeviceModel& model) const {
    const Binding* b = Find(model);
    return b ? b->page.data() : nullptr;
}

void AppDeviceHub::OnUiThread(DeviceModel& device, std::function<void(Binding&)> task) {
    DeviceModel* model = &device;
    QMetaObject::invokeMethod(
        this,
        [this, model, task = std::move(task)] {
            if (Binding* b = Find(*model)) task(*b);
        },
        Qt::QueuedConnection);
}

void AppDeviceHub::ShowEntry(const Binding& binding, bool visible) {
    if (!window_ || !binding.entry) return;
    auto* list = window_->FindControl<CContainerUI>(QLatin1String(kDeviceList));
    if (list) window_->SetEntryVisible(list->GetItemIndex(binding.entry), visible);
}

void AppDeviceHub::OnDeviceListChanged(int shown) {
    sameModeOffered_ = shown > 1;
    for (const Binding& b : bindings_) {
        if (!sameModeOffered_ && b.model) b.model->Light().LightSynced = 0;
        if (CLightControlUI* editor = b.page ? b.page->LightItem() : nullptr)
            editor->SetSameModeAvailable(sameModeOffered_);
    }
    ShowSyncMarks();
}

void AppDeviceHub::ShowSoundSource(bool live) {
    soundSource_ = live;
    for (const Binding& b : bindings_)
        if (CLightControlUI* editor = b.page ? b.page->LightItem() : nullptr)
            editor->SetSoundSource(live);
}

void AppDeviceHub::ShowSyncMarks() {
    for (const Binding& b : bindings_) {
        if (!b.entry || !b.model) continue;
        const bool synced = b.model->Light().LightSynced.load() != 0;
        if (b.entry->IsSynchronised() == synced) continue;
        b.entry->MarkSynchronised(synced);
        b.entry->ShowSynchroOption(synced);
    }
}

// --- The hub's reports -------------------------------------------------------------------

// The power indicator, the list entry and the page, each built from its layout; all three or
// none.
bool AppDeviceHub::BuildPieces(DeviceModel& device, Binding& binding) {
    const int index = device.GetModelIndex();
    if (!window_ || index < 0 || size_t(index) >= DeviceKinds().size()) return false;
    const DeviceKind& kind = DeviceKinds()[size_t(index)];
    const DevicePageInfo& pageInfo = DevicePages()[size_t(index)];
    auto* powers = window_->FindControl<CTabLayoutUI>(QLatin1String(kind.powerSwitchName));
    auto* pages = window_->FindControl<CTabLayoutUI>(QLatin1String(kPageSwitch));
    auto* list = window_->FindControl<CContainerUI>(QLatin1String(kDeviceList));
    if (!powers || !pages || !list) return false;

    auto build = [this](const char* file, CControlUI* parent) {
        CDialogBuilder builder;
        CControlUI* control =
            builder.Create(QLatin1String(file), window_, &window_->PaintManager(), parent);
        if (!builder.Errors().isEmpty())
            DebugLogf("%s: %s", file, qPrintable(builder.Errors().join(QLatin1Char('\n'))));
        return control;
    };
    std::unique_ptr<CControlUI> power(build(kPowerLayout, nullptr));
    std::unique_ptr<CControlUI> entry(build(kind.listEntryLayout, nullptr));
    // The page, the largest by far, is built in its place: moved there whole, Qt would style
    // all of it once more.
    CControlUI* page = build(pageInfo.pageLayout, pages);
    auto* powerItem = dynamic_cast<CMpDevicePowerUI*>(power.get());
    auto* entryItem = dynamic_cast<CDeviceOptionUI*>(entry.get());
    auto* pageItem = dynamic_cast<CTalvenUSBDevice*>(page);
    if (!powerItem || !entryItem || !pageItem) {
        DebugLogf("the %s has no page: its layouts cannot be built", kind.kindName);
        if (page) pages->Remove(page);
        return false;
    }

    powers->Add(power.release());
    powerItem->SetKind(int(kind.kindCode), int(kind.variant));
    pageItem->SetPowerItem(powerItem);

    entryItem->SetVisible(false);  // until the device connects
    list->Add(entry.release());
    entryItem->SetHost(window_);
    entryItem->SetDevice(pageItem);
    entryItem->BindPage(QLatin1String(kPageSwitch), pages->GetItemIndex(pageItem));
    entryItem->SetPowerSwitch(QLatin1String(kind.powerSwitchName), powers->GetItemIndex(powerItem));
    entryItem->SetGroup(QLatin1String(kind.tabHeaderName));
    entryItem->SetKind(int(kind.kindCode), int(kind.variant));

    // The page is built when it first shows: then its editor learns what the others know.
    pageItem->SetOnBound([hub = QPointer<AppDeviceHub>(this), pageItem,
                          entryItem = QPointer<CDeviceOptionUI>(entryItem)] {
        if (entryItem) entryItem->SetSelectPanel(pageItem->GetSelectPanel());
        if (CLightControlUI* editor = hub ? pageItem->LightItem() : nullptr) {
            editor->SetSoundSource(hub->soundSource_);
            editor->SetSameModeAvailable(hub->sameModeOffered_);
        }
    });
    pageItem->Bind(device, *window_, core_->SharedSync());

    binding.power = powerItem;
    binding.page = pageItem;
    binding.entry = entryItem;
    return true;
}

void AppDeviceHub::OnDeviceCreated(DeviceModel& device) {
    if (auto* mouse = FindCapability<DpiCapability>(device))
        mouse->SetScreenSize(screenWidth_, screenHeight_);
    Binding binding;
    binding.model = &device;
    BuildPieces(device, binding);
    bindings_.push_back(binding);
    device.AddListener(this);
}

void AppDeviceHub::OnDeviceConnected(DeviceModel& device, bool showEntry) {
    Binding* b = Find(device);
    if (!b) return;
    DebugLogf("device list: the %s is connected", device.GetProductName().c_str());
    if (b->page) b->page->ShowConnection();
    if (showEntry) ShowEntry(*b, true);
    if (b->entry) b->entry->StartConnectionTimer();
}

void AppDeviceHub::OnDeviceDisconnected(DeviceModel& device) {
    Binding* b = Find(device);
    if (!b) return;
    DebugLogf("device list: the %s is gone", device.GetProductName().c_str());
    if (b->entry) b->entry->StopTimers();
    ShowEntry(*b, false);
    if (b->page) b->page->ShowConnection();
}

void AppDeviceHub::OnRouteSwitched(DeviceModel& device) {
    Binding* b = Find(device);
    if (!b) return;
    if (window_) window_->ClosePopup(CMainWnd::Popup::Settings);
    if (b->page) b->page->ShowConnection();
    if (!b->entry) return;
    if (device.ViaReceiver()) {
        // The hub has waited for the link and begun the session: connect at once.
        b->entry->StartLinkTimer(kReceiverLinkWatchMs);
        b->entry->OnTimer(CDeviceOptionUI::kTimerConnect);
    } else {
        b->entry->StartConnectionTimer();
        ShowEntry(*b, true);
    }
}

// --- The models' reports (any thread) ------------------------------------------------------

void AppDeviceHub::OnRefreshNeeded(DeviceModel& device) {
    OnUiThread(device, [this](Binding& b) {
        if (b.page) b.page->Refresh();
        ShowSyncMarks();
    });
}

void AppDeviceHub::OnSyncRequested(DeviceModel& device) {
    OnUiThread(device, [](Binding& b) {
        if (b.entry) b.entry->StartSyncRequestTimer();
    });
}

void AppDeviceHub::OnStatus(DeviceModel& device, const DeviceStatus& status) {
    OnUiThread(device, [status](Binding& b) {
        if (b.page) b.page->ShowStatus(status);
    });
}

void AppDeviceHub::OnActiveProfileChanged(DeviceModel& device, int profile) {
    DebugLogf("the %s switched to profile %d itself", device.GetProductName().c_str(), profile);
    // The page's state reloads on the worker, after what the device is doing now.
    device.Post(DeviceOp::kSyncRequest, [](DeviceModel& d) {
        d.RefreshPage();
        return OperationDone{};
    });
}

void AppDeviceHub::OnOperationDone(DeviceModel& device, const OperationDone& done) {
    OnUiThread(device, [this, done](Binding& b) {
        if (b.entry) b.entry->OnOperationDone(done);
        if (b.page) b.page->OnOperationDone(done);
        // A same-mode press, a change of the device's own lighting or a read-back may have
        // changed which devices light in step.
        ShowSyncMarks();
        if (window_ && done.op != DeviceOp::kPaintLights) window_->UpdateAudioCapture();
    });
}

void AppDeviceHub::OnAnsweringChanged(DeviceModel& device, bool) {
    OnUiThread(device, [](Binding& b) {
        if (b.page) b.page->ShowConnection();
    });
}

}  // namespace tavro
