// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/lighting/LightController.h"

#include "core/devices/KeyboardModel.h"
#include "gui/lighting/LightControl.h"
#include "gui/ui/Control.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

void PostLightEdit(DeviceModel& device, std::function<void(LightRecord&)> edit, bool clearSync,
                   bool save) {
    device.Post(DeviceOp::kChangeLight, [edit = std::move(edit), clearSync, save](DeviceModel& d) {
        LightRecord r = d.GetLightInfo();
        edit(r);
        OperationDone done;
        done.result = d.ChangeLight(r, clearSync, save);
        return done;
    });
}

LightController::LightController(CLightControlUI& editor, DeviceModel& device)
    : editor_(&editor), device_(device) {}

void LightController::Refresh() {
    if (!editor_) return;
    auto lock = device_.LockState();
    const DeviceNameLists& names = device_.NameLists();
    editor_->SetModeList(names.defaultLightNames, names.defaultLightVisible, 4, 4);
    editor_->ShowRecord(device_.GetLightInfo());
}

bool LightController::Route(const TNotifyUI& msg) {
    if (!msg.sender || !editor_) return false;
    CLightControlUI& editor = *editor_;
    const QString name = msg.sender->GetName();
    if (msg.type == QLatin1String("itemselect") && IsControl(name, "light_combo_modeSelect")) {
        const int mode = editor.GetSelectedMode();
        if (mode < 0) return true;
        editor.SelectMode(mode);
        PostLightEdit(
            device_, [mode](LightRecord& r) { r.SelectItem = uint8_t(mode); }, true, true);
        return true;
    }
    const bool slider =
        IsControl(name, "deng_light_slider") || IsControl(name, "deng_speed_slider");
    if (msg.type == QLatin1String("movevaluechanged") && slider) return true;  // still moving
    if (msg.type == QLatin1String("valuechanged") && IsControl(name, "deng_light_slider")) {
        const int level = editor.GetBrightness();
        PostLightEdit(
            device_, [level](LightRecord& r) { r.Light = uint8_t(level); }, true, true);
        return true;
    }
    if (msg.type == QLatin1String("valuechanged") && IsControl(name, "deng_speed_slider")) {
        const int level = editor.GetSpeed();
        PostLightEdit(
            device_, [level](LightRecord& r) { r.Speed = uint8_t(level); }, true, true);
        return true;
    }
    if (msg.type == QLatin1String("selectchanged") && IsControl(name, "deng_7color_check")) {
        const bool on = editor.GetMulticolour();
        PostLightEdit(
            device_, [on](LightRecord& r) { r.MultiColor = on ? 1 : 0; }, true, true);
        const LightRecord r = device_.GetLightInfo();
        editor.SetColourDisplay(on ? QColor() : QColor(r.Red, r.Green, r.Blue));
        return true;
    }
    const int swatch = IndexAfterPrefix(name, "color_option_");
    if (swatch >= 0) {
        // A swatch is marked by the colour shown, not by its own state.
        if (msg.type != QLatin1String("click")) return true;
        const QColor colour = editor.GetSwatchColour(swatch);
        if (!colour.isValid()) return true;
        PostLightEdit(
            device_,
            [colour](LightRecord& r) {
                r.Red = uint8_t(colour.red());
                r.Green = uint8_t(colour.green());
                r.Blue = uint8_t(colour.blue());
                r.MultiColor = 0;
            },
            false, true);
        editor.SetMulticolour(false);
        editor.SetColourDisplay(colour);
        KeyboardModel::SetLastSwatchNumber(swatch + 1);
        return true;
    }
    return false;
}

}  // namespace tavro
