// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "core/devices/KeyboardData.h"
#include "core/lighting/LightStepper.h"
#include "core/lighting/LightThread.h"

namespace tavro {

// The keyboard (device kind 1), by cable or through its receiver: its tables as read from the
// keyboard, its key list and switches from the profile, the downloads of its key table, macro
// block, profile record and light tables, its two event threads and its light thread, which runs
// the light engine's keyboard effects on the light state.
class KeyboardModel : public DeviceModel,
                      public KeyTableCapability,
                      public MacroCapability,
                      public SystemSettingsCapability,
                      public PerKeyColourCapability {
  public:
    // `ticks` drives the light effects (a test moves it by hand); it must outlive the model.
    explicit KeyboardModel(std::shared_ptr<HidBackend> backend = nullptr,
                           const TickSource& ticks = SystemTicks());
    ~KeyboardModel() override;
    // The light thread as well.
    void Shutdown() override;

    // ---- Connection ----
    // ReadDeviceTables, LoadProfile, ReadDeviceState, RefreshPage, then the light thread.
    void OnConnected() override;
    // ReadDeviceTables, LoadProfile, ReadDeviceRecord: everything a download needs, without
    // taking the keyboard's state into the profile.
    int ReadDevice() override;
    // The information block, the key table and the light map, and the key maps built from
    // them. The tables are taken only when every read succeeded. 1 when read.
    int ReadDeviceTables();
    // The active profile's record and what the keyboard runs (deviceLight). 1 when read.
    int ReadDeviceRecord();
    // ReadDeviceRecord, then the keyboard's light settings and switches become the profile's
    // (saved). Nothing changes when the keyboard cannot be read.
    int ReadDeviceState();
    // Rereads the profile list and the profile after a profile change on the keyboard, then
    // the keyboard's state.
    void OnSyncRequest() override;
    int IsLinked() override;
    bool TablesRead() const { return tablesRead_.load(); }
    bool RecordRead() const { return recordRead_.load(); }

    // ---- Profile ----
    int LoadProfile() override;
    // Takes the profile's light settings, lists and program into the light state and restarts
    // the effect when the mode changed (or is the per-key colour mode).
    int ApplyProfile() override;
    void RestoreDefaults() override;
    void RefreshPage() override;
    CKeyboardProfiledata& Profile() { return *profile_; }

    // ---- Keys and macros ----
    // Under the state lock.
    const std::vector<KeyListEntry>& KeyList() const { return keyList_; }
    const std::vector<KeyListEntry>& FnKeyList() const { return fnKeyList_; }
    // Stores a key position's assignment in the key list and the profile, and saves it.
    int SetKeyCode(int position, uint32_t code) override;
    int RestoreKeyDefault(int position) override;
    std::vector<KeyListEntry> GetKeyListCopy() const override;
    void OnMacroListChanged() override;
    int RepairKeysAfterMacroDeletion(int deleted) override;
    std::vector<int> GetUsedMacros() override;
    KeyMaps Maps() const;
    // The key position of a key-table slot (the first one), or -1.
    int PositionOfSlot(int slot) const override;
    KeyTable DeviceKeyTable() const { return defaultKeyTable_; }
    // The second key layer's template (nothing reads it from the keyboard).
    void SetFnKeyTemplate(const KeyTable& table) { fnKeyTemplate_ = table; }

    // ---- Downloads ----
    int DownloadKeyTable(int tableIndex, std::vector<KeyListEntry> keys) override;
    int DownloadCurrentKeyTable(int tableIndex) override;
    // The second key layer.
    int DownloadFnKeyTable(int tableIndex, std::vector<KeyListEntry> keys);
    int DownloadCurrentFnKeyTable(int tableIndex);
    // 0 done or nothing to do, -1 the block could not be built, k > 0 the block does not fit
    // the keyboard's macro memory (k - 1 units of 4 bytes too long).
    int DownloadMacros(std::vector<int> macros) override;
    // The 42-byte record at profileIndex x 42, from the profile and the record as read.
    int DownloadSettings(int profileIndex, int byte0, int a, int b, int c) override;

    // ---- Switches and rates ----
    KeyboardSettings GetSystemSettings() const override;
    void SetSystemSettings(const KeyboardSettings& settings) override;  // and into the profile
    void SetSystemSettings(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t sleep);
    int ChangeSystemSettings(const KeyboardSettings& settings) override;

    // ---- What the keyboard reported ----
    int ActiveProfile() const override;
    KeyboardRecord DeviceRecord() const;
    uint8_t DeviceZzcc() const;
    uint8_t DeviceCustomGroup() const;

    // ---- Events (any thread) ----
    // A profile change made on the keyboard (codes 0x10nn, 0x11nn).
    void OnDeviceEvent(uint16_t code);
    // A key pressed (action 1) or released (2) on key-table slot `keyCode`: the reactive
    // effects answer it.
    void OnKeyEvent(int keyCode, int action);
    int PendingEventCode() const { return pendingEvent_.load(); }
    int KeepAliveEvents() const { return keepAliveEvents_.load(); }  // code 1028
    void PollStatus() override;

    // ---- Lighting ----
    void StartLightThread();
    void StopLightThread();
    bool LightThreadRunning() const { return lightThread_.Running(); }
    // One pass of the light thread on the calling thread: what a tool or a test runs, frame by
    // frame, while the thread is stopped.
    void RunLightPass() { lightStepper_.Pass(); }
    // Band levels of the music lighting (mode 29); any thread.
    void FeedAudioLevels(const int32_t* levels, size_t count) override;
    // Streams the live colours in the PC-driven modes 29 and 30 (called every 50 ms).
    void PaintLights() override;
    bool StreamsLights() const override;
    bool PlaysMusic() const override;
    LightFrame CurrentLightFrame() const;

    // Per-key colours (mode 19, PerKeyColourCapability).
    void SetSwatchFinder(SwatchFinder finder) override;
    // The swatch number (index + 1) last taken or matched, one for the whole program.
    static int LastSwatchNumber();
    static void SetLastSwatchNumber(int number);
    void SelectCustomGroup(int group) override;
    int LoadCustomGroupColors() override;
    int ChooseCustomGroup(int group) override;
    void FillCustomColors(bool on, int selectedGroup) override;
    int FillSwatchTable() override;
    int ClickCustomKeys(const std::vector<int>& lights, int selectedGroup) override;
    int PaintCustomKeys(const std::vector<int>& lights, LightColor colour, int group) override;
    int DownloadCustomColors() override;

  protected:
    void HandleEventCode(uint16_t code, int kind) override;

  private:
    int FindSwatch(const LightColor& c) const;
    // The colours as the keyboard's swatch table of custom group `group`. 1 sent.
    int SendSwatchTable(std::span<const LightColor> colors, int group);
    void EnsureNameLists();
    void RestartEffectIfNeeded(int previousMode, int mode);

    CKeyboardProfiledata* profile_;  // owned by the base
    std::atomic<bool> tablesRead_{false};
    std::atomic<bool> recordRead_{false};

    KeyTable defaultKeyTable_{};
    KeyTable fnKeyTemplate_{};
    std::array<uint8_t, kKeyboardSlots> ledMap_{};
    std::vector<KeyListEntry> keyList_;
    std::vector<KeyListEntry> fnKeyList_;
    KeyboardSettings settings_;

    mutable std::mutex recordMutex_;  // the record, the active profile and the key maps
    KeyMaps maps_;
    KeyboardRecord deviceRecord_{};
    uint8_t activeProfile_ = 0;
    uint8_t deviceZzcc_ = 0;
    uint8_t deviceCustomGroup_ = 0;

    std::atomic<int> pendingEvent_{0};
    std::atomic<int> keepAliveEvents_{0};

    const TickSource& ticks_;
    KeyboardLightStepper lightStepper_;
    LightThread lightThread_;
    std::chrono::steady_clock::time_point frameBackoffUntil_{};

    SwatchFinder findSwatch_;  // under the state lock
};

}  // namespace tavro
