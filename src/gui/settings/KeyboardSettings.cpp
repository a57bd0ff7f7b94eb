// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/settings/KeyboardSettings.h"

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "gui/devices/DevicePage.h"
#include "gui/profiles/ProfileController.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// Each option group of the page by its name prefix and its count of options (names are prefix + 0
// up to prefix + count - 1); the constructor gives each group a name of its own.
constexpr struct {
    const char* prefix;
    int count;
} kGroups[] = {{"polling_rate_option_", kPollingRateOptions},
               {"dormancy_set_option_", kSleepOptions},
               {"repeat_delay_check_", kRepeatDelayOptions}};

// Each on/off switch by control name, paired with the KeyboardSettings field it stands for through
// a pointer to member, so Refresh and Route handle every switch in one loop; Route stores 1 or 0,
// and Refresh reads any nonzero value as on.
constexpr struct {
    const char* name;
    uint16_t KeyboardSettings::*flag;
} kSwitches[] = {{"winlockflag_option", &KeyboardSettings::WinFlag},
                 {"wflag_option", &KeyboardSettings::WFlag},
                 {"6flag_option", &KeyboardSettings::Key6Flag}};

// A switch of the page is a check box (or an option) that is on or off.
bool IsOn(const CControlUI* control) {
    // A null control, or one that is neither a check box nor an option, reads as off.
    if (const auto* check = dynamic_cast<const CCheckBoxUI*>(control)) return check->GetCheck();
    const auto* option = dynamic_cast<const COptionUI*>(control);
    return option && option->IsSelected();
}

// A null control, or one of another type, is left as it is.
void SetOn(CControlUI* control, bool on) {
    if (auto* check = dynamic_cast<CCheckBoxUI*>(control)) check->SetCheck(on, false);
    if (auto* option = dynamic_cast<COptionUI*>(control)) option->Selected(on, false);
}

// The page's text for resource id `id`, as the resource manager holds it.
QString Translate(const char* id) {
    return CResourceManager::Instance().GetText(QLatin1String(id));
}

}  // namespace

KeyboardSettingsController::KeyboardSettingsController(CTalvenUSBDevice& page, DeviceModel& device,
                                                       IShellHost& host)
    : page_(page), device_(device), host_(host) {
    // One option of each group at a time, on this page only: pages share their window's groups.
    for (const auto& g : kGroups) {
        // The group name is the prefix followed by this controller's address in hex, so two
        // keyboard pages in one window never clear each other's options.
        const QString group =
            QStringLiteral("%1%2").arg(QLatin1String(g.prefix)).arg(quintptr(this), 0, 16);
        // Names missing from the page, or naming something other than an option, are skipped.
        for (int i = 0; i < g.count; ++i)
            if (auto* option =
                    dynamic_cast<COptionUI*>(Sub(QLatin1String(g.prefix) + QString::number(i))))
                option->SetGroup(group);
    }
}

CControlUI* KeyboardSettingsController::Sub(const QString& name) const {
    // Only this page's controls are searched; before the page has a manager there is nothing to
    // find, and every caller copes with null.
    return page_.GetManager() ? page_.GetManager()->FindSubControlByName(&page_, name) : nullptr;
}

void KeyboardSettingsController::SelectOption(const char* prefix, int count, int index) {
    // An `index` outside 0 to count - 1 leaves every option of the group cleared.
    for (int i = 0; i < count; ++i)
        if (auto* option =
                dynamic_cast<COptionUI*>(Sub(QLatin1String(prefix) + QString::number(i))))
            option->Selected(i == index, false);
}

void KeyboardSettingsController::ShowRepeatDelay(int option) {
    // The label's text comes from the translated template and the delay option index, put together
    // by RepeatDelayText.
    if (CControlUI* label = Sub(QStringLiteral("repeat_delay_time_label1")))
        label->SetText(QString::fromStdString(
            RepeatDelayText(Translate("Repeat_Delay_Time").toStdString(), option)));
}

