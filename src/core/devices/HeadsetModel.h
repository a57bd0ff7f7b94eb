// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>

#include "core/devices/DeviceModel.h"

namespace tavro {

// The headset (kind 7): what every device has, and its profile document. Its audio settings
// belong to the headset's own pages.
class HeadsetModel : public DeviceModel {
  public:
    explicit HeadsetModel(std::shared_ptr<HidBackend> backend = nullptr);
    ~HeadsetModel() override;

    int LoadProfile() override;
    int ApplyProfile() override;
    void OnConnected() override;
    int ReadDevice() override;

    CHs6533Profiledata& Profile() { return *profile_; }

  private:
    CHs6533Profiledata* profile_;  // owned by the base
};

}  // namespace tavro
