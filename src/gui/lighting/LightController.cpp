// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/lighting/LightController.h"

#include <cstring>

#include "core/devices/Capabilities.h"
#include "core/devices/KeyboardModel.h"
#include "core/lighting/SyncEngine.h"
#include "gui/devices/DevicePage.h"
#include "gui/devices/FunctionPages.h"
#include "gui/lighting/LightControl.h"
#include "gui/ui/Control.h"
#include "gui/ui/KeyButtons.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

namespace {

// Entries 0-2 hold the light colour and entries 3-5 the music colour; ColourEditOf's index picks
// the record, and for music the channel is index - 3.
const char* const kColourEdits[] = {"deng_edit_R",      "deng_edit_G",      "deng_edit_B",
                                    "deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};

int ColourEditOf(const QString& name) {
    for (int i = 0; i < 6; ++i)
        if (IsControl(name, kColourEdits[i])) return i;
    return -1;
}

void SetColour(LightRecord& r, const QColor& c) {
    r.Red = uint8_t(c.red());
    r.Green = uint8_t(c.green());
    r.Blue = uint8_t(c.blue());
    // Only the RGB channels are copied; alpha is not stored in the record.
    r.MultiColor = 0;  // a colour of its own ends the colour cycle
}

// The music record's target colour takes `colour`; a foreground colour of its own ends the
// foreground's colour cycle when it is another colour.
void SetMusicColour(AudioLightRecord& r, const QColor& colour) {
    // The whole record is compared with its earlier copy, so setting the colour it already has
    // leaves SevenColorFlags unchanged.
    const AudioLightRecord before = r;
    SetAudioTargetColour(r, colour);
    if (r.ColorTypeFlags == 1 && !(r == before)) r.SevenColorFlags = 0;
}

}  // namespace

void PostLightEdit(DeviceModel& device, std::function<void(LightRecord&)> edit, bool clearSync,
                   bool save) {
    // The edit runs when the device handles the operation and works on the record the device holds
    // at that time, so edits posted one after another build on each other instead of on a stale
    // copy taken by the UI.
    device.Post(DeviceOp::kChangeLight, [edit = std::move(edit), clearSync, save](DeviceModel& d) {
        LightRecord r = d.GetLightInfo();
        edit(r);
        OperationDone done;
        done.result = d.ChangeLight(r, clearSync, save);
        return done;
    });
}

void PostAudioLightEdit(DeviceModel& device, const AudioLightRecord& before,
                        const AudioLightRecord& after) {
    // The memcpy steps below rely on the record being exactly these 9 bytes.
    static_assert(sizeof(AudioLightRecord) == 9);
    device.Post(DeviceOp::kChangeLight, [before, after](DeviceModel& d) {
        uint8_t from[9], to[9], now[9];
        std::memcpy(from, &before, 9);
        std::memcpy(to, &after, 9);
        const AudioLightRecord current = d.GetAudioLightInfo();
        std::memcpy(now, &current, 9);
        // Only the bytes the editor changed are written over the device's current record. If byte
        // 2 alone differs between before and after, bytes 0-1 and 3-8 keep the device's values,
        // including changes made since `before` was read.
        for (int i = 0; i < 9; ++i)
            if (to[i] != from[i]) now[i] = to[i];
        AudioLightRecord r;
        std::memcpy(&r, now, 9);
        OperationDone done;
        done.result = d.ChangeAudioLight(r);
        return done;
    });
}

// Examples: "12" gives 12 and no rewrite; " 12", "012" and "300" give 12, 12 and 255 and are
// rewritten to "12", "12" and "255"; "abc" or "" gives 0 and is rewritten to "0".
ChannelValue ParseChannel(const QString& text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    ChannelValue v;
    v.value = ok ? std::clamp(number, 0, 255) : 0;
    if (text != QString::number(v.value)) v.rewritten = QString::number(v.value);
    return v;
}

LightController::LightController(CLightControlUI& editor, DeviceModel& device,
                                 CTalvenUSBDevice& page, std::shared_ptr<SyncEngine> sync)
    : editor_(&editor), device_(device), page_(page), sync_(std::move(sync)) {
    // The keyboard matches colours to the palette's swatches on its worker: it gets their
    // colours, never the widgets.
    if (auto* keys = FindCapability<PerKeyColourCapability>(device)) {
        // The lambda keeps its own copy of the swatch colours taken here, so swatch colours
        // changed later are not seen by the finder.
        keys->SetSwatchFinder([swatches = editor.SwatchColours()](uint8_t r, uint8_t g, uint8_t b) {
            return FindSwatchOf(swatches, r, g, b);
        });
    }
}

void LightController::Refresh() {
    if (!editor_) return;
    // The device's state stays locked while its name lists and records are read; the lock is
    // released when Refresh returns.
    auto lock = device_.LockState();
    const DeviceNameLists& names = device_.NameLists();
    // The highest brightness and speed levels are fixed at 4 here.
    editor_->SetModeList(names.defaultLightNames, names.defaultLightVisible, 4, 4);
    editor_->SetSubModeList(names.areaLightNames);
    const LightRecord record = device_.GetLightInfo();
    editor_->ApplyLightRecord(record);
    editor_->SetCustomGroupSelection(record.CustomGroup);
    editor_->ApplyAudioLightRecord(device_.GetAudioLightInfo());
    // Clearing the typed marks stops a later focus loss from writing edit text that was shown
    // before this refresh.
    std::fill(std::begin(typed_), std::end(typed_), false);
}

bool LightController::Route(const TNotifyUI& msg) {
    if (!msg.sender || !editor_) return false;
    const QString name = msg.sender->GetName();
    // The routers are tried in order and the first that takes the message ends the search, so a
    // name handled by RouteLight never reaches the other two.
    return RouteLight(msg, name) || RouteKeys(msg, name) || RouteMusic(msg, name);
}

bool LightController::RouteLight(const TNotifyUI& msg, const QString& name) {
    CLightControlUI& editor = *editor_;
    const QString& type = msg.type;
    if (type == QLatin1String("itemselect") && IsControl(name, "light_combo_modeSelect")) {
        const int mode = editor.GetSelectedMode();
        if (mode < 0) return true;
        editor.SelectMode(mode);
        PostLightEdit(
            device_, [mode](LightRecord& r) { r.SelectItem = uint8_t(mode); }, true, true);
        return true;
    }
    const bool brightness = IsControl(name, "deng_light_slider");
    const bool speed = IsControl(name, "deng_speed_slider");
    // Moves during a slider drag are taken but not posted; only the final valuechanged writes the
    // level.
    if (type == QLatin1String("movevaluechanged") && (brightness || speed)) return true;
    if (type == QLatin1String("valuechanged") && (brightness || speed)) {
        const int level = brightness ? editor.GetBrightness() : editor.GetSpeed();
        PostLightEdit(
            device_,
            [level, brightness](LightRecord& r) {
                (brightness ? r.Light : r.Speed) = uint8_t(level);
            },
            true, true);
        return true;
    }
    const bool first = IsControl(name, "deng_FXL_check");
    if (first || IsControl(name, "deng_FXR_check")) {
        // Any other message from the direction options is taken and ignored.
        if (type != QLatin1String("selectchanged")) return true;
        editor.SetDirection(first);
        PostLightEdit(
            device_, [first](LightRecord& r) { r.Fx = first ? 1 : 0; }, true, true);
        return true;
    }
    if (type == QLatin1String("selectchanged") && IsControl(name, "deng_7color_check")) {
        const bool on = editor.GetMulticolour();
        PostLightEdit(
            device_, [on](LightRecord& r) { r.MultiColor = on ? 1 : 0; }, true, true);
        // With the cycle on, no colour is shown; with it off, the colour typed in the edits is
        // shown again.
        editor.SetColourDisplay(on ? QColor() : ShownColour());
        return true;
    }
    if (type == QLatin1String("colorchanged") && IsControl(name, "deng_Color_Pallet")) {
        const QColor colour = editor.GetPaletteColour();
        PostLightEdit(
            device_, [colour](LightRecord& r) { SetColour(r, colour); }, true, true);
        editor.SetColourText(0, QString::number(colour.red()));
        editor.SetColourText(1, QString::number(colour.green()));
        editor.SetColourText(2, QString::number(colour.blue()));
        editor.SetMulticolour(false);
        editor.SetColourDisplay(colour);
        return true;
    }
    if (const int channel = ColourEditOf(name); channel >= 0) {
        // textchanged only marks the channel, so leaving an edit without typing in it posts
        // nothing.
        if (type == QLatin1String("textchanged")) typed_[channel] = true;
        if (type == QLatin1String("killfocus") || type == QLatin1String("return"))
            TakeTypedChannel(channel);
        return true;
    }
    if (const int swatch = IndexAfterPrefix(name, "color_option_"); swatch >= 0) {
        // A swatch is marked by the colour shown, not by its own state.
        if (type != QLatin1String("click")) return true;
        const QColor colour = editor.GetSwatchColour(swatch);
        // An invalid colour means no swatch of that index exists; the click is taken and nothing
        // changes.
        if (!colour.isValid()) return true;
        // A swatch leaves the lighting in step with the other devices.
        PostLightEdit(
            device_, [colour](LightRecord& r) { SetColour(r, colour); }, false, true);
        editor.SetColourText(0, QString::number(colour.red()));
        editor.SetColourText(1, QString::number(colour.green()));
        editor.SetColourText(2, QString::number(colour.blue()));
        editor.SetMulticolour(false);
        editor.SetPaletteColour(colour);
        // The recorded number starts at 1, so swatch 0 is stored as 1.
        KeyboardModel::SetLastSwatchNumber(swatch + 1);
        return true;
    }
    if (type == QLatin1String("itemselect") && IsControl(name, "light_combo_ZZCCmodeSelect")) {
        const int zone = editor.GetSubMode();
        // Zones apply only to device kind 1; for any other kind, or with no zone chosen, the
        // message is taken and ignored.
        if (editor.GetDeviceKind() != 1 || zone < 0) return true;
        PostLightEdit(
            device_, [zone](LightRecord& r) { r.ZZCCLedMode = uint8_t(zone); }, false, true);
        return true;
    }
    if (type == QLatin1String("click") && IsControl(name, "deng_same_mode")) {
        // Without a sync engine the press is taken and does nothing.
        if (!sync_) return true;
        // On the device's worker, after the changes posted before: the press copies the
        // record the device has then.
        device_.Post(DeviceOp::kSyncRecord, [sync = sync_](DeviceModel& d) {
            OperationDone done;
            done.result = sync->PressSameMode(&d);
            return done;
        });
        return true;
    }
    return false;
}

void LightController::TakeTypedChannel(int channel) {
    // Only a channel typed into since its last use is taken, so focus loss followed by Return
    // posts once.
    if (!typed_[channel]) return;
    typed_[channel] = false;
    CLightControlUI& editor = *editor_;
    CControlUI* edit = page_.GetManager() ? page_.GetManager()->FindSubControlByName(
                                                &editor, QLatin1String(kColourEdits[channel]))
                                          : nullptr;
    if (!edit) return;
    const ChannelValue v = ParseChannel(edit->GetText());
    // The edit shows the value that was used, for example "300" becomes "255".
    if (!v.rewritten.isEmpty()) edit->SetText(v.rewritten);
    if (channel >= 3) {
        EditMusic(false, [c = channel - 3, value = v.value](AudioLightRecord& r) {
            const bool foreground = r.ColorTypeFlags == 1;
            uint8_t& target = foreground ? (c == 0   ? r.FgColorR
                                            : c == 1 ? r.FgColorG
                                                     : r.FgColorB)
                                         : (c == 0   ? r.BkColorR
                                            : c == 1 ? r.BkColorG
                                                     : r.BkColorB);
            // An unchanged value leaves the record alone, so the foreground colour cycle stays on,
            // as in SetMusicColour.
            if (target == value) return;
            target = uint8_t(value);
            if (foreground) r.SevenColorFlags = 0;
        });
        return;
    }
    PostLightEdit(
        device_,
        [channel, value = v.value](LightRecord& r) {
            (channel == 0 ? r.Red : channel == 1 ? r.Green : r.Blue) = uint8_t(value);
            r.MultiColor = 0;
        },
        true, true);
    editor.SetMulticolour(false);
    // The palette follows the three edits as rewritten, so an edit holding "abc" counts as 0.
    editor.SetPaletteColour(ShownColour());
}

QColor LightController::ShownColour() const {
    return QColor(ParseChannel(editor_->GetColourText(0)).value,
                  ParseChannel(editor_->GetColourText(1)).value,
                  ParseChannel(editor_->GetColourText(2)).value);
}

bool LightController::RouteKeys(const TNotifyUI& msg, const QString& name) {
    auto* keys = FindCapability<PerKeyColourCapability>(device_);
    // For a device that is not a keyboard, false is returned so that RouteMusic still gets the
    // message.
    if (!keys || editor_->GetDeviceKind() != 1) return false;
    const QString& type = msg.type;
    if (type == QLatin1String("itemselect") && IsControl(name, "light_combo_custommodeSelect")) {
        const int group = editor_->GetCustomGroupSelection();
        if (group < 0) return true;
        device_.Post(DeviceOp::kKeyColours, [group](DeviceModel& d) {
            OperationDone done;
            done.result = FindCapability<PerKeyColourCapability>(d)->ChooseCustomGroup(group);
            return done;
        });
        return true;
    }
    const bool fill = IsControl(name, "custom_bright_color_btn");
    if (type == QLatin1String("click") && (fill || IsControl(name, "custom_off_color_btn"))) {
        const int group = editor_->GetCustomGroupSelection();
        // An empty group choice (-1) is still posted; the fill or clear is done with that value.
        device_.Post(DeviceOp::kKeyColours, [fill, group](DeviceModel& d) {
            FindCapability<PerKeyColourCapability>(d)->FillCustomColors(fill, group);
            OperationDone done;
            done.result = 1;
            return done;
        });
        return true;
    }
    // The keys of the picture paint only on the lighting page; elsewhere they are the other
    // editors'.
    if (page_.GetFunctionPage() != kLightingPage) return false;
    auto lightOf = [](const CControlUI* key) {
        // A key's light number comes from user data "light_N" when it has one, otherwise from its
        // name "key_N"; user data "light_7" on "key_3" gives 7.
        const int light = IndexAfterPrefix(key->GetUserData(), "light_");
        return light >= 0 ? light : IndexAfterPrefix(key->GetName(), "key_");
    };
    if (type == QLatin1String("click") && IndexAfterPrefix(name, "key_") >= 0) {
        PaintKeys({lightOf(msg.sender)});
        return true;
    }
    if (type == QLatin1String("click_select_end")) {
        auto* panel = dynamic_cast<CContainerUI*>(msg.sender);
        if (!panel) return false;
        std::vector<int> lights;
        // Only drag-selected key buttons whose name starts with "key_" are gathered; if none is
        // selected, the message is taken but nothing is posted.
        for (int i = 0; i < panel->GetCount(); ++i) {
            auto* key = dynamic_cast<CDeviceKeyButtonUI*>(panel->GetItemAt(i));
            if (key && key->GetDragSelected() && IndexAfterPrefix(key->GetName(), "key_") >= 0)
                lights.push_back(lightOf(key));
        }
        if (!lights.empty()) PaintKeys(std::move(lights));
        return true;
    }
    return false;
}

void LightController::PaintKeys(std::vector<int> lights) {
    const int group = editor_->GetCustomGroupSelection();
    device_.Post(DeviceOp::kKeyColours, [lights = std::move(lights), group](DeviceModel& d) {
        OperationDone done;
        done.result = FindCapability<PerKeyColourCapability>(d)->ClickCustomKeys(lights, group);
        return done;
    });
}

bool LightController::RouteMusic(const TNotifyUI& msg, const QString& name) {
    CLightControlUI& editor = *editor_;
    const QString& type = msg.type;
    if ((type == QLatin1String("itemselect") && IsControl(name, "light_combo_audiomodeSelect")) ||
        (type == QLatin1String("selectchanged") && IsControl(name, "deng_7audiocolor_check"))) {
        // A mode or colour-cycle change sends the record as the controls hold it, with the shown
        // colour taken as the target's.
        EditMusic(true, {});
        return true;
    }
    if (IsControl(name, "audio_BkColor_check") || IsControl(name, "audio_FgColor_check")) {
        // Switching the target between background and foreground reads the controls without taking
        // the shown colour, so the new target keeps its own colour.
        if (type == QLatin1String("selectchanged")) EditMusic(false, {});
        return true;
    }
    if (type == QLatin1String("colorchanged") && IsControl(name, "deng_audioColor_Pallet")) {
        const QColor colour = editor.GetAudioPaletteColour();
        EditMusic(true, [colour](AudioLightRecord& r) { SetMusicColour(r, colour); });
        return true;
    }
    if (const int swatch = IndexAfterPrefix(name, "audiocolor_option_"); swatch >= 0) {
        if (type != QLatin1String("click")) return true;
        const QColor colour = editor.GetAudioSwatchColour(swatch);
        if (colour.isValid())
            EditMusic(true, [colour](AudioLightRecord& r) { SetMusicColour(r, colour); });
        return true;
    }
    if (type == QLatin1String("click") && IsControl(name, "Close_bkColor_btn")) {
        // Clearing the background sets it to black.
        EditMusic(true, [](AudioLightRecord& r) { r.BkColorR = r.BkColorG = r.BkColorB = 0; });
        return true;
    }
    return false;
}

void LightController::EditMusic(bool takeDisplayColour,
                                const std::function<void(AudioLightRecord&)>& edit) {
    // `before` is the editor's copy from before this change; it is compared with the new record so
    // that only the changed bytes are posted.
    const AudioLightRecord before = editor_->AudioRecord();
    std::optional<AudioLightRecord> record = editor_->ReadAudioLightRecord(takeDisplayColour);
    if (!record) return;  // the editor lacks a control of its music colours: nothing changes
    if (edit) edit(*record);
    // The editor's copy is updated before posting, so the next edit's `before` is this record.
    editor_->ApplyAudioLightRecord(*record);
    PostAudioLightEdit(device_, before, *record);
}

}  // namespace tavro
