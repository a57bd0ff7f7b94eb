// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/settings/MouseSettings.h"

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// Whether the message is of the given type name.
bool Is(const TNotifyUI& msg, const char* type) {
    return msg.type == QLatin1String(type);
}

// The pointer setting a control stands for, and whether it is a check (else a slider).
struct PointerControl {
    const char* name;
    PointerSetting setting;
    bool check;
};
// Read by the constructor (slider ranges), Refresh, ShowPointer and Route; `check` chooses between
// the check box and the slider handling.
constexpr PointerControl kPointerControls[] = {
    {"pointer_speed_slider", PointerSetting::Speed, false},
    {"pointer_precision_check", PointerSetting::Precision, true},
    {"scrolls_page_check", PointerSetting::ScrollPage, true},
    {"scroll_speed_slider", PointerSetting::WheelLines, false},
    {"double_click_slider", PointerSetting::DoubleClick, false},
};

// Posts a change of the mouse's settings: `change` runs on the device's worker against the
// settings as they are then, so that changes in quick succession each keep the ones before.
template <class Change>
void PostSettings(DeviceModel& device, Change change) {
    // `change` is captured by value; if the mouse has no DPI capability when the operation runs,
    // done.result keeps its default.
    device.Post(DeviceOp::kSettings, [change](DeviceModel& d) {
        OperationDone done;
        if (auto* dpi = FindCapability<DpiCapability>(d)) done.result = change(*dpi);
        return done;
    });
}

QString ValueText(PointerSetting setting, int value) {
    // The double-click time is shown through the "mouse_ms_text" template with the value as its
    // argument; the other settings are shown as plain numbers.
    return setting == PointerSetting::DoubleClick
               ? CResourceManager::Instance().GetText(QStringLiteral("mouse_ms_text")).arg(value)
               : QString::number(value);
}

bool ScaleKnown(const DpiScale& scale) {
    // A zero step or zero maxPosition means the mouse has not given its scale: Refresh then
    // disables the sliders and edits, and ShowStage leaves the edits empty.
    return scale.step != 0 && scale.maxPosition != 0;
}

}  // namespace

// dpi_ dereferences the capability without a check, so the controller must be built only where the
// capability exists, as CreateMouseSettingsController ensures; page_ is a QPointer, so it reads
// null once the widget is destroyed.
MouseSettingsController::MouseSettingsController(CControlUI& page, DeviceModel& device,
                                                 IShellHost& host)
    : page_(page.Widget()),
      device_(device),
      dpi_(*FindCapability<DpiCapability>(device)),
      host_(host) {
    for (const PointerControl& c : kPointerControls) {
        // Check boxes have no range; only the sliders get the range from RangeOf.
        if (c.check) continue;
        if (auto* slider = dynamic_cast<CSliderUI*>(Sub(QLatin1String(c.name)))) {
            slider->SetMinValue(RangeOf(c.setting).min);
            slider->SetMaxValue(RangeOf(c.setting).max);
        }
    }
    for (int i = 0; i < kDpiStages; ++i)
        if (auto* edit = dynamic_cast<CEditUI*>(Indexed("DPI_edit_", i))) {
            // A DPI edit takes digits only, at most five of them.
            edit->SetNumberOnly(true);
            edit->SetMaxChar(5);
        }
}

CControlUI* MouseSettingsController::Sub(const QString& name) const {
    // Null once the page's widget is gone, so every lookup fails quietly after that.
    CControlUI* page = CControlUI::From(page_.data());
    if (!page || !page->GetManager()) return nullptr;
    return page->GetManager()->FindSubControlByName(page, name);
}

CControlUI* MouseSettingsController::Indexed(const char* prefix, int i) const {
    return Sub(QLatin1String(prefix) + QString::number(i));
}

