// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <functional>

#include "core/lighting/LightRecord.h"
#include "gui/devices/PageController.h"

namespace tavro {

class CLightControlUI;
class DeviceModel;

// The lighting editor's part of the page routing: a change of one of its controls patches the
// device's light record, which the device then stores and sends (ChangeLight, on its worker).
class LightController : public PageController {
  public:
    LightController(CLightControlUI& editor, DeviceModel& device);
    bool Route(const TNotifyUI& msg) override;
    void Refresh() override;

  private:
    QPointer<CLightControlUI> editor_;
    DeviceModel& device_;
};

// Posts a change of the device's light record: `edit` patches the record the device has when
// the change runs (so that quick changes in a row each keep the ones before), which then
// becomes the device's and its profile's (saved when `save`) and is sent when the device is
// connected. The device's synchronisation is cleared first when `clearSync`.
void PostLightEdit(DeviceModel& device, std::function<void(LightRecord&)> edit, bool clearSync,
                   bool save);

}  // namespace tavro
