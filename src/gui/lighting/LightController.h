// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "core/lighting/LightRecord.h"
#include "gui/devices/PageController.h"

namespace tavro {

class CLightControlUI;
class CTalvenUSBDevice;
class DeviceModel;
class SyncEngine;

// The lighting editor's part of the page routing. The editor shows each change at once; the
// change itself is posted to the device as a patch of its records (or as the per-key colour
// or same-mode operation), which the device's worker stores and sends.
class LightController : public PageController {
  public:
    // `page` is the editor's device page, `sync` the light synchronisation the same-mode press
    // works on (none: the press does nothing).
    LightController(CLightControlUI& editor, DeviceModel& device, CTalvenUSBDevice& page,
                    std::shared_ptr<SyncEngine> sync);
    bool Route(const TNotifyUI& msg) override;
    void Refresh() override;

  private:
    bool RouteLight(const TNotifyUI& msg, const QString& name);
    bool RouteKeys(const TNotifyUI& msg, const QString& name);
    bool RouteMusic(const TNotifyUI& msg, const QString& name);
    // A number typed into a colour edit: channel 0-2 of the effect's colour, 3-5 of the music
    // colour. Edits left without typing change nothing.
    void TakeTypedChannel(int channel);
    // The colour the R/G/B numbers show.
    QColor ShownColour() const;
    // The music colours as the editor has them now (with the colour shown taken as the
    // target's when `takeDisplayColour`), patched by `edit`: shown, and posted to the device.
    void EditMusic(bool takeDisplayColour, const std::function<void(AudioLightRecord&)>& edit);
    // Key lights clicked on the picture in the per-key colour mode.
    void PaintKeys(std::vector<int> lights);

    QPointer<CLightControlUI> editor_;
    DeviceModel& device_;
    CTalvenUSBDevice& page_;
    std::shared_ptr<SyncEngine> sync_;
    bool typed_[6] = {};  // a colour edit's text was typed since it was shown
};

// Posts a change of the device's light record: `edit` patches the record the device has when
// the change runs (so that quick changes in a row each keep the ones before), which then
// becomes the device's and its profile's (saved when `save`) and is sent when the device is
// connected. The device's synchronisation is cleared first when `clearSync`.
void PostLightEdit(DeviceModel& device, std::function<void(LightRecord&)> edit, bool clearSync,
                   bool save);
// The same for the music light record: the fields in which `after` differs from `before`
// replace the device's.
void PostAudioLightEdit(DeviceModel& device, const AudioLightRecord& before,
                        const AudioLightRecord& after);

// A colour number as typed: digits read as a number (anything else as 0), at most 255. The
// text to show instead, when it has to change.
struct ChannelValue {
    int value = 0;
    QString rewritten;  // empty: the text stays
};
ChannelValue ParseChannel(const QString& text);

}  // namespace tavro