void MouseSettingsController::Refresh() {
    if (!page_) return;
    const DpiScale scale = dpi_.GetDpiScale();
    const bool known = ScaleKnown(scale);
    const std::vector<DpiStage> stages = dpi_.GetStageList();
    const int active = dpi_.ActiveDpiStage();
    for (int i = 0; i < kDpiStages; ++i) {
        const bool present = size_t(i) < stages.size();
        // A stage beyond the model's list is drawn from a default DpiStage: off, with an unticked
        // check that cannot be ticked and a white swatch.
        const DpiStage stage = present ? stages[size_t(i)] : DpiStage{};
        const bool on = present && stage.Active != 0;
        if (auto* slider = dynamic_cast<CSliderUI*>(Indexed("DPI_slider_", i))) {
            // With an unknown scale the slider's maximum is 0 and the slider is disabled.
            slider->SetMaxValue(known ? scale.SliderMax() : 0);
            slider->SetEnabled(known);
        }
        if (CControlUI* edit = Indexed("DPI_edit_", i)) edit->SetEnabled(known);
        ShowStage(i, stage.DpiX, scale);
        if (CControlUI* layout = Indexed("DPI_layout_", i)) layout->SetEnabled(on);
        if (auto* check = dynamic_cast<CCheckBoxUI*>(Indexed("DPI_enable_check_", i))) {
            check->SetCheck(on);
            // An enable check can be used when its stage exists and is either off, so it can be
            // turned on, or may be turned off according to the model; the active stage and the
            // last stage on stay greyed.
            check->SetEnabled(present && (!on || dpi_.CanDisableDpiStage(i)));
        }
        if (auto* select = dynamic_cast<COptionUI*>(Indexed("DPI_select_check_", i))) {
            select->Selected(i == active, false);
            // Only a stage that is on can be made the active one.
            select->SetEnabled(on);
        }
        if (CControlUI* swatch = Indexed("DPI_color_option_", i))
            swatch->SetBkColor(present ? QColor(stage.Red, stage.Green, stage.Blue)
                                       : QColor(Qt::white));
    }
    const int rate = dpi_.PollingRate();
    // The option whose index equals the model's polling rate is selected; all others are cleared.
    for (int r = 0; r < kPollingRates; ++r)
        if (auto* option = dynamic_cast<COptionUI*>(Indexed("polling_rate_option_", r)))
            option->Selected(r == rate, false);
    for (const PointerControl& c : kPointerControls)
        ShowPointer(c.setting, dpi_.GetPointerSetting(c.setting));
}

void MouseSettingsController::OnOperationDone(const OperationDone& done) {
    // The settings as the mouse's model has them now: after a change of this page, and after
    // anything else that may have changed them (a connection, a profile, a command).
    if (done.op == DeviceOp::kSettings || done.op == DeviceOp::kConnect ||
        done.op == DeviceOp::kSwitchProfile || done.op == DeviceOp::kResetProfile ||
        done.op == DeviceOp::kCommand || done.op == DeviceOp::kSyncRequest)
        Refresh();
}

void MouseSettingsController::ShowStage(int stage, int position, const DpiScale& scale) {
    // The slider takes the raw position; the edit shows the DPI that position stands for under
    // `scale`.
    if (auto* slider = dynamic_cast<CSliderUI*>(Indexed("DPI_slider_", stage)))
        slider->SetValue(position);
    CControlUI* edit = Indexed("DPI_edit_", stage);
    // Never under the user's typing.
    if (edit && !edit->Widget()->hasFocus())
        edit->SetText(ScaleKnown(scale) ? QString::number(scale.DpiOf(position)) : QString());
}

void MouseSettingsController::ShowStageEnabled(int stage, bool on) {
    if (CControlUI* layout = Indexed("DPI_layout_", stage)) layout->SetEnabled(on);
    if (auto* select = dynamic_cast<COptionUI*>(Indexed("DPI_select_check_", stage)))
        select->SetEnabled(on);
    // The last stage on cannot be switched off.
    CCheckBoxUI* last = nullptr;
    int ticked = 0;
    for (int i = 0; i < kDpiStages; ++i)
        if (auto* check = dynamic_cast<CCheckBoxUI*>(Indexed("DPI_enable_check_", i));
            check && check->GetCheck()) {
            ++ticked;
            last = check;
        }
    // When exactly one enable check remains ticked, it is disabled; for example, with stages 0 and
    // 2 on, unticking stage 2 leaves stage 0's check disabled. Nothing here enables a check again:
    // that is left to Refresh after the change is done.
    if (ticked == 1) last->SetEnabled(false);
}

