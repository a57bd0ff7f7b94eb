// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "core/devices/FireKeys.h"
#include "core/devices/MouseData.h"
#include "core/lighting/LightStepper.h"
#include "core/lighting/LightThread.h"

namespace tavro {

// The mouse (device kind 2), by cable or through its receiver: its key table and key slots as
// read from the mouse, its key list, DPI stages, pointer words and light settings from the
// profile, the downloads of its key table, macro block, profile record and fire keys, its two
// event threads and its light thread.
//
// On the receiver route every command passes the link gate: the receiver is asked whether the
// mouse is linked first, and the command is skipped when it is not.
//
// The settings page only binds controls: its events call the operations under "Settings page"
// (each stores the change in the profile, saves it and downloads the record) and it shows the
// values the getters give.
class MouseModel : public DeviceModel,
                   public KeyTableCapability,
                   public MacroCapability,
                   public DpiCapability,
                   public FireKeyCapability {
  public:
    // `ticks` drives the light effects (a test moves it by hand); it must outlive the model.
    explicit MouseModel(std::shared_ptr<HidBackend> backend = nullptr,
                        const TickSource& ticks = SystemTicks());
    ~MouseModel() override;
    // The light thread as well.
    void Shutdown() override;

    // ---- Connection ----
    // ReadDeviceTables, LoadProfile, ReadDeviceState, RefreshPage, then the light thread.
    void OnConnected() override;
    // ReadDeviceTables, LoadProfile, ReadDeviceRecord: everything a download needs, without
    // taking the mouse's state into the profile. 1 when read.
    int ReadDevice() override;
    // The information block and the key table, and the key slots found in it. The table is
    // taken only when every read succeeded. 1 when read.
    int ReadDeviceTables();
    // The active profile's 71-byte record and what the mouse runs. 1 when read; 0 when the
    // channel is closed, the link gate shuts or a read fails (nothing changes then).
    int ReadDeviceRecord();
    // ReadDeviceRecord, then the mouse's light settings and active DPI stage become the
    // profile's (saved).
    int ReadDeviceState();
    void OnSyncRequest() override;  // ReadDeviceState, RefreshPage
    int IsLinked() override;        // on the receiver route: the link query's answer
    void PollStatus() override;
    bool TablesRead() const { return tablesRead_.load(); }
    bool RecordRead() const { return recordRead_.load(); }

    // ---- Profile ----
    int LoadProfile() override;
    // Takes the profile's light settings, list and program into the light state; the marquee
    // starts afresh when the mode changed.
    int ApplyProfile() override;
    void RestoreDefaults() override;
    void RefreshPage() override;
    CMouseProfiledata& Profile() { return *profile_; }

    // ---- Keys and macros ----
    // Under the state lock.
    const std::vector<KeyListEntry>& KeyList() const { return keyList_; }
    std::vector<KeyListEntry> GetKeyListCopy() const override;
    // The key list and the profile's (saved by SaveProfile).
    void StoreKeyList(std::vector<KeyListEntry> list);
    // Stores a key position's assignment in the key list and the profile, and saves it.
    int SetKeyCode(int position, uint32_t code) override;
    int RestoreKeyDefault(int position) override;
    // The key the assignment editor works on (-1: none); SetSelectedAssignment replaces its
    // entry with the three words of a key list entry.
    void SelectKey(int position) { selectedKey_ = position; }
    int SelectedKey() const { return selectedKey_; }
    int SetSelectedAssignment(uint32_t word0, uint32_t word1, uint32_t word2);
    // The key list of the profile's side document.
    const std::vector<KeyListEntry>& SideKeyList() const { return sideKeyList_; }
    void StoreSideKeyList(std::vector<KeyListEntry> list);
    void OnMacroListChanged() override;
    int RepairKeysAfterMacroDeletion(int deleted) override;
    std::vector<int> GetUsedMacros() override;
    // Key position -> slot of the mouse's key table (kMouseNoSlot: none), as last read.
    std::array<uint8_t, kMouseKeyCount> KeySlots() const;
    int PositionOfSlot(int slot) const override;
    // The number of slots the mouse reported (information block byte 5).
    int KeyTableSlots() const;

    // ---- Downloads ----
    int DownloadKeyTable(int tableIndex, std::vector<KeyListEntry> keys) override;
    int DownloadCurrentKeyTable(int tableIndex) override;
    // 0 done or nothing to do, -1 the gate closed or the block could not be built or sent,
    // k > 0 the block does not fit the mouse's macro memory (k - 1 units of 4 bytes too long).
    int DownloadMacros(std::vector<int> macros) override;
    // The 71-byte record at profileIndex x 128 from the profile: byte 0 := byte0, byte 59 :=
    // byte59, the screen size in bytes 60-63. 1 when the mouse took it.
    int DownloadSettings(int profileIndex, int byte0, int byte59, int width, int height) override;
    // Profile 0 with the screen size given to SetScreenSize.
    int DownloadCurrentSettings() override;
    // The desktop's size in pixels, which the mouse's record carries (the owner sets it at
    // start and when the display changes).
    void SetScreenSize(int width, int height) override;
    void KeepDeviceScreenSize() override;
    int DevicePollingRate() const override;
    // The fire-key block of the four guns. 1 sent, 0 not (gate closed, channel closed, block
    // not built or refused).
    int DownloadShootData() override;
    // The four fire-key files of the mouse's data folder.
    FireKeyFiles FireKeys() const override;

    // ---- Settings page ----
    // Polling rate option 0-4 (another value selects 0).
    int PollingRate() const override;
    int SelectPollingRate(int rate) override;
    // DPI stages: the profile's, as slider positions.
    std::vector<DpiStage> GetStageList() const override;
    void SetStageList(std::vector<DpiStage> list);  // and into the profile
    int ActiveDpiStage() const override;
    // Makes stage i (0-4, enabled) the active one. 0 for another stage.
    int SelectDpiStage(int stage) override;
    // Stage i's slider moved to `position` (clamped to the slider's range); the stage list
    // grows to reach it.
    int SetDpiStagePosition(int stage, int position) override;
    // A DPI value typed for stage i: the slider position it gives (DpiScale::PositionOf).
    int SetDpiStageValue(int stage, int dpi) override;
    // Switches a stage on or off. The active stage and the last enabled stage cannot be
    // switched off (0; the page disables their checks, CanDisableDpiStage).
    int EnableDpiStage(int stage, bool on) override;
    bool CanDisableDpiStage(int stage) const override;
    int SetDpiStageColour(int stage, uint8_t red, uint8_t green, uint8_t blue) override;
    // The slider position <-> DPI scale of the connected mouse, and the ranges the page gives
    // the stage sliders (0 to SliderMax) and DPI edits (0 to EditMax).
    DpiScale GetDpiScale() const override { return DpiScale::FromInfo(DeviceInfo()); }
    int DpiOfStage(int stage) const override;
    // The profile's pointer words: double-click time and pointer speed, pointer precision and
    // scroll page, wheel lines and polling rate (bits 16-31 of word 2).
    MouseSystemWords GetMouseWords() const override;
    void SetMouseWords(uint32_t word0, uint32_t word1, uint32_t word2) override;  // and the profile
    int GetPointerSetting(PointerSetting setting) const override;
    int SetPointerSetting(PointerSetting setting, int value) override;

    // ---- What the mouse reported ----
    int ActiveProfile() const override;
    MouseRecord DeviceRecord() const;  // mode byte already the mode index

    // ---- Events (any thread) ----
    // A profile change made on the mouse (codes 0x10nn, 0x11nn: byte 12, the active stage, in
    // the next nibble).
    void OnDeviceEvent(uint16_t code);
    // Every light flares up (light mode 6 only).
    void TriggerAllSpots();

    // ---- Lighting ----
    void StartLightThread();
    void StopLightThread();
    bool LightThreadRunning() const { return lightThread_.Running(); }
    // One pass of the light thread on the calling thread (tools, tests).
    void RunLightPass() { lightStepper_.Pass(); }

  protected:
    void HandleEventCode(uint16_t code, int kind) override;

  private:
    // Whether a command may go now: the channel is open and, on the receiver route, the mouse
    // answers the link query.
    bool Gate();
    void EnsureNameLists();
    // The running light's mode and the rest of bytes 1-8; the marquee restarts on a new mode.
    void SetRunningLight(const tavro::DeviceLight& light);
    int StoreStages(std::vector<DpiStage> list);

    CMouseProfiledata* profile_;  // owned by the base
    const TickSource& ticks_;
    std::atomic<bool> tablesRead_{false};
    std::atomic<bool> recordRead_{false};

    std::vector<uint8_t> defaultKeyTable_;  // 3 bytes per slot, as read
    std::vector<KeyListEntry> keyList_;
    std::vector<KeyListEntry> sideKeyList_;
    std::vector<DpiStage> dpiStages_;
    MouseSystemWords mouseWords_{};
    int selectedKey_ = -1;
    std::atomic<int> screenWidth_{0};
    std::atomic<int> screenHeight_{0};
    bool fireKeysReady_ = false;

    mutable std::mutex recordMutex_;  // the key slots, the record and the active profile
    std::array<uint8_t, kMouseKeyCount> keySlots_;
    int keyTableSlots_ = 0;
    MouseRecord deviceRecord_{};
    uint8_t activeProfile_ = 0;

    MouseLightStepper lightStepper_;
    LightThread lightThread_;
};

}  // namespace tavro
