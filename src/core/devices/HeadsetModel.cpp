// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/HeadsetModel.h"

#include "core/platform/Time.h"

namespace tavro {

// The base takes ownership of a new CHs6533Profiledata; `profile_` below keeps a typed pointer to
// it.
HeadsetModel::HeadsetModel(std::shared_ptr<HidBackend> backend)
    : DeviceModel(std::make_unique<CHs6533Profiledata>(), std::move(backend)) {
    // The downcast is valid only while the base's document is the CHs6533Profiledata passed to it
    // just above.
    profile_ = static_cast<CHs6533Profiledata*>(&ProfileDocument());
    // The catalogue entry is the interface slot matching the headset kind's vendor and product ids
    // with the headset kind and command role.
    const DeviceKind& kind = DeviceKinds()[size_t(kHeadsetModelIndex)];
    SetCatalogueEntry(InterfaceTable()[size_t(FindInterfaceSlot(
        uint16_t(kind.vendorId), uint16_t(kind.productId), kKindHeadset, kRoleCommand))]);
}

HeadsetModel::~HeadsetModel() {
    StopEventThreads();
}

// The order matters: the profile files must exist and the paths be set before the document is
// loaded, and the light state is built from the loaded document. The result is 1 whatever the
// steps did.
int HeadsetModel::LoadProfile() {
    EnsureProfiles();
    SetProfilePaths();
    profile_->LoadDocument(profile_->GetDocumentPath());
    ApplyProfile();
    return 1;
}

int HeadsetModel::ApplyProfile() {
    light_.SetLightInfo(profile_->GetLightInfo());
    light_.SetAudioLightInfo(profile_->GetAudioLightInfo());
    light_.SetLightList(profile_->GetLightList(), TickCount());
    light_.SetLightProgram(profile_->GetCustomEffect());
    return 1;
}

void HeadsetModel::OnConnected() {
    LoadProfile();
    RefreshPage();
}

int HeadsetModel::ReadDevice() {
    return LoadProfile();
}

}  // namespace tavro