void MouseSettingsController::ShowPointer(PointerSetting setting, int value) {
    for (const PointerControl& c : kPointerControls) {
        if (c.setting != setting) continue;
        CControlUI* control = Sub(QLatin1String(c.name));
        if (auto* check = dynamic_cast<CCheckBoxUI*>(control)) check->SetCheck(value != 0);
        if (auto* slider = dynamic_cast<CSliderUI*>(control)) slider->SetValue(value);
        if (CControlUI* text = Sub(QLatin1String(c.name) + QLatin1String("_text")))
            text->SetText(ValueText(setting, value));
    }
}

void MouseSettingsController::TypedDpi(int stage) {
    // A typed DPI is checked against the scale's range and then snapped to a slider position;
    // nothing happens without the edit or a known scale.
    CControlUI* edit = Indexed("DPI_edit_", stage);
    if (!edit) return;
    const DpiScale scale = dpi_.GetDpiScale();
    if (!ScaleKnown(scale)) return;
    const std::vector<DpiStage> stages = dpi_.GetStageList();
    // A stage beyond the model's list counts as position 0.
    const int position = size_t(stage) < stages.size() ? stages[size_t(stage)].DpiX : 0;
    bool number = false;
    const int typed = edit->GetText().trimmed().toInt(&number);
    // A value equal to the stage's current DPI posts nothing.
    if (number && typed == scale.DpiOf(position)) return;  // as it is
    if (!number || typed < scale.EditMin() || typed > scale.EditMax()) {
        // Refused, not cut to what fits: the stage keeps its value and the user hears why.
        edit->SetText(QString::number(scale.DpiOf(position)));
        host_.NoticeText(CResourceManager::Instance()
                             .GetText(QStringLiteral("mouse_dpi_refused"))
                             .arg(scale.EditMin())
                             .arg(scale.EditMax()));
        return;
    }
    // The slider and edit show the snapped position, whose DPI may differ from `typed` when the
    // scale rounds, while the posted change carries `typed` itself.
    const int shown = scale.PositionOf(typed);
    if (auto* slider = dynamic_cast<CSliderUI*>(Indexed("DPI_slider_", stage)))
        slider->SetValue(shown);
    edit->SetText(QString::number(scale.DpiOf(shown)));
    PostSettings(device_,
                 [stage, typed](DpiCapability& d) { return d.SetDpiStageValue(stage, typed); });
}

void MouseSettingsController::PickColour(int stage) {
    CControlUI* swatch = Indexed("DPI_color_option_", stage);
    if (!swatch) return;
    // The colour dialog starts from the swatch's current colour.
    QColor colour = swatch->GetBkColor();
    // The page is checked again after the dialog, since it may have been destroyed while the
    // dialog was open; a cancelled dialog changes nothing.
    if (!host_.ChooseColour(colour) || !page_) return;
    // The stored colour has only red, green and blue, so the swatch is shown fully opaque.
    colour.setAlpha(255);
    swatch->SetBkColor(colour);
    const uint8_t r = uint8_t(colour.red()), g = uint8_t(colour.green()),
                  b = uint8_t(colour.blue());
    PostSettings(device_, [stage, r, g, b](DpiCapability& d) {
        return d.SetDpiStageColour(stage, r, g, b);
    });
}

