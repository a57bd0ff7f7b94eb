// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse's connection, profile, keys and downloads.

#include "core/devices/MouseModel.h"

#include <algorithm>
#include <cstring>

#include "core/devices/KeyAssignments.h"
#include "core/devices/KeyboardData.h"
#include "core/keys/AssignmentCode.h"
#include "core/macros/MacroBlocks.h"
#include "core/macros/MacroStore.h"
#include "core/platform/Diagnostics.h"
#include "core/protocol/RecordLayout.h"

namespace tavro {

// The base takes ownership of a fresh mouse profile object. The stepper is declared before the
// thread, so it is built first and the thread receives a constructed stepper. Both share light_
// and the tick source. The thread runs only while the command channel is open and asks
// LightDemandNow whether there is work to do.
MouseModel::MouseModel(std::shared_ptr<HidBackend> backend, const TickSource& ticks)
    : DeviceModel(std::make_unique<CMouseProfiledata>(), std::move(backend)),
      ticks_(ticks),
      lightStepper_(light_, ticks),
      lightThread_(
          "mouse light", light_, lightStepper_, [this] { return commandChannel.open.load(); },
          kMouseLightThreadExit, [this] { return LightDemandNow(); }) {
    // The downcast holds because the base was handed a CMouseProfiledata just above. profile_ is
    // only a typed view of it; the base keeps ownership.
    profile_ = static_cast<CMouseProfiledata*>(&ProfileDocument());
    // Every position starts without a slot, so KeySlots and PositionOfSlot find nothing until
    // ReadDeviceTables has filled the array.
    keySlots_.fill(kMouseNoSlot);
    // A mouse until the catalogue entry of the connected one replaces it.
    const DeviceKind& kind = DeviceKinds()[size_t(kMouseModelIndex)];
    // Starts from the command interface of the catalogue's default mouse (its vendor and product
    // IDs), until a connected mouse's entry replaces it.
    SetCatalogueEntry(InterfaceTable()[size_t(FindInterfaceSlot(
        uint16_t(kind.vendorId), uint16_t(kind.productId), kKindMouse, kRoleCommand))]);
}

MouseModel::~MouseModel() {
    // The qualified call runs this class's Shutdown, which also stops the light thread while
    // lightThread_ and lightStepper_ still exist.
    MouseModel::Shutdown();
}

void MouseModel::Shutdown() {
    DeviceModel::Shutdown();
    StopLightThread();
}

// The && short-circuits, so the link query is sent only when the channel is already open.
bool MouseModel::Gate() {
    return commandChannel.open.load() && CMD_LINK_QUERY(commandChannel);
}

// ---- Connection ---------------------------------------------------------------------------

void MouseModel::OnConnected() {
    // The tables come before the profile. The record is read after the profile is loaded, so the
    // mouse's light settings and active stage overwrite the profile's. The light thread starts
    // last, on the settled light state.
    ReadDeviceTables();
    LoadProfile();
    ReadDeviceState();
    RefreshPage();
    StartLightThread();
}

int MouseModel::ReadDevice() {
    const int tables = ReadDeviceTables();
    LoadProfile();
    const int record = ReadDeviceRecord();
    // LoadProfile runs even when the tables failed. The result is 1 only when both device reads
    // succeeded.
    return tables == 1 && record == 1 ? 1 : 0;
}

int MouseModel::ReadDeviceTables() {
    DeviceChannel& ch = commandChannel;
    if (!Gate()) return 0;
    CommandSession session(ch);
    // The session spans the information-block and key-table reads. It is ended explicitly only
    // once the table has arrived.
    if (ReadDeviceInfo() != 1) return 0;
    // The information block says how many slots the table has; more than the buffer holds
    // would be read past its end.
    const int slots = std::min<int>(DeviceInfo()[info_block::kKeySlots], kMouseMaxSlots);
    // For example, a reported 200 slots is cut to 170, and 3 x 170 = 510 bytes fits the 512-byte
    // buffer. A reported 0 means there is no table to read.
    if (slots == 0 || ch.SetDataSize(unsigned(3 * slots)) != 1) return 0;
    std::vector<uint8_t> table(kMouseKeyTableMax, 0);
    if (CMD_READ_KEYMAP(ch, table.data()) != RESULT_OK) return 0;
    session.End();
    // The table is trimmed to 3 bytes per slot, so later code gets the slot count back as size / 3
    // (510 bytes gives 170).
    table.resize(size_t(3 * slots));
    const auto found = BuildMouseKeySlots(table.data(), slots);
    {
        // The state lock is taken before recordMutex_, the same order ReadDeviceRecord and
        // GetUsedMacros use.
        auto state = LockState();
        std::lock_guard lock(recordMutex_);
        defaultKeyTable_ = std::move(table);
        keySlots_ = found;
        keyTableSlots_ = slots;
    }
    // This is set only after the table is stored; DownloadKeyTable refuses to send anything before
    // that.
    tablesRead_ = true;
    return 1;
}

void MouseModel::EnsureNameLists() {
    auto state = LockState();
    // The lists load only while the mode codes are still empty, so repeated reads don't reread the
    // files.
    if (names_.defaultLightValues.empty()) LoadNameLists();
}

void MouseModel::SetRunningLight(const tavro::DeviceLight& light) {
    const uint8_t previous = light_.GetDeviceLight().mode;
    light_.SetDeviceLight(light);
    // For example, a change of brightness alone keeps the marquee where it is.
    if (light.mode != previous) light_.ResetMarquee();
}

int MouseModel::ReadDeviceRecord() {
    DeviceChannel& ch = commandChannel;
    if (!Gate()) return 0;
    EnsureNameLists();
    uint8_t active = 0;
    MouseRecord record{};
    // Byte 0 of the parameter area is the active profile index. The record is then read at index x
    // kMouseRecordStride, so index 2 reads at twice the stride.
    if (CMD_READ_PARAMS(ch, &active, 1, 0) != RESULT_OK) return 0;
    {
        std::lock_guard lock(recordMutex_);
        activeProfile_ = active;
    }
    if (CMD_READ_PARAMS(ch, record.data(), record.size(), active * kMouseRecordStride) != RESULT_OK)
        return 0;
    auto state = LockState();
    // Before storing, byte 0 becomes the active index and the firmware mode code becomes its index
    // in the default light values. This is why DeviceRecord holds a mode index rather than a code.
    record[profile_record::kByte0] = active;
    record[profile_record::kLightMode] =
        LightModeIndex(record[profile_record::kLightMode], names_.defaultLightValues);
    record[mouse_record::kCleared] = 0;
    {
        std::lock_guard lock(recordMutex_);
        deviceRecord_ = record;
    }
    // The direction stays the profile's: the page shows the mouse's mode, speed and colour.
    tavro::DeviceLight running = RecordLight(record.data());
    // The device counts speed the other way round: 1 becomes 3, 4 becomes 0, and 7 is treated as 4
    // and becomes 0.
    running.speed = FlipSpeed(record[profile_record::kSpeed]);
    running.direction = light_.GetDeviceLight().direction;
    SetRunningLight(running);
    recordRead_ = true;
    return 1;
}

int MouseModel::ReadDeviceState() {
    // Cleared before the read, so it stays 0 even when the read fails.
    light_.LightSynced = 0;
    // A mouse that cannot be read leaves the profile as it is, rather than filling it with the
    // zeros of a record that never came.
    if (ReadDeviceRecord() != 1) return 0;
    auto state = LockState();
    LightRecord info = light_.GetLightInfo();
    // Only the fields shared by the two light structures go from the running light into the
    // profile's light info. The active stage then comes from the record just read, and the profile
    // is saved.
    CopySharedLight(light_.GetDeviceLight(), info);
    SetLightInfo(info);
    profile_->SetActiveStage(DeviceRecord()[mouse_record::kActiveStage]);
    profile_->Save();
    return 1;
}

void MouseModel::OnSyncRequest() {
    ReadDeviceState();
    RefreshPage();
}

int MouseModel::IsLinked() {
    return QueryReceiverLink();
}

void MouseModel::PollStatus() {
    ReadStatusBlock();
}

std::array<uint8_t, kMouseKeyCount> MouseModel::KeySlots() const {
    std::lock_guard lock(recordMutex_);
    return keySlots_;
}

int MouseModel::PositionOfSlot(int slot) const {
    // The no-slot marker (170) never matches a position. The search returns the first position
    // holding that slot, or -1.
    if (slot < 0 || slot == kMouseNoSlot) return -1;
    std::lock_guard lock(recordMutex_);
    for (size_t p = 0; p < keySlots_.size(); ++p)
        if (keySlots_[p] == slot) return int(p);
    return -1;
}

int MouseModel::KeyTableSlots() const {
    std::lock_guard lock(recordMutex_);
    return keyTableSlots_;
}

int MouseModel::ActiveProfile() const {
    std::lock_guard lock(recordMutex_);
    return activeProfile_;
}

MouseRecord MouseModel::DeviceRecord() const {
    std::lock_guard lock(recordMutex_);
    return deviceRecord_;
}

// ---- Profile ------------------------------------------------------------------------------

int MouseModel::LoadProfile() {
    auto state = LockState();
    // SetProfilePaths must come before the document path is asked for below.
    EnsureProfiles();
    SetProfilePaths();
    LoadNameLists();
    // The profile object merges a document's stages into those it holds: a profile with fewer
    // stages than the last one must not inherit the rest.
    profile_->SetDpiStages({});
    profile_->LoadDocument(profile_->GetDocumentPath());
    keyList_ = profile_->GetKeyList();
    sideKeyList_ = profile_->GetSideKeyList();
    ApplyProfile();
    dpiStages_ = profile_->GetDpiStages();
    mouseWords_ = profile_->GetMouseSystemStages();
    // Guns are ensured only on the first load during this model's life, not on every profile
    // reload.
    if (!fireKeysReady_) {
        // As the fire-key editor does when the page is built: every gun has a file.
        FireKeys().EnsureGuns();
        fireKeysReady_ = true;
    }
    return 1;
}

int MouseModel::ApplyProfile() {
    auto state = LockState();
    const LightRecord info = profile_->GetLightInfo();
    light_.SetLightInfo(info);
    tavro::DeviceLight running = light_.GetDeviceLight();
    // The running light takes the shared fields from the profile's info while keeping its other
    // fields. SetRunningLight restarts the marquee only when the mode differs.
    CopySharedLight(info, running);
    SetRunningLight(running);
    // Kept for the editors; the mouse animates no per-light entries.
    light_.SetLightList(profile_->GetLightList(), ticks_.Now());
    light_.SetLightProgram(profile_->GetCustomEffect());
    return 1;
}

void MouseModel::RestoreDefaults() {
    {
        auto state = LockState();
        EnsureProfiles();
        SetProfilePaths();
        profile_->SetDpiStages({});
        // Loads the default document in place of the user's, and SaveProfile then writes it as the
        // user's profile.
        profile_->LoadDocument(GetDefaultProfilePath());
        keyList_ = profile_->GetKeyList();
        ApplyProfile();
        dpiStages_ = profile_->GetDpiStages();
        mouseWords_ = profile_->GetMouseSystemStages();
        SaveProfile();
    }
    // The page is refreshed only after the state lock is released.
    RefreshPage();
}

void MouseModel::RefreshPage() {
    // The name lists are reloaded on every refresh, so the page sees current macro names.
    LoadNameLists();
    DeviceModel::RefreshPage();
}

// ---- Keys and macros ----------------------------------------------------------------------

std::vector<KeyListEntry> MouseModel::GetKeyListCopy() const {
    auto state = LockState();
    return keyList_;
}

void MouseModel::StoreKeyList(std::vector<KeyListEntry> list) {
    auto state = LockState();
    keyList_ = std::move(list);
    // Only stored in the profile object, not saved; SetKeyCode and RestoreKeyDefault save too.
    profile_->SetKeyList(keyList_);
}

int MouseModel::SetKeyCode(int position, uint32_t code) {
    auto state = LockState();
    // An index outside the list returns 0 without touching anything. Otherwise the profile's Save
    // result is returned.
    if (position < 0 || size_t(position) >= keyList_.size()) return 0;
    keyList_[size_t(position)].SetCode(code);
    profile_->SetKeyList(keyList_);
    return profile_->Save();
}

int MouseModel::RestoreKeyDefault(int position) {
    auto state = LockState();
    if (position < 0 || size_t(position) >= keyList_.size()) return 0;
    keyList_[size_t(position)].RestoreDefault();
    profile_->SetKeyList(keyList_);
    return profile_->Save();
}

int MouseModel::SetSelectedAssignment(uint32_t word0, uint32_t word1, uint32_t word2) {
    auto state = LockState();
    if (selectedKey_ < 0 || size_t(selectedKey_) >= keyList_.size()) return 0;
    const uint32_t words[3] = {word0, word1, word2};
    // The assertion guarantees an entry is exactly three 32-bit words, so the copy replaces the
    // whole entry. Unlike SetKeyCode, nothing is saved here.
    static_assert(sizeof words == sizeof(KeyListEntry));
    std::memcpy(&keyList_[size_t(selectedKey_)], words, sizeof words);
    profile_->SetKeyList(keyList_);
    return 1;
}

void MouseModel::StoreSideKeyList(std::vector<KeyListEntry> list) {
    auto state = LockState();
    sideKeyList_ = std::move(list);
    profile_->SetSideKeyList(sideKeyList_);
}

void MouseModel::OnMacroListChanged() {
    {
        auto state = LockState();
        LoadNameLists();
        // Keys whose macro index no longer exists in the name list are reset. When nothing
        // changed, the function returns before storing or notifying.
        if (!ResetVanishedMacros(keyList_, names_.macroNames.size())) return;
        StoreKeyList(keyList_);
    }
    // The refresh is notified after the state lock is released.
    NotifyRefresh();
}

int MouseModel::RepairKeysAfterMacroDeletion(int deleted) {
    return RepairMacroKeys(keyList_, deleted);
}

std::vector<int> MouseModel::GetUsedMacros() {
    auto state = LockState();
    // The key slots decide which positions the mouse has. The count of macros in the user's list
    // bounds the indices that count as used.
    return UsedMacroList(KeySlots(), kMouseNoSlot, keyList_,
                         ReadMacroList(GetUserDataDir()).size());
}

// ---- Downloads ----------------------------------------------------------------------------

int MouseModel::DownloadKeyTable(int tableIndex, std::vector<KeyListEntry> keys) {
    DeviceChannel& ch = commandChannel;
    // Without the mouse's own table there is nothing to fill in: sending one would wipe every
    // key the program does not own.
    if (!tablesRead_.load() || !Gate()) return 0;
    if (ReadDeviceInfo() != 1) return 0;
    std::vector<uint8_t> table;
    std::array<uint8_t, kMouseKeyCount> slots;
    {
        std::lock_guard lock(recordMutex_);
        // Copies are taken under recordMutex_. defaultKeyTable_ stays as read, so every download
        // starts again from the mouse's own table.
        table = defaultKeyTable_;
        slots = keySlots_;
    }
    {
        auto state = LockState();
        // The slot count is recovered from the table size (510 bytes gives 170 slots). The macro
        // count comes from the user's macro list.
        FillKeyTable(table, slots, kMouseNoSlot, table.size() / 3, std::move(keys),
                     ReadMacroList(GetUserDataDir()).size());
    }
    if (ch.SetDataSize(unsigned(table.size())) != 1) return 0;
    // The gate is checked before opening the session, after opening it and after the write. If it
    // closes once the session is open, the session is abandoned. So 1 means the write succeeded
    // and the link still held afterwards.
    if (!Gate()) return 0;
    CommandSession session(ch);
    if (!Gate()) {
        session.Abandon();  // out of reach
        return 0;
    }
    const int written = CMD_WRITE_KEYMAP(ch, table.data(), tableIndex);
    if (!Gate()) {
        session.Abandon();  // out of reach
        return 0;
    }
    return written == RESULT_OK ? 1 : 0;
}

int MouseModel::DownloadCurrentKeyTable(int tableIndex) {
    return DownloadKeyTable(tableIndex, GetKeyListCopy());
}

int MouseModel::DownloadMacros(std::vector<int> macros) {
    DeviceChannel& ch = commandChannel;
    // With the channel closed, the cached information block sets the capacity. That way an
    // oversized block is still reported (k > 0), and only the gate below stops the send with -1.
    if (ch.open.load()) {
        if (!Gate()) return 0;
        ReadDeviceInfo();
    }
    const size_t capacity =
        size_t(DeviceInfo()[info_block::kMacroUnits]) * info_block::kMacroUnitBytes;
    std::vector<uint8_t> block;
    int result;
    {
        auto state = LockState();
        result = BuildMacroBlock(GetUserDataDir(), macros, capacity, block);
    }
    // An oversize result is returned as it stands. A result of 0 with an empty block means nothing
    // to send, which counts as done.
    if (result != 0 || block.empty()) return result;
    if (!Gate()) return -1;
    CommandSession session(ch);
    if (!Gate()) {
        session.Abandon();  // out of reach
        return -1;
    }
    const int written = CMD_WRITE_MACROS(ch, block.data(), block.size());
    if (!Gate()) {
        session.Abandon();  // out of reach
        return -1;
    }
    return written == RESULT_OK ? 0 : -1;
}

int MouseModel::DownloadSettings(int profileIndex, int byte0, int byte59, int width, int height) {
    auto state = LockState();
    EnsureNameLists();
    MouseRecordInput in;
    in.light = profile_->GetLightInfo();
    in.modeCodes = names_.defaultLightValues;
    in.stages = profile_->GetDpiStages();
    in.activeStage = profile_->GetActiveStage();
    in.words = profile_->GetMouseSystemStages();
    in.presets = profile_->GetCorrectInfo();
    in.byte0 = uint8_t(byte0);
    in.byte59 = uint8_t(byte59);
    in.width = uint16_t(width);
    in.height = uint16_t(height);
    const MouseRecord record = EncodeMouseRecord(in);
    // The record is fully built under the state lock. The lock is then released so the channel
    // commands don't hold it.
    state.unlock();
    DeviceChannel& ch = commandChannel;
    if (!Gate()) return 0;
    CommandSession session(ch);
    if (!Gate()) {
        session.Abandon();  // out of reach
        return 0;
    }
    const int written = CMD_WRITE_PARAMS(ch, record.data(), record.size(),
                                         uint32_t(profileIndex) * kMouseRecordStride);
    if (!Gate()) {
        session.Abandon();  // out of reach
        return 0;
    }
    return written == RESULT_OK ? 1 : 0;
}

int MouseModel::DownloadCurrentSettings() {
    // Profile 0, byte 0 := 0 and byte 59 := 1 (the same default as MouseRecordInput), with the
    // stored screen size.
    return DownloadSettings(0, 0, 1, screenWidth_.load(), screenHeight_.load());
}

void MouseModel::SetScreenSize(int width, int height) {
    // Clamped to the record's 16-bit fields: 70000 becomes 65535 and -1 becomes 0.
    screenWidth_ = std::clamp(width, 0, 0xFFFF);
    screenHeight_ = std::clamp(height, 0, 0xFFFF);
}

void MouseModel::KeepDeviceScreenSize() {
    const MouseRecord r = DeviceRecord();
    using namespace mouse_record;
    // The low byte comes first: bytes 0x80, 0x07 give 1920.
    SetScreenSize(r[kScreenWidth] | r[kScreenWidth + 1] << 8,
                  r[kScreenHeight] | r[kScreenHeight + 1] << 8);
}

int MouseModel::DevicePollingRate() const {
    // -1 until a record has been read, so callers can tell "unknown" from option 0.
    return recordRead_.load() ? DeviceRecord()[mouse_record::kPollingRate] : -1;
}

FireKeyFiles MouseModel::FireKeys() const {
    // A fresh set is built from the user and default data folders on every call.
    return FireKeyFiles(GetUserDataDir(), GetDefaultDataDir());
}

int MouseModel::DownloadShootData() {
    DeviceChannel& ch = commandChannel;
    if (!Gate()) return 0;
    // The refresh result is ignored; the fire-key block does not depend on it.
    ReadDeviceInfo();
    std::vector<uint8_t> block;
    {
        auto state = LockState();
        // When the block cannot be built, the function returns 0 before the channel is used.
        if (!BuildFireKeyBlock(GetUserDataDir(), block)) return 0;
    }
    if (!Gate()) return 0;
    CommandSession session(ch);
    if (!Gate()) {
        session.Abandon();  // out of reach
        return 0;
    }
    const int written = CMD_WRITE_SHOOT(ch, block.data(), block.size());
    if (!Gate()) {
        session.Abandon();  // out of reach
        return 0;
    }
    return written == RESULT_OK ? 1 : 0;
}

// ---- Lighting -----------------------------------------------------------------------------

void MouseModel::StartLightThread() {
    lightThread_.Start(KeepAlive());
}

void MouseModel::StopLightThread() {
    lightThread_.Stop();
}

}  // namespace tavro
