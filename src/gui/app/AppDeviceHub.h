// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/devices/DeviceListener.h"
#include "core/hub/DeviceHub.h"
#include "core/lighting/BandLevels.h"
#include "gui/app/DeviceHub.h"

namespace tavro {

class CDeviceOptionUI;
class CMpDevicePowerUI;
class CTalvenUSBDevice;

// The program's devices: the device hub of the models with its scan, and for every device
// its list entry, power indicator and page in the main window. The models run their
// operations on workers of their own; the hub's reports and the models' listener calls arrive
// here and are handed to the UI thread. It is the listener of every model and shuts them down
// before it goes, so that no worker ever calls into a page that is gone.
class AppDeviceHub : public QObject,
                     public IDeviceHub,
                     private HubListener,
                     private DeviceListener {
  public:
    // The devices come from `backend`, or from the process-wide backend when it is null.
    explicit AppDeviceHub(std::shared_ptr<HidBackend> backend = nullptr);
    // Destroys the models first (their threads end), then the rest.
    ~AppDeviceHub() override;

    void CreateStartupDevices(CMainWnd& window) override;
    WorkerThread::Body ScanBody(std::shared_ptr<Listener> listener) override;
    WorkerThread::Body LightSyncBody() override;
    void HandleArrival(int slot) override;
    void HandleRemoval(int slot) override;
    void SetStatusPaused(bool paused) override;
    void SetLightControl(int on) override;
    void SetScreenSize(int width, int height) override;
    void LanguageChanged() override;
    void FeedAudio(uint64_t dwData, const std::string& data) override;
    std::vector<SupportedDevice> SupportedDevices() const override;
    // Lighting in step is offered while two devices or more are listed; with fewer no device
    // stays synchronised.
    void OnDeviceListChanged(int shown) override;
    std::vector<std::string> DeniedDevices() const override;

    DeviceHub& Core() { return *core_; }
    std::shared_ptr<DeviceHub> SharedCore() const { return core_; }
    // The list entry and page of a model (null when it has none, or they are gone).
    CDeviceOptionUI* EntryOf(const DeviceModel& model) const;
    CTalvenUSBDevice* PageOf(const DeviceModel& model) const;
    // The music lighting's band levels, fed from the audio helper's spectrum blocks.
    const BandLevels& Bands() const { return bands_; }
    // The audio helper's last parameter block; the devices have no use for it.
    const std::array<int32_t, 6>& AudioParams() const { return audioParams_; }
    // Spectrum blocks came lately: the music lighting hears something. The music modes' editors
    // say so when it does not.
    bool SoundSourceLive() const { return soundSource_; }
    static constexpr int kSoundSourceQuietMs = 3000;  // no block for this long: none

  private:
    struct Binding {
        DeviceModel* model = nullptr;
        QPointer<CDeviceOptionUI> entry;
        QPointer<CMpDevicePowerUI> power;
        QPointer<CTalvenUSBDevice> page;
    };

    // HubListener: on the UI thread, inside an arrival or removal.
    void OnDeviceCreated(DeviceModel& device) override;
    void OnDeviceConnected(DeviceModel& device, bool showEntry) override;
    void OnDeviceDisconnected(DeviceModel& device) override;
    void OnRouteSwitched(DeviceModel& device) override;
    void OnAccessDeniedChanged() override;
    // DeviceListener: any thread.
    void OnRefreshNeeded(DeviceModel& device) override;
    void OnSyncRequested(DeviceModel& device) override;
    void OnStatus(DeviceModel& device, const DeviceStatus& status) override;
    void OnActiveProfileChanged(DeviceModel& device, int profile) override;
    void OnOperationDone(DeviceModel& device, const OperationDone& done) override;
    void OnAnsweringChanged(DeviceModel& device, bool answering) override;

    // Runs `task` with the device's binding on the UI thread, soon (never at once).
    void OnUiThread(DeviceModel& device, std::function<void(Binding&)> task);
    Binding* Find(const DeviceModel& device);
    const Binding* Find(const DeviceModel& device) const;
    bool BuildPieces(DeviceModel& device, Binding& binding);
    void ShowEntry(const Binding& binding, bool visible);
    // The entries' marks show which devices light in step.
    void ShowSyncMarks();
    // Whether spectrum blocks come, told to the lighting editors when it changes.
    void ShowSoundSource(bool live);

    QPointer<CMainWnd> window_;      // null once the window went (it may go before the hub)
    std::vector<Binding> bindings_;  // UI thread
    bool sameModeOffered_ = false;   // two devices or more are listed
    // The music lighting, on the UI thread: the kind code of every slot in slot-list order,
    // the band levels and the parameter buffer.
    std::vector<uint16_t> slotKinds_;
    BandLevels bands_;
    std::array<int32_t, 6> audioParams_{};
    uint32_t lastSpectrum_ = 0;  // tick of the last spectrum block
    bool soundSource_ = false;
    QTimer soundWatch_;
    int screenWidth_ = 0, screenHeight_ = 0;
    std::vector<std::string> reportedDenied_;  // said on stderr already
    // Last, so that it goes first: the models and their threads end before anything above.
    // Shared with the scan's thread.
    std::shared_ptr<DeviceHub> core_;
};

}  // namespace tavro
