// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/keys/KeyController.h"

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "core/devices/KeyAssignments.h"
#include "core/platform/Diagnostics.h"
#include "gui/devices/DevicePage.h"
#include "gui/devices/FunctionPages.h"
#include "gui/profiles/ProfileController.h"
#include "gui/ui/Control.h"

namespace tavro {

// Kind 2 is the kind IsMouse treats as the mouse, and it gets twelve functions. Every other kind
// gets the seven in the second list.
std::vector<int> OfferedKeyFunctions(int kind) {
    if (kind == 2)
        return {kFunctionDefault, kFunctionMouseButton, kFunctionSwing,  kFunctionWheel,
                kFunctionDpi,     kFunctionRapidFire,   kFunctionKey,    kFunctionMedia,
                kFunctionSystem,  kFunctionMacro,       kFunctionGunKey, kFunctionCombination};
    return {kFunctionDefault, kFunctionMouseButton, kFunctionKey,        kFunctionMedia,
            kFunctionSystem,  kFunctionMacro,       kFunctionCombination};
}

// The editor starts with its body hidden and its download button disabled. Both change only once a
// key is selected or a change is saved.
KeyController::KeyController(CKeySetControlUI& editor, CTalvenUSBDevice& page, DeviceModel& device,
                             IShellHost& host)
    : editor_(&editor), page_(page), device_(device), host_(host) {
    editor.SetDeviceKind(page.GetKind());
    editor.OfferFunctions(OfferedKeyFunctions(page.GetKind()));
    editor.ShowEditor(false);
    editor.EnableKeyButtons(false);
}

bool KeyController::IsMouse() const {
    return page_.GetKind() == 2;
}

// Gives a copy of the list. The list is empty when the device has no key table, and then every
// index check against it fails, so the editor stays hidden.
std::vector<KeyListEntry> KeyController::Keys() const {
    const auto* keys = FindCapability<KeyTableCapability>(device_);
    return keys ? keys->GetKeyListCopy() : std::vector<KeyListEntry>{};
}

// Replacing the macro names rebuilds the macro combo, so it happens only when the device's names
// differ from the editor's. The names are compared under the device's state lock.
void KeyController::Refresh() {
    if (!editor_) return;
    {
        auto lock = device_.LockState();
        if (device_.NameLists().macroNames != editor_->State().macroNames)
            editor_->SetMacroNames(device_.NameLists().macroNames);
    }
    // The selected key changed under the editor (another profile, a tool): show it anew, but
    // leave what the user is choosing alone otherwise.
    const std::vector<KeyListEntry> keys = Keys();
    if (selected_ >= 0 && size_t(selected_) < keys.size() &&
        !(keys[size_t(selected_)] == editor_->State().entry))
        editor_->ShowKey(keys[size_t(selected_)]);
}

void KeyController::SelectKey(int position) {
    if (!editor_) return;
    const std::vector<KeyListEntry> keys = Keys();
    // A refused position returns before selected_ changes, so the previous selection and the
    // editor's contents stay as they were.
    if (IsMouse() && IsOnlyLeftButton(keys, position)) {
        host_.Notice("message_text_6");
        return;
    }
    // The selection is recorded even when the position is out of range. Any later SaveKey then
    // stops at its size check.
    selected_ = position;
    page_.SetSelectedKey(position);
    if (position < 0 || size_t(position) >= keys.size()) {
        editor_->ShowEditor(false);
        return;
    }
    editor_->ShowKey(keys[size_t(position)]);
}

// The code is built before the lock is taken. The list is then copied, checked and written under
// one lock, so the size check and the write see the same list.
bool KeyController::SaveKey() {
    if (!editor_ || selected_ < 0) return false;
    auto* keys = FindCapability<KeyTableCapability>(device_);
    if (!keys) return false;
    const KeyListEntry entry = editor_->BuildCode();
    {
        auto lock = device_.LockState();
        const std::vector<KeyListEntry> list = keys->GetKeyListCopy();
        if (size_t(selected_) >= list.size()) return false;
        if (IsMouse() && TakesLastLeftButton(list, selected_, entry.Code())) {
            // The refused code is replaced in the editor by the key's stored entry, so what is
            // shown matches the list.
            editor_->ShowKey(list[size_t(selected_)]);
            host_.Notice("message_text_6");
            return false;
        }
        // Any result other than 1 is only logged. The save is still reported as done and the
        // captions are refreshed.
        if (keys->SetKeyCode(selected_, entry.Code()) != 1)
            DebugLogf("key %d: the profile could not be written", selected_);
    }
    // This runs after the lock is released. Enabling the button marks that the list now holds a
    // change not yet sent to the device.
    page_.RefreshKeyCaptions();
    editor_->EnableKeyButtons(true);
    return true;
}

// The button is disabled before the work is posted, so it cannot be pressed twice while the
// download runs. OnOperationDone enables it again when the result is not 1.
void KeyController::SaveToDevice() {
    if (editor_) editor_->EnableKeyButtons(false);
    device_.Post(DeviceOp::kSaveKeys, [](DeviceModel& d) {
        OperationDone done;
        done.download = d.DownloadKeyAssignments();
        // Result 1 only when the download was attempted and reported Ok. A download that was
        // skipped counts as failed.
        done.result = done.download.attempted && done.download.Ok() ? 1 : 0;
        return done;
    });
}

bool KeyController::CaptureKey(uint8_t scanCode, bool extended) {
    // Capture applies only when a key is selected, the editor is shown and the chosen function
    // entry maps to kFunctionKey. In every other case the key is ignored.
    if (!editor_ || selected_ < 0 || !editor_->IsEditorShown() ||
        editor_->FunctionOfEntry(editor_->State().functionEntry) != kFunctionKey)
        return false;
    // The && means SaveKey runs only when the editor accepted the key.
    return editor_->CaptureKey(scanCode, extended) && SaveKey();
}

bool KeyController::OnHookEvent(int mode, const HookEvent& event) {
    // Mouse events and other hook modes are passed on to other controllers. Every keyboard event
    // in single-key mode is consumed, including releases.
    if (mode != kHookSingleKey || event.mouse) return false;
    // The press is the key; its release has nothing to add.
    if (event.message == 256 || event.message == 260) CaptureKey(event.scan, event.extended);
    return true;
}

void KeyController::OnLeaving() {
    // The hook is removed only when this controller's capture installed it.
    if (capturing_) host_.SetInputHook(kHookOff);
    capturing_ = false;
}

void KeyController::EnableKeyButtons(bool enable) {
    if (editor_) editor_->EnableKeyButtons(enable);
}

void KeyController::OnOperationDone(const OperationDone& done) {
    if (!editor_) return;
    switch (done.op) {
        case DeviceOp::kSaveKeys:
            // Only a result other than 1 keeps the button enabled.
            ShowDownloadOutcome(host_, done.download);
            // Keys that did not all reach the device can be sent again.
            editor_->EnableKeyButtons(done.result != 1);
            break;
        case DeviceOp::kSwitchProfile:
        case DeviceOp::kResetProfile:
        case DeviceOp::kRestoreDefaults: {
            // After a profile switch, reset or restore, the list already matches the device, so
            // nothing waits to be sent. The selected key is shown again from the new list.
            editor_->ResetEditorValues();
            editor_->EnableKeyButtons(false);
            const std::vector<KeyListEntry> keys = Keys();
            if (selected_ >= 0 && size_t(selected_) < keys.size())
                editor_->ShowKey(keys[size_t(selected_)]);
            break;
        }
        default:
            break;
    }
}

bool KeyController::Route(const TNotifyUI& msg) {
    // Checks run in this order: key pictures by class, the named buttons, picker and modifier
    // options, then any "keyset_" control. A name none of them matches returns false so the page's
    // other controllers can take it.
    if (!msg.sender || !editor_) return false;
    const QString name = msg.sender->GetName();
    const bool click = msg.type == QLatin1String("click");
    if (msg.sender->GetClass() == QLatin1String("DeviceKeyButton")) {
        // The keys light up under the pointer by themselves.
        if (msg.type == QLatin1String("msenter") || msg.type == QLatin1String("msleave"))
            return true;
        // A key is chosen for its function on the keys page; other pages have their own use
        // for a click.
        const int key = IndexAfterPrefix(name, "key_");
        // A non-click or a click outside the keys page returns false, leaving the key's click to
        // the controller of the page in use.
        if (key < 0 || !click || page_.GetFunctionPage() != kKeysPage) return false;
        SelectKey(key);
        return true;
    }
    if (IsControl(name, "key_butt_keysave")) {
        if (click) SaveKey();
        return true;
    }
    if (IsControl(name, "key_butt_keydefalut")) {
        // Notifications other than a click are still consumed, as they are for the other buttons.
        if (!click) return true;
        editor_->ShowDefault();
        // The keyboard takes its factory function at once; the mouse's user saves it.
        if (!IsMouse() && SaveKey()) SaveToDevice();
        // On the mouse the default is only shown, not stored, yet the download button is enabled.
        if (IsMouse()) editor_->EnableKeyButtons(true);
        return true;
    }
    if (IsControl(name, "key_butt_keycancel")) {
        if (click) editor_->ShowCurrent();
        return true;
    }
    if (IsControl(name, "key_butt_prosave")) {
        if (click) SaveToDevice();
        return true;
    }
    // A picker key or a modifier is saved as soon as it is chosen.
    const int row = IndexAfterPrefix(name, "keyboard_key_");
    const int modifier = IndexAfterPrefix(name, "key_ComBox_check_");
    if (row >= 0 || modifier >= 0) {
        if (!click) return true;
        if (row >= 0)
            editor_->SelectPickerKey(row);
        else
            editor_->SelectModifierOption(modifier);
        SaveKey();
        return true;
    }
    if (!name.startsWith(QLatin1String("keyset_"), Qt::CaseInsensitive)) return false;
    if (IsControl(name, "keyset_keyboard_text_edit") &&
        (msg.type == QLatin1String("setfocus") || msg.type == QLatin1String("killfocus"))) {
        const bool focus = msg.type == QLatin1String("setfocus");
        // Gaining focus always installs the single-key hook. Losing focus removes it only when
        // capture was on.
        if (focus || capturing_) host_.SetInputHook(focus ? kHookSingleKey : kHookOff);
        // The capture flag follows the focus whether or not SetInputHook succeeded.
        capturing_ = focus;
        return true;
    }
    if (msg.type == QLatin1String("itemselect")) {
        if (IsControl(name, "keyset_function_combo"))
            editor_->SelectFunctionEntry(int(msg.wParam));
        else if (IsControl(name, "keyset_macro_over_combo"))
            editor_->SelectMacroRepeat(int(msg.wParam));
        // The other choices are read when the code is built.
    }
    // Every other "keyset_" notification is consumed without action.
    return true;
}

}  // namespace tavro