bool MouseSettingsController::Route(const TNotifyUI& msg) {
    if (!msg.sender || !page_) return false;
    const QString name = msg.sender->GetName();
    auto stageOf = [&name](const char* prefix) {
        // The stage index when the name is prefix + i with i below kDpiStages; otherwise negative.
        const int i = IndexAfterPrefix(name, prefix);
        return i < kDpiStages ? i : -1;
    };
    int i = -1;
    if ((i = stageOf("DPI_slider_")) >= 0) {
        auto* slider = dynamic_cast<CSliderUI*>(msg.sender);
        if (!slider) return false;
        const int position = slider->GetValue();
        // While the slider is dragged, only the display follows; the release ("valuechanged") also
        // posts the position.
        if (Is(msg, "movevaluechanged")) ShowStage(i, position, dpi_.GetDpiScale());
        if (Is(msg, "valuechanged")) {
            ShowStage(i, position, dpi_.GetDpiScale());
            PostSettings(device_, [i, position](DpiCapability& d) {
                return d.SetDpiStagePosition(i, position);
            });
        }
        return true;
    }
    if ((i = stageOf("DPI_edit_")) >= 0) {
        // A typed DPI is applied when the edit loses focus or Enter is pressed.
        if (Is(msg, "killfocus") || Is(msg, "return")) TypedDpi(i);
        return true;
    }
    if ((i = stageOf("DPI_enable_check_")) >= 0) {
        auto* check = dynamic_cast<CCheckBoxUI*>(msg.sender);
        // Other message types from an enable check are taken without effect; a control of another
        // type with that name is passed on.
        if (!check || !Is(msg, "selectchanged")) return check != nullptr;
        const bool on = check->GetCheck();
        // An untick the model refuses is undone on the spot: the check is ticked again and
        // disabled, and nothing is posted.
        if (!on && !dpi_.CanDisableDpiStage(i)) {
            check->SetCheck(true);
            check->SetEnabled(false);
            return true;
        }
        ShowStageEnabled(i, on);
        PostSettings(device_, [i, on](DpiCapability& d) { return d.EnableDpiStage(i, on); });
        return true;
    }
    if ((i = stageOf("DPI_select_check_")) >= 0) {
        auto* option = dynamic_cast<COptionUI*>(msg.sender);
        // Only the option that becomes selected posts; the one it replaces sends nothing.
        if (option && Is(msg, "selectchanged") && option->IsSelected()) {
            // The active stage's enable check goes grey at once; the rest follow the model.
            if (auto* check = dynamic_cast<CCheckBoxUI*>(Indexed("DPI_enable_check_", i)))
                check->SetEnabled(false);
            PostSettings(device_, [i](DpiCapability& d) { return d.SelectDpiStage(i); });
        }
        return option != nullptr;
    }
    if ((i = stageOf("DPI_color_option_")) >= 0) {
        if (Is(msg, "click")) PickColour(i);
        return true;
    }
    if ((i = IndexAfterPrefix(name, "polling_rate_option_")) >= 0 && i < kPollingRates) {
        auto* option = dynamic_cast<COptionUI*>(msg.sender);
        // Only the newly selected rate posts, with its option index.
        if (option && Is(msg, "selectchanged") && option->IsSelected())
            PostSettings(device_, [i](DpiCapability& d) { return d.SelectPollingRate(i); });
        return option != nullptr;
    }
    for (const PointerControl& c : kPointerControls) {
        if (!IsControl(name, c.name)) continue;
        int value = -1;
        // A check box sends 1 or 0 when it changes; a slider previews while dragged and sends on
        // release; `value` stays -1 when there is nothing to store.
        if (auto* check = dynamic_cast<CCheckBoxUI*>(msg.sender); check && c.check) {
            if (Is(msg, "selectchanged")) value = check->GetCheck() ? 1 : 0;
        } else if (auto* slider = dynamic_cast<CSliderUI*>(msg.sender); slider && !c.check) {
            if (Is(msg, "movevaluechanged")) ShowPointer(c.setting, slider->GetValue());
            if (Is(msg, "valuechanged")) value = slider->GetValue();
        }
        if (value >= 0) {
            const PointerSetting setting = c.setting;
            ShowPointer(setting, value);
            PostSettings(device_, [setting, value](DpiCapability& d) {
                return d.SetPointerSetting(setting, value);
            });
        }
        return true;
    }
    return false;
}

std::unique_ptr<PageController> CreateMouseSettingsController(CControlUI& page, DeviceModel& device,
                                                              IShellHost& host) {
    // Null without DPI stages; this check is what makes the constructor's dereference of the
    // capability hold.
    if (!FindCapability<DpiCapability>(device)) return nullptr;
    return std::make_unique<MouseSettingsController>(page, device, host);
}

}  // namespace tavro
