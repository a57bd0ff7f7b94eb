// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "core/devices/MouseData.h"
#include "gui/devices/PageController.h"

namespace tavro {

class CControlUI;
class DeviceModel;
class DpiCapability;

// The mouse's settings on its page: five DPI stages, each with its enable check
// "DPI_enable_check_" i, its active-stage check "DPI_select_check_" i, slider "DPI_slider_" i,
// typed DPI "DPI_edit_" i and colour swatch "DPI_color_option_" i (the slider, edit and swatch
// inside "DPI_layout_" i); the polling rate options "polling_rate_option_" 0-4; the pointer
// speed "pointer_speed_slider", pointer precision "pointer_precision_check", scrolling by
// pages "scrolls_page_check", wheel lines "scroll_speed_slider" and double-click time
// "double_click_slider" (each slider's value shown by the label of its name + "_text").
//
// The controller shows what the mouse's model holds and posts every change as the model's
// operation (stored in the profile, saved, and sent when it concerns the mouse's record); a
// value the mouse cannot hold is refused at the edit with a notice. A stage that is the
// active one or the last one on cannot be switched off: its enable check is disabled.
class MouseSettingsController : public PageController {
  public:
    MouseSettingsController(CControlUI& page, DeviceModel& device, IShellHost& host);
    bool Route(const TNotifyUI& msg) override;
    void Refresh() override;
    void OnOperationDone(const OperationDone& done) override;

  private:
    CControlUI* Sub(const QString& name) const;
    CControlUI* Indexed(const char* prefix, int i) const;
    // The stage's slider, edit and checks for slider position `position`.
    void ShowStage(int stage, int position, const DpiScale& scale);
    // The immediate look of a stage switched on or off: its layout, and the rule that the
    // last stage on cannot be switched off.
    void ShowStageEnabled(int stage, bool on);
    void ShowPointer(PointerSetting setting, int value);
    void TypedDpi(int stage);
    void PickColour(int stage);

    QPointer<QWidget> page_;
    DeviceModel& device_;
    DpiCapability& dpi_;
    IShellHost& host_;
};

// The settings controller of a mouse page, or null for a device without DPI stages.
std::unique_ptr<PageController> CreateMouseSettingsController(CControlUI& page, DeviceModel& device,
                                                              IShellHost& host);

}  // namespace tavro
