// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/MousePadModel.h"

#include "core/devices/KeyboardData.h"
#include "core/platform/Diagnostics.h"
#include "core/profiles/JsonFile.h"
#include "core/protocol/RecordLayout.h"

namespace tavro {

namespace {
// The two event codes HandleEventCode reacts to: the first raises a sync request, the second only
// counts keep-alives.
constexpr uint16_t kEventSync = 1025;
constexpr uint16_t kEventKeepAlive = 1028;
// Read from the user data folder; it holds the pad's own macro names.
constexpr const char* kPadMacroList = "kesto_macro.config";
}  // namespace

// The base receives no device-specific profile object. profile_ is the document the base exposes.
MousePadModel::MousePadModel(std::shared_ptr<HidBackend> backend, const TickSource& ticks)
    : DeviceModel(nullptr, std::move(backend)),
      ticks_(ticks),
      lightStepper_(light_, ticks),
      lightThread_(
          "pad light", light_, lightStepper_, [this] { return commandChannel.open.load(); },
          kMouseLightThreadExit, [this] { return LightDemandNow(); }) {
    profile_ = &ProfileDocument();
    const DeviceKind& kind = DeviceKinds()[size_t(kMousePadModelIndex)];
    SetCatalogueEntry(InterfaceTable()[size_t(FindInterfaceSlot(
        uint16_t(kind.vendorId), uint16_t(kind.productId), kKindMousePad, kRoleCommand))]);
}

MousePadModel::~MousePadModel() {
    MousePadModel::Shutdown();
}

void MousePadModel::Shutdown() {
    DeviceModel::Shutdown();
    StopLightThread();
}

// ---- Connection ---------------------------------------------------------------------------

void MousePadModel::OnConnected() {
    // One read covers the information block, the record and the profile. Then the page refreshes
    // and the light thread starts.
    ReadDevice();
    RefreshPage();
    StartLightThread();
}

int MousePadModel::ReadDevice() {
    const int info = ReadPadInfo();
    // The record first: the profile sets the light bytes, and the pad's own bytes (the
    // direction, 9-20) go back as read instead of as zeros.
    const int record = ReadDeviceState();
    LoadProfile();
    // LoadProfile runs even when a read failed. The result is 1 only when both device reads
    // succeeded.
    return info == 1 && record == 1 ? 1 : 0;
}

int MousePadModel::ReadPadInfo() {
    DeviceChannel& ch = commandChannel;
    // The pad has no link gate, only the open-channel check. The session lasts just for the
    // information-block read.
    if (!ch.open.load()) return 0;
    CommandSession session(ch);
    return ReadDeviceInfo();
}

void MousePadModel::SetRecord(const PadRecord& record) {
    {
        std::lock_guard lock(recordMutex_);
        record_ = record;
    }
    // record_ changes under recordMutex_. The running light is then taken from bytes 1-8 outside
    // that mutex.
    light_.SetDeviceLight(RecordLight(record.data()));
}

int MousePadModel::ReadDeviceState() {
    light_.LightSynced = 0;
    DeviceChannel& ch = commandChannel;
    // A pad that cannot be read keeps the record it has, rather than a zero one.
    if (!ch.open.load()) return 0;
    std::vector<int> modeCodes;
    {
        auto state = LockState();
        if (names_.defaultLightValues.empty()) LoadNameLists();
        // The codes are copied so the channel reads below run without the state lock.
        modeCodes = names_.defaultLightValues;
    }
    uint8_t active = 0;
    std::array<uint8_t, kPadReadBackSize> read{};
    // 42 bytes are read at active x read-back stride, and only the first 21 become the record. If
    // the first read fails, the second is not tried, and record_ stays as it was.
    if (CMD_READ_PARAMS(ch, &active, 1, 0) != RESULT_OK ||
        CMD_READ_PARAMS(ch, read.data(), read.size(), active * kPadReadBackStride) != RESULT_OK)
        return 0;
    auto state = LockState();
    PadRecord record;
    std::copy_n(read.begin(), record.size(), record.begin());
    using namespace profile_record;
    record[kByte0] = active;
    record[kLightMode] = LightModeIndex(record[kLightMode], modeCodes);
    // record_ holds the mode index and the light state's speed. EncodePadRecord converts both back
    // when sending.
    record[kSpeed] = FlipSpeed(record[kSpeed]);
    SetRecord(record);
    return 1;
}

void MousePadModel::OnSyncRequest() {
    ReadDeviceState();
    RefreshPage();
}

int MousePadModel::ActiveProfile() const {
    std::lock_guard lock(recordMutex_);
    return record_[0];
}

PadRecord MousePadModel::Record() const {
    std::lock_guard lock(recordMutex_);
    return record_;
}

// Any other code is ignored. The kind argument is unused.
void MousePadModel::HandleEventCode(uint16_t code, int) {
    if (code == kEventSync) {
        DebugLog("接收到自动添加设备的同步信息要求");
        NotifySyncRequested();
    } else if (code == kEventKeepAlive) {
        ++keepAliveEvents_;
    }
}

// ---- Profile ------------------------------------------------------------------------------

int MousePadModel::LoadProfile() {
    auto state = LockState();
    EnsureProfiles();
    SetProfilePaths();
    profile_->LoadDocument(profile_->GetDocumentPath());
    ApplyProfile();
    return 1;
}

int MousePadModel::ApplyProfile() {
    auto state = LockState();
    const LightRecord info = profile_->GetLightInfo();
    light_.SetLightInfo(info);
    PadRecord record = Record();
    using namespace profile_record;
    // Only the light bytes are taken from the profile. The direction (byte 4) and bytes 9-20 keep
    // the values read from the pad.
    record[kLightMode] = info.SelectItem;
    record[kBrightness] = info.Light;
    record[kSpeed] = info.Speed;
    record[kMultiColour] = info.MultiColor;
    record[kRed] = info.Red;
    record[kGreen] = info.Green;
    record[kBlue] = info.Blue;
    SetRecord(record);
    light_.SetLightList(profile_->GetLightList(), ticks_.Now());
    light_.SetLightProgram(profile_->GetCustomEffect());
    return 1;
}

void MousePadModel::LoadNameLists() {
    auto state = LockState();
    DeviceModel::LoadNameLists();
    // The pad's macro names have a list of their own.
    const Json::Value list = JsonFile::ReadJsonFile(GetUserDataDir() + kPadMacroList);
    const Json::Value& macros = JsonMember(list, "MacroInfo");
    names_.macroNames.clear();
    for (Json::ArrayIndex i = 0; macros.isArray() && i < macros.size(); ++i)
        names_.macroNames.push_back(JsonString(macros[i], "MacroName"));
}

// ---- Download -----------------------------------------------------------------------------

int MousePadModel::DownloadSettings(int profileIndex, int, int, int, int) {
    DeviceChannel& ch = commandChannel;
    if (!ch.open.load()) return 0;
    PadRecord sent;
    {
        auto state = LockState();
        // The mode index becomes its firmware code and the speed is flipped back, undoing
        // ReadDeviceState.
        if (names_.defaultLightValues.empty()) LoadNameLists();
        sent = EncodePadRecord(Record(), names_.defaultLightValues);
    }
    CommandSession session(ch);
    // Unlike the mouse, there is no gate check around the write; 1 means the command returned
    // RESULT_OK.
    const int written =
        CMD_WRITE_PARAMS(ch, sent.data(), sent.size(), uint32_t(profileIndex) * kPadRecordStride);
    return written == RESULT_OK ? 1 : 0;
}

// ---- Lighting -----------------------------------------------------------------------------

void MousePadModel::StartLightThread() {
    lightThread_.Start(KeepAlive());
}

void MousePadModel::StopLightThread() {
    lightThread_.Stop();
}

}  // namespace tavro
