// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard's connection, profile and downloads.

#include "core/devices/KeyboardModel.h"

#include "core/devices/KeyAssignments.h"
#include "core/keys/AssignmentCode.h"
#include "core/lighting/KeyboardEffects.h"
#include "core/macros/MacroBlocks.h"
#include "core/macros/MacroStore.h"
#include "core/platform/Diagnostics.h"
#include "core/protocol/RecordLayout.h"

namespace tavro {

// The base receives the profile document and the backend. The light thread keeps running only
// while the command channel is open, and it takes its demand from LightDemandNow.
KeyboardModel::KeyboardModel(std::shared_ptr<HidBackend> backend, const TickSource& ticks)
    : DeviceModel(std::make_unique<CKeyboardProfiledata>(), std::move(backend)),
      ticks_(ticks),
      lightStepper_(light_, ticks),
      lightThread_(
          "keyboard light", light_, lightStepper_, [this] { return commandChannel.open.load(); },
          kKeyboardLightThreadExit, [this] { return LightDemandNow(); }) {
    // The static_cast holds because the base was handed a CKeyboardProfiledata just above.
    // profile_ only views it and does not own it.
    profile_ = static_cast<CKeyboardProfiledata*>(&ProfileDocument());
    // A keyboard until the catalogue entry of the connected one replaces it.
    const DeviceKind& kind = DeviceKinds()[size_t(kKeyboardModelIndex)];
    // The vendor and product IDs of the keyboard kind pick its command interface. That slot's
    // index selects the catalogue entry used until a connected keyboard replaces it.
    SetCatalogueEntry(InterfaceTable()[size_t(FindInterfaceSlot(
        uint16_t(kind.vendorId), uint16_t(kind.productId), kKindKeyboard, kRoleCommand))]);
}

KeyboardModel::~KeyboardModel() {
    // The qualified call runs this class's Shutdown, which also stops the light thread whose
    // lambdas capture this.
    KeyboardModel::Shutdown();
}

void KeyboardModel::Shutdown() {
    DeviceModel::Shutdown();
    StopLightThread();
}

// ---- Connection ---------------------------------------------------------------------------

void KeyboardModel::OnConnected() {
    // The order matters: the profile is loaded before ReadDeviceState writes the keyboard's state
    // into it, and the light thread starts only after both so its first pass sees them.
    ReadDeviceTables();
    LoadProfile();
    ReadDeviceState();
    RefreshPage();
    StartLightThread();
}

int KeyboardModel::ReadDevice() {
    const int tables = ReadDeviceTables();
    LoadProfile();
    const int record = ReadDeviceRecord();
    // The result is 1 only when both reads returned 1. LoadProfile's result does not count, so a
    // failed table read with a good record still gives 0.
    return tables == 1 && record == 1 ? 1 : 0;
}

int KeyboardModel::ReadDeviceTables() {
    DeviceChannel& ch = commandChannel;
    if (!ch.open.load()) return 0;
    // The session covers the information block and both table reads. It is ended before the state
    // lock is taken, so the lock is not held during the exchange.
    CommandSession session(ch);
    ReadDeviceInfo();
    // Both tables come in transfers of kKeyTableBytes. If that size cannot be set, nothing is read
    // and the previous tables stay.
    if (ch.SetDataSize(kKeyTableBytes) != 1) return 0;
    // The buffers are larger than what is kept: only kKeyTableBytes of the key table and
    // ledMap_.size() bytes of the light map are copied.
    std::array<uint8_t, 512> table{}, lights{};
    const bool read = CMD_READ_KEYMAP(ch, table.data()) == RESULT_OK &&
                      CMD_READ_LIGHT_MAP(ch, lights.data()) == RESULT_OK;
    session.End();
    // A table cut short by an unplugged keyboard would later be written back: keep the last
    // complete one instead.
    if (!read) return 0;
    auto state = LockState();
    std::copy_n(table.begin(), kKeyTableBytes, defaultKeyTable_.begin());
    std::copy_n(lights.begin(), ledMap_.size(), ledMap_.begin());
    {
        // recordMutex_ is taken inside the state lock here and wherever else the shown code holds
        // both, which keeps one lock order.
        std::lock_guard lock(recordMutex_);
        maps_ = BuildKeyMaps(defaultKeyTable_, ledMap_.data());
        light_.SetKeySlotMap(maps_.slot);  // key events reach the reactive effects by slot
    }
    // This is set only after a complete read, so DownloadKeyTable and DownloadFnKeyTable refuse to
    // run until the keyboard's own table is known.
    tablesRead_ = true;
    return 1;
}

void KeyboardModel::EnsureNameLists() {
    auto lock = LockState();
    // An empty defaultLightValues is taken to mean the name lists were not loaded yet.
    if (names_.defaultLightValues.empty()) LoadNameLists();
}

int KeyboardModel::ReadDeviceRecord() {
    DeviceChannel& ch = commandChannel;
    if (!ch.open.load()) return 0;
    // The mode translation below needs defaultLightValues.
    EnsureNameLists();
    uint8_t active = 0;
    KeyboardRecord record{};
    // The first read takes the active profile number from offset 0. The second reads that
    // profile's record at active times the record size: active 2 with 42-byte records reads from
    // offset 84.
    if (CMD_READ_PARAMS(ch, &active, 1, 0) != RESULT_OK ||
        CMD_READ_PARAMS(ch, record.data(), record.size(),
                        uint32_t(active) * uint32_t(kKeyboardRecordSize)) != RESULT_OK)
        return 0;
    auto state = LockState();
    using namespace profile_record;
    // Before the record is stored, its first byte becomes the active profile, the mode code
    // becomes an index into defaultLightValues, and the cleared byte is zeroed.
    record[kByte0] = active;
    record[kLightMode] = LightModeIndex(record[kLightMode], names_.defaultLightValues);
    record[keyboard_record::kCleared] = 0;

    tavro::DeviceLight running;
    // 0xFE: the keyboard runs a mode whose colours the PC streams, the one selected here.
    running.mode = record[kLightMode] == kPcDrivenModeCode ? light_.GetLightInfo().SelectItem
                                                           : record[kLightMode];
    running.brightness = record[kBrightness];
    // The record's speed runs opposite to the light state's. It is clamped to 4 and flipped, so 1
    // becomes 3 and anything from 4 up becomes 0.
    running.speed = uint8_t(4 - std::min<int>(record[kSpeed], 4));
    running.direction = record[kDirection];
    running.multiColor = record[kMultiColour];
    running.red = record[kRed];
    running.green = record[kGreen];
    running.blue = record[kBlue];
    light_.SetDeviceLight(running);
    {
        std::lock_guard lock(recordMutex_);
        // All four are replaced together under recordMutex_, so a reader never pairs one profile's
        // record with another's active number.
        activeProfile_ = active;
        deviceRecord_ = record;
        deviceZzcc_ = record[keyboard_record::kZoneMode];
        deviceCustomGroup_ = record[keyboard_record::kCustomGroup];
    }
    // DownloadSettings refuses until this is set.
    recordRead_ = true;
    return 1;
}

int KeyboardModel::ReadDeviceState() {
    // This is cleared even when the read below fails.
    light_.LightSynced = 0;
    // A keyboard that cannot be read leaves the profile as it is, rather than filling it
    // with the zeros of a record that never came.
    if (ReadDeviceRecord() != 1) return 0;
    auto state = LockState();
    const KeyboardRecord record = DeviceRecord();
    const tavro::DeviceLight running = light_.GetDeviceLight();
    LightRecord info = light_.GetLightInfo();
    // The mode before the copy decides whether RestartEffectIfNeeded restarts the effect.
    const uint8_t previous = info.SelectItem;
    CopySharedLight(running, info);  // a PC-driven mode kept the selected one
    info.ZZCCLedMode = DeviceZzcc();
    info.Fx = running.direction;
    info.CustomGroup = DeviceCustomGroup();
    RestartEffectIfNeeded(previous, info.SelectItem);

    using namespace keyboard_record;
    settings_.Key6Flag = record[kKey6Flag];
    settings_.WinFlag = record[kWinFlag];
    settings_.WFlag = record[kWFlag];
    settings_.Sleep =
        uint16_t(SleepOptionOfMinutes(record[kSleepMinutes] | record[kSleepMinutes + 1] << 8));
    const KeyboardSystemWords words = settings_.ToWords();
    // The switches reach the profile as the same four words that LoadProfile reads back with
    // FromWords.
    profile_->SetSystemStages(words[0], words[1], words[2], uint16_t(words[3]));
    SetLightInfo(info);
    profile_->Save();
    return 1;
}

void KeyboardModel::OnSyncRequest() {
    // Only this pending code rereads the profile list, and it is cleared once the reload is done.
    // The keyboard's state is read in every case.
    if (pendingEvent_.load() == 1026) {
        auto state = LockState();
        InitProfiles();  // the profile was switched on the keyboard: reread the list
        LoadProfile();
        pendingEvent_ = 0;
    }
    ReadDeviceState();
    RefreshPage();
}

int KeyboardModel::IsLinked() {
    return QueryReceiverLink();
}

// ---- Profile ------------------------------------------------------------------------------

int KeyboardModel::LoadProfile() {
    auto state = LockState();
    // Profiles, paths and name lists are prepared before the document loads, and keyList_ and
    // settings_ are taken from the document only after it.
    EnsureProfiles();
    SetProfilePaths();
    LoadNameLists();
    profile_->LoadDocument(profile_->GetDocumentPath());
    keyList_ = profile_->GetKeyList();
    // ApplyProfile takes the state lock again while this call holds it.
    ApplyProfile();
    settings_ = KeyboardSettings::FromWords(profile_->GetSystemStages());
    return 1;
}

void KeyboardModel::RestartEffectIfNeeded(int previousMode, int mode) {
    // An unchanged mode is left running, except the per-key colour mode, which always restarts to
    // reload the current group's colours. For example, 5 to 5 does nothing, while 5 to 7 restarts
    // with no colours.
    if (mode == previousMode && mode != kPerKeyColourMode) return;
    // The per-key colour mode starts from the colours of the profile's current group.
    std::vector<LightColor> custom;
    if (mode == kPerKeyColourMode)
        custom =
            ToLightColors(profile_->GetCustomColors(profile_->GetCustomGroup(), GetLightCount()));
    RestartKeyboardEffect(light_, uint8_t(mode), custom);
}

int KeyboardModel::ApplyProfile() {
    auto state = LockState();
    // The mode is taken before SetLightInfo so that a change of mode can be detected.
    const int previous = light_.GetDeviceLight().mode;
    const LightRecord info = profile_->GetLightInfo();
    light_.SetLightInfo(info);
    light_.SetAudioLightInfo(profile_->GetAudioLightInfo());
    tavro::DeviceLight running = light_.GetDeviceLight();
    // Only the shared fields go into what the keyboard runs; the rest of the running state stays.
    CopySharedLight(info, running);
    light_.SetDeviceLight(running);
    {
        std::lock_guard lock(recordMutex_);
        deviceCustomGroup_ = info.CustomGroup;
    }
    RestartEffectIfNeeded(previous, info.SelectItem);
    light_.SetLightList(profile_->GetLightList(), ticks_.Now());
    {
        std::lock_guard lock(light_.lightLock);
        // The rain starts every drop from the first hue.
        if (info.SelectItem == kRainMode)
            std::fill(std::begin(light_.lightHues), std::end(light_.lightHues), 0);
        // Every mode's effect starts from phase 0 once a profile is applied.
        light_.effectPhase = 0;
    }
    light_.SetLightProgram(profile_->GetCustomEffect());
    return 1;
}

void KeyboardModel::RestoreDefaults() {
    {
        auto state = LockState();
        EnsureProfiles();
        SetProfilePaths();
        // The default document replaces the profile's own and is saved, so the defaults become the
        // profile.
        profile_->LoadDocument(GetDefaultProfilePath());
        keyList_ = profile_->GetKeyList();
        ApplyProfile();
        settings_ = KeyboardSettings::FromWords(profile_->GetSystemStages());
        SaveProfile();
    }
    // This runs after the state lock is released; RefreshPage takes it itself.
    RefreshPage();
}

void KeyboardModel::RefreshPage() {
    {
        auto state = LockState();
        LoadNameLists();
        SelectCustomGroup(light_.GetLightInfo().CustomGroup);
    }
    DeviceModel::RefreshPage();
}

KeyboardSettings KeyboardModel::GetSystemSettings() const {
    auto state = LockState();
    return settings_;
}

void KeyboardModel::SetSystemSettings(const KeyboardSettings& settings) {
    auto state = LockState();
    settings_ = settings;
    const KeyboardSystemWords w = settings.ToWords();
    // The fourth word is narrowed to 16 bits as the sleep value.
    profile_->SetSystemStages(w[0], w[1], w[2], uint16_t(w[3]));
}

void KeyboardModel::SetSystemSettings(uint32_t word0, uint32_t word1, uint32_t word2,
                                      uint16_t sleep) {
    SetSystemSettings(KeyboardSettings::FromWords({word0, word1, word2, sleep}));
}

int KeyboardModel::ChangeSystemSettings(const KeyboardSettings& settings) {
    {
        auto state = LockState();
        SetSystemSettings(settings);
        SaveProfile();
    }
    // The settings are saved first, so a closed keyboard still keeps them in the profile, and the
    // call returns 0.
    return IsOpen() ? DownloadCurrentSettings() : 0;
}

// ---- Keys and macros ----------------------------------------------------------------------

std::vector<KeyListEntry> KeyboardModel::GetKeyListCopy() const {
    auto state = LockState();
    return keyList_;
}

int KeyboardModel::SetKeyCode(int position, uint32_t code) {
    auto state = LockState();
    // An out-of-range position changes nothing and returns 0. Otherwise the result is that of
    // saving the profile.
    if (position < 0 || size_t(position) >= keyList_.size()) return 0;
    keyList_[size_t(position)].SetCode(code);
    profile_->SetKeyList(keyList_);
    return profile_->Save();
}

int KeyboardModel::RestoreKeyDefault(int position) {
    auto state = LockState();
    if (position < 0 || size_t(position) >= keyList_.size()) return 0;
    keyList_[size_t(position)].RestoreDefault();
    profile_->SetKeyList(keyList_);
    return profile_->Save();
}

void KeyboardModel::OnMacroListChanged() {
    {
        auto state = LockState();
        LoadNameLists();
        // When ResetVanishedMacros reports nothing, the call returns without touching the profile
        // or sending a refresh.
        if (!ResetVanishedMacros(keyList_, names_.macroNames.size())) return;
        profile_->SetKeyList(keyList_);
        LoadNameLists();
    }
    // The refresh is sent after the state lock is released.
    NotifyRefresh();
}

int KeyboardModel::RepairKeysAfterMacroDeletion(int deleted) {
    return RepairMacroKeys(keyList_, deleted);
}

std::vector<int> KeyboardModel::GetUsedMacros() {
    auto state = LockState();
    return UsedMacros(Maps(), keyList_, ReadMacroList(GetUserDataDir()).size());
}

KeyMaps KeyboardModel::Maps() const {
    std::lock_guard lock(recordMutex_);
    return maps_;
}

int KeyboardModel::PositionOfSlot(int slot) const {
    // A slot outside 0 to kKeyboardSlots - 1 returns -1 at once without taking the lock.
    if (slot < 0 || slot >= kKeyboardSlots) return -1;  // never the "no slot" value
    std::lock_guard lock(recordMutex_);
    for (int p = 0; p < kKeyboardKeyCount; ++p)
        if (maps_.slot[size_t(p)] == slot) return p;
    return -1;
}

// ---- Downloads ----------------------------------------------------------------------------

int KeyboardModel::DownloadKeyTable(int tableIndex, std::vector<KeyListEntry> keys) {
    DeviceChannel& ch = commandChannel;
    // Without the keyboard's own table there is nothing to fill in: sending one would wipe
    // every key the program does not own.
    if (!ch.open.load() || !tablesRead_.load()) return 0;
    ReadDeviceInfo();
    KeyTable table;
    {
        auto state = LockState();
        // The table starts from the keyboard's own. It is built under the state lock, which is
        // released before the session starts.
        table = BuildKeyTable(defaultKeyTable_, Maps(), std::move(keys),
                              ReadMacroList(GetUserDataDir()).size());
    }
    ch.SetDataSize(kKeyTableBytes);
    CommandSession session(ch);
    CMD_WRITE_KEYMAP(ch, table.data(), tableIndex);
    return 1;
}

int KeyboardModel::DownloadCurrentKeyTable(int tableIndex) {
    return DownloadKeyTable(tableIndex, GetKeyListCopy());
}

int KeyboardModel::DownloadFnKeyTable(int tableIndex, std::vector<KeyListEntry> keys) {
    DeviceChannel& ch = commandChannel;
    if (!ch.open.load() || !tablesRead_.load()) return 0;
    ReadDeviceInfo();
    KeyTable table;
    {
        auto state = LockState();
        // The second layer starts from fnKeyTemplate_, which stays all zeros until
        // SetFnKeyTemplate is called.
        table = BuildFnKeyTable(fnKeyTemplate_, Maps(), keys);
    }
    ch.SetDataSize(kKeyTableBytes);
    CommandSession session(ch);
    CMD_WRITE_KEYMAP2(ch, table.data(), tableIndex);
    return 1;
}

int KeyboardModel::DownloadCurrentFnKeyTable(int tableIndex) {
    std::vector<KeyListEntry> keys;
    {
        auto state = LockState();
        // The list is copied under the lock so the download itself runs without it.
        keys = fnKeyList_;
    }
    return DownloadFnKeyTable(tableIndex, std::move(keys));
}

int KeyboardModel::DownloadMacros(std::vector<int> macros) {
    DeviceChannel& ch = commandChannel;
    // A closed channel skips the refresh, and the capacity then comes from the information block
    // as last read.
    if (ch.open.load()) ReadDeviceInfo();
    const size_t capacity =
        size_t(DeviceInfo()[info_block::kMacroUnits]) * info_block::kMacroUnitBytes;
    std::vector<uint8_t> block;
    int result;
    {
        auto state = LockState();
        result = BuildMacroBlock(GetUserDataDir(), macros, capacity, block);
    }
    // A build error or a too-long block returns its code, and an empty block returns 0, all
    // without opening a session.
    if (result != 0 || block.empty()) return result;
    CommandSession session(ch);
    CMD_WRITE_MACROS(ch, block.data(), block.size());
    return 0;
}

int KeyboardModel::DownloadSettings(int profileIndex, int byte0, int, int, int) {
    // The record keeps bytes the program does not own as the keyboard reported them; without a
    // record read from this keyboard they would be overwritten with zeros.
    if (!recordRead_.load()) return 0;
    KeyboardRecord record;
    {
        auto state = LockState();
        EnsureNameLists();
        // The light info and switches come from the profile's stored words, not from settings_.
        record = EncodeKeyboardRecord(DeviceRecord(), uint8_t(byte0), profile_->GetLightInfo(),
                                      KeyboardSettings::FromWords(profile_->GetSystemStages()),
                                      names_.defaultLightValues);
    }
    DeviceChannel& ch = commandChannel;
    CommandSession session(ch);
    // The record is written at profileIndex times the record size, the layout ReadDeviceRecord
    // reads from.
    CMD_WRITE_PARAMS(ch, record.data(), record.size(),
                     uint32_t(profileIndex) * uint32_t(kKeyboardRecordSize));
    return 1;
}

// ---- What the keyboard reported -----------------------------------------------------------

int KeyboardModel::ActiveProfile() const {
    // These accessors return copies under recordMutex_, so any thread sees values that
    // ReadDeviceRecord stored together.
    std::lock_guard lock(recordMutex_);
    return activeProfile_;
}

KeyboardRecord KeyboardModel::DeviceRecord() const {
    std::lock_guard lock(recordMutex_);
    return deviceRecord_;
}

uint8_t KeyboardModel::DeviceZzcc() const {
    std::lock_guard lock(recordMutex_);
    return deviceZzcc_;
}

uint8_t KeyboardModel::DeviceCustomGroup() const {
    std::lock_guard lock(recordMutex_);
    return deviceCustomGroup_;
}

}  // namespace tavro