void KeyboardSettingsController::Refresh() {
    const auto* keyboard = FindCapability<SystemSettingsCapability>(device_);
    // A device without the system settings capability leaves the page as it was.
    if (!keyboard) return;
    const KeyboardSettings s = keyboard->GetSystemSettings();
    for (const auto& sw : kSwitches)
        SetOn(Sub(QLatin1String(sw.name)), s.*sw.flag != 0);
    if (auto* slider = dynamic_cast<CSliderUI*>(Sub(QStringLiteral("repeat_rate_slider"))))
        slider->SetValue(s.Repeat);
    // The stored delay is turned into its option index once, and both the selected option and the
    // label use that same index.
    SelectOption("repeat_delay_check_", kRepeatDelayOptions, RepeatDelayOption(s.RepeatDelay));
    ShowRepeatDelay(RepeatDelayOption(s.RepeatDelay));
    if (CControlUI* box = Sub(QStringLiteral("repeat_input_richedit"))) {
        // The try box is emptied on each refresh, and its tooltip is read again in the current
        // language.
        box->SetText({});
        box->SetToolTip(Translate("Repeat_input_text"));
    }
    SelectOption("polling_rate_option_", kPollingRateOptions, PollingRateOption(s.PollingRate));
    // The stored sleep value is used directly as the option index.
    SelectOption("dormancy_set_option_", kSleepOptions, s.Sleep);
}

void KeyboardSettingsController::PostEdit(std::function<void(KeyboardSettings&)> edit) {
    // `edit` runs on the device's worker against the settings read at that moment, so changes made
    // in quick succession each keep the ones before; with no capability at that time the default
    // OperationDone is returned.
    device_.Post(DeviceOp::kSettings, [edit = std::move(edit)](DeviceModel& d) {
        OperationDone done;
        auto* keyboard = FindCapability<SystemSettingsCapability>(d);
        if (!keyboard) return done;
        KeyboardSettings s = keyboard->GetSystemSettings();
        edit(s);
        done.result = keyboard->ChangeSystemSettings(s);
        return done;
    });
}

void KeyboardSettingsController::OnOperationDone(const OperationDone& done) {
    // Only a restore of the factory settings reports its outcome; plain settings changes report
    // nothing here.
    if (done.op == DeviceOp::kRestoreDefaults) ShowDownloadOutcome(host_, done.download);
}

bool KeyboardSettingsController::Route(const TNotifyUI& msg) {
    // True for any message from a control of this page, even a type that does nothing, so the
    // message goes no further; false hands it on.
    if (!msg.sender) return false;
    const QString name = msg.sender->GetName();
    const bool click = msg.type == QLatin1String("click");
    const bool chosen = msg.type == QLatin1String("selectchanged");
    // A name whose number lies outside its group falls through to the later tests.
    if (const int rate = IndexAfterPrefix(name, "polling_rate_option_");
        rate >= 0 && rate < kPollingRateOptions) {
        if (chosen) PostEdit([rate](KeyboardSettings& s) { s.PollingRate = uint16_t(rate); });
        return true;
    }
    if (const int sleep = IndexAfterPrefix(name, "dormancy_set_option_");
        sleep >= 0 && sleep < kSleepOptions) {
        if (chosen) PostEdit([sleep](KeyboardSettings& s) { s.Sleep = uint16_t(sleep); });
        return true;
    }
    if (const int delay = IndexAfterPrefix(name, "repeat_delay_check_");
        delay >= 0 && delay < kRepeatDelayOptions) {
        if (chosen) {
            // The label follows the choice at once, before the keyboard has stored it.
            ShowRepeatDelay(delay);
            PostEdit([delay](KeyboardSettings& s) { s.RepeatDelay = uint16_t(delay); });
        }
        return true;
    }
    for (const auto& sw : kSwitches) {
        if (!IsControl(name, sw.name)) continue;
        if (chosen) {
            // The sender's state is read after the change, so `on` is the new state.
            const bool on = IsOn(msg.sender);
            PostEdit([flag = sw.flag, on](KeyboardSettings& s) { s.*flag = on ? 1 : 0; });
        }
        return true;
    }
    if (IsControl(name, "repeat_rate_slider")) {
        // The rate the slider settles on; its way there is not stored.
        if (msg.type == QLatin1String("valuechanged")) {
            const int rate = static_cast<CSliderUI*>(msg.sender)->GetValue();
            PostEdit([rate](KeyboardSettings& s) { s.Repeat = uint16_t(rate); });
        }
        return true;
    }
    if (IsControl(name, "repeat_input_richedit")) return true;  // the user tries the repeat
    if (IsControl(name, "reset_repeat_btn")) {
        if (click)
            if (CControlUI* box = Sub(QStringLiteral("repeat_input_richedit"))) box->SetText({});
        return true;
    }
    if (IsControl(name, "default_btn")) {
        // Only after the user confirms is the restore posted; OnOperationDone shows its outcome.
        if (click && host_.Confirm("message_text_22"))
            device_.Post(DeviceOp::kRestoreDefaults,
                         [](DeviceModel& d) { return d.RestoreDefaultsAndDownload(); });
        return true;
    }
    return false;
}

}  // namespace tavro
