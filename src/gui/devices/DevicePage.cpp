// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/devices/DevicePage.h"

#include <QElapsedTimer>

#include "core/devices/Capabilities.h"
#include "core/devices/DeviceModel.h"
#include "core/discovery/Catalogue.h"
#include "core/platform/Diagnostics.h"
#include "gui/devices/DeviceOption.h"
#include "gui/devices/DevicePower.h"
#include "gui/devices/FunctionPages.h"
#include "gui/keys/KeyController.h"
#include "gui/keys/KeySetControl.h"
#include "gui/lighting/LightControl.h"
#include "gui/lighting/LightController.h"
#include "gui/macros/MacroControl.h"
#include "gui/macros/MacroController.h"
#include "gui/profiles/DeviceProfile.h"
#include "gui/profiles/ProfileController.h"
#include "gui/settings/KeyboardSettings.h"
#include "gui/settings/MouseSettings.h"
#include "gui/shoot/ShootControl.h"
#include "gui/ui/FreeMemory.h"
#include "gui/ui/KeyButtons.h"
#include "gui/ui/List.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// Charge states 0 to 2 map to text ids. Any other state returns null, and the battery line then
// shows the percentage alone.
const char* ChargeText(int state) {
    switch (state) {
        case 0:
            return "device_charge_full";
        case 1:
            return "device_charge_charging";
        case 2:
            return "device_charge_battery";
        default:
            return nullptr;
    }
}

}  // namespace

// Looks a control up by name among this page's descendants. Without a manager it returns null.
CControlUI* CTalvenUSBDevice::Sub(const char* name) const {
    return GetManager() ? GetManager()->FindSubControlByName(const_cast<CTalvenUSBDevice*>(this),
                                                             QLatin1String(name))
                        : nullptr;
}

// The found control is cached. The dynamic_cast on return yields null if the cached control is not
// a profile editor.
CDeviceProfileUI* CTalvenUSBDevice::ProfileItem() {
    if (!profileItem_)
        if (auto* item = dynamic_cast<CDeviceProfileUI*>(Sub("DeviceProfileItem")))
            profileItem_ = item;
    return dynamic_cast<CDeviceProfileUI*>(profileItem_.data());
}

CLightControlUI* CTalvenUSBDevice::LightItem() {
    if (!lightItem_)
        if (auto* item = dynamic_cast<CLightControlUI*>(Sub("LightControlItem"))) lightItem_ = item;
    return dynamic_cast<CLightControlUI*>(lightItem_.data());
}

// The power layout follows the model's status support only once a model is bound. Bind does the
// same for the other order, so the page and power item may be joined in either order.
void CTalvenUSBDevice::SetPowerItem(CMpDevicePowerUI* power) {
    power_ = power;
    if (power_ && model_) power_->ShowPowerLayout(model_->HasStatus() != 0);
}

// The model, host and sync engine must be set before BindParts, which dereferences the model and
// host without checking them.
void CTalvenUSBDevice::Bind(DeviceModel& model, IShellHost& host,
                            std::shared_ptr<SyncEngine> sync) {
    model_ = &model;
    host_ = &host;
    sync_ = std::move(sync);
    if (power_) power_->ShowPowerLayout(model.HasStatus() != 0);
    {
        // The page shows the stored profile from the start; the device's own state joins it
        // once it is connected. Only files are read here.
        auto lock = model.LockState();
        // Both steps run under the model's state lock. The name lists are loaded only when the
        // default light names are still empty, so binding again does not reload them.
        model.UseSelectedProfile();
        if (model.NameLists().defaultLightNames.empty()) model.LoadNameLists();
    }
    // A lazy page (the device's page is not shown yet; most are never shown when their device
    // is not there) is built and bound when it first shows. Until then it tells its entry and
    // power indicator what they show.
    if (HasDeferredChildren()) {
        // The deferred handler runs when the page first shows: it builds the children, binds them,
        // and then asks for unused memory to be released.
        SetDeferredHandler([this] {
            BuildDeferredChildren();
            BindParts();
            ReleaseFreeMemorySoon();
        });
        // Refresh runs even though the parts are not bound yet, so the entry's state text and the
        // power indicator are right from the start.
        Refresh();
        return;
    }
    BindParts();
}

// The order matters: the picture is bound before the controllers, the lighting controller before
// the editors, and Refresh runs before the onBound_ callback so the callback sees a filled page.
void CTalvenUSBDevice::BindParts() {
    DeviceModel& model = *model_;
    IShellHost& host = *host_;
    if (GetManager())
        picture_.Bind(*GetManager(), this, kind_, model.GetKeyCount(), model.GetLightCount());
    if (CDeviceProfileUI* profiles = ProfileItem()) {
        profiles->Bind(model, kind_);
        AddController(std::make_unique<ProfileController>(*profiles, model, host));
    }
    AddController(std::make_unique<FunctionTabController>(*this));
    // Kind 2 is the kind that gets the mouse settings and shoot controllers in BindEditors; its
    // settings open on the first view.
    if (kind_ == 2) SelectSettingsTab(0);
    CLightControlUI* light = KindHasFunctionPage(kind_, kLightingPage) ? LightItem() : nullptr;
    if (light) {
        light->SetDeviceKind(kind_);
        AddController(std::make_unique<LightController>(*light, model, *this, sync_));
    }
    // The other function pages' editors are built when one of them is first opened, all
    // together: a controller may work on more than one of them.
    const std::vector<CContainerUI*> deferred = DeferredParts();
    // With no deferred parts the editors are bound now. Otherwise each deferred part gets the same
    // handler, and BuildEditors returns early once the editors are bound, so only the first part
    // opened builds them all.
    if (deferred.empty()) BindEditors();
    for (CContainerUI* part : deferred)
        part->SetDeferredHandler([this] { BuildEditors(); });
    // A device without lights (the headset) opens on its first page of its own.
    if (const int first = FirstFunctionPage(kind_); first != kLightingPage)
        SelectFunctionPage(first);
    Refresh();
    if (onBound_) onBound_();
}

// A page is built once a model is bound and no child is still waiting to be built.
bool CTalvenUSBDevice::IsBuilt() const {
    return model_ && !HasDeferredChildren();
}

// The scan covers every descendant widget, not only direct children.
std::vector<CContainerUI*> CTalvenUSBDevice::DeferredParts() const {
    std::vector<CContainerUI*> parts;
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* box = dynamic_cast<CContainerUI*>(w); box && box->HasDeferredChildren())
            parts.push_back(box);
    return parts;
}

// Guarded by the same flag as BindEditors, so later deferred handlers return without doing
// anything.
void CTalvenUSBDevice::BuildEditors() {
    if (editorsBound_ || !model_) return;
    QElapsedTimer took;
    took.start();
    for (CContainerUI* part : DeferredParts())
        part->BuildDeferredChildren();
    BindEditors();
    Refresh();
    DebugLogf("device page %d: editors built in %lld ms", kind_, took.elapsed());
    ReleaseFreeMemorySoon();
}

// The flag is set before any controller is made, so a second call during binding returns at once.
// keys_ only points at the key controller; controllers_ owns it.
void CTalvenUSBDevice::BindEditors() {
    if (editorsBound_ || !model_ || !host_) return;
    editorsBound_ = true;
    DeviceModel& model = *model_;
    IShellHost& host = *host_;
    if (auto* editor = dynamic_cast<CKeySetControlUI*>(Sub("KeySetControlItem"))) {
        auto keys = std::make_unique<KeyController>(*editor, *this, model, host);
        keys_ = keys.get();
        AddController(std::move(keys));
    }
    if (kind_ == 1 && Sub("keyboard_settings_layout"))
        AddController(std::make_unique<KeyboardSettingsController>(*this, model, host));
    if (kind_ == 2) {
        AddController(CreateMouseSettingsController(*this, model, host));
        // The shoot editor may be absent and pass null. AddController drops a null controller, so
        // a factory that returns none adds nothing.
        AddController(CreateShootController(dynamic_cast<CShootControlUI*>(Sub("ShootControlItem")),
                                            model, host));
    }
    if (auto* macros = dynamic_cast<CMacroControlUI*>(Sub("MacroControlItem")))
        AddController(std::make_unique<MacroController>(*macros, *this, model, host));
}

void CTalvenUSBDevice::AddController(std::unique_ptr<PageController> controller) {
    if (controller) controllers_.push_back(std::move(controller));
}

// By index: a controller may join while the others are asked (a function tab's route builds
// the editors of the page it opens).
bool CTalvenUSBDevice::Route(const TNotifyUI& msg) {
    // The first controller that handles the message ends the search; later ones do not see it.
    for (size_t i = 0; i < controllers_.size(); ++i)
        if (controllers_[i]->Route(msg)) return true;
    return false;
}

// Unlike routing, every controller hears every finished operation.
void CTalvenUSBDevice::OnOperationDone(const OperationDone& done) {
    for (size_t i = 0; i < controllers_.size(); ++i)
        controllers_[i]->OnOperationDone(done);
}

bool CTalvenUSBDevice::OnShellTimer(int id) {
    for (size_t i = 0; i < controllers_.size(); ++i)
        if (controllers_[i]->OnShellTimer(id)) return true;
    return false;
}

bool CTalvenUSBDevice::OnHookEvent(int mode, const HookEvent& event) {
    for (size_t i = 0; i < controllers_.size(); ++i)
        if (controllers_[i]->OnHookEvent(mode, event)) return true;
    return false;
}

void CTalvenUSBDevice::OnLeaving() {
    for (size_t i = 0; i < controllers_.size(); ++i)
        controllers_[i]->OnLeaving();
}

// A model index inside the catalogue gives the catalogue's display name and model code. Otherwise
// the device's product name is shown with an empty code. Without a stored status, the battery
// shows the "unknown" text.
void CTalvenUSBDevice::Refresh() {
    if (!model_) return;
    const int index = model_->GetModelIndex();
    if (CControlUI* name = Sub("device_name")) {
        name->SetText(index >= 0 && size_t(index) < Models().size()
                          ? QString::fromUtf8(Models()[size_t(index)].displayName)
                          : QString::fromStdString(model_->GetProductName()));
    }
    if (CControlUI* code = Sub("device_model"))
        code->SetText(index >= 0 && size_t(index) < Models().size()
                          ? QString::fromUtf8(Models()[size_t(index)].modelCode)
                          : QString());
    ShowConnection();
    if (const auto status = model_->LastStatus())
        ShowStatus(*status);
    else if (CControlUI* battery = Sub("device_battery"))
        battery->SetText(
            CResourceManager::Instance().GetText(QStringLiteral("device_battery_unknown")));
    if (CControlUI* row = Sub("device_battery_row")) row->SetVisible(model_->HasStatus() != 0);
    RefreshKeyCaptions();
    for (size_t i = 0; i < controllers_.size(); ++i)
        controllers_[i]->Refresh();
}

CControlUI* CTalvenUSBDevice::GetSelectPanel() const {
    return picture_.GetSelectPanel();
}

// The page is stored before ShowFunctionPage and PaintPicture because the picture's look depends
// on whether the lighting page is shown.
void CTalvenUSBDevice::SelectFunctionPage(int page) {
    functionPage_ = page;
    if (CDeviceProfileUI* profiles = ProfileItem()) profiles->SelectFunctionTab(page);
    if (GetManager()) ShowFunctionPage(*GetManager(), this, kind_, page, picture_);
    PaintPicture();
}

// An index outside the views shows view 0. The options are still matched against the original
// index, so for t = 7 with three views, view 0 shows and no option is selected.
void CTalvenUSBDevice::SelectSettingsTab(int t) {
    auto* views = dynamic_cast<CTabLayoutUI*>(Sub("mouse_device_seting_layout"));
    if (views) views->SelectItem(t >= 0 && t < views->GetCount() ? t : 0);
    if (auto* options = dynamic_cast<CContainerUI*>(Sub("mouse_option_layout"))) {
        const QString chosen = QStringLiteral("mouse_device_seting_option_%1").arg(t);
        for (int i = 0; i < options->GetCount(); ++i)
            if (auto* option = dynamic_cast<COptionUI*>(options->GetItemAt(i)))
                option->Selected(IsControl(option->GetName(), qPrintable(chosen)), false);
    }
    PaintPicture();
}

// Keyboards, and only outside the lighting page, get the second argument set to true.
void CTalvenUSBDevice::PaintPicture() {
    if (!model_ || !model_->IsLightControlEnabled()) return;
    picture_.Paint(model_->LightColors(), kind_ == 1 && functionPage_ != kLightingPage);
}

// Only kinds 1 and 2 with a key table get captions. The name lists are copied under the state lock
// so the captions are built without holding it.
void CTalvenUSBDevice::RefreshKeyCaptions() {
    if (!model_ || (kind_ != 1 && kind_ != 2)) return;
    const auto* keys = FindCapability<KeyTableCapability>(*model_);
    if (!keys) return;
    std::vector<std::string> macroNames, modeNames, customNames;
    {
        auto lock = model_->LockState();
        macroNames = model_->NameLists().macroNames;
        modeNames = model_->NameLists().defaultLightNames;
        customNames = model_->NameLists().lightListNames;
    }
    picture_.MarkKey(selectedKey_);
    if (kind_ == 1) {
        picture_.ShowKeyboardCaptions(keys->GetKeyListCopy(), macroNames);
        return;
    }
    picture_.ShowMouseCaptions(keys->GetKeyListCopy(), macroNames,
                               dynamic_cast<CListUI*>(Sub("device_setkeyinfo_list")));
    // The logo tells the mode the whole mouse shows: one of its 12 built-in modes, or a custom
    // one after them.
    constexpr size_t kBuiltInModes = 12;
    // For example, mode 3 shows the translated text of default name 3, and mode 14 shows custom
    // name 2. A mode with no matching name leaves the logo tip empty.
    const size_t mode = model_->DeviceLight().SelectItem;
    std::string name;
    if (mode < kBuiltInModes && mode < modeNames.size())
        name = CResourceManager::Instance()
                   .GetText(QString::fromStdString(modeNames[mode]))
                   .toStdString();
    else if (mode >= kBuiltInModes && mode - kBuiltInModes < customNames.size())
        name = customNames[mode - kBuiltInModes];
    picture_.ShowLogoTip(name);
}

void CTalvenUSBDevice::SetSelectedKey(int position) {
    selectedKey_ = position;
    picture_.MarkKey(position);
}

// The checks run in order: a closed channel, then a device that does not answer, then receiver or
// cable. The same text id goes to the page and to the device list entry.
void CTalvenUSBDevice::ShowConnection() {
    if (!model_) return;
    const QString text = !model_->IsOpen()       ? QStringLiteral("device_connection_none")
                         : !model_->Answering()  ? QStringLiteral("device_not_answering")
                         : model_->ViaReceiver() ? QStringLiteral("device_connection_receiver")
                                                 : QStringLiteral("device_connection_cable");
    if (CControlUI* connection = Sub("device_connection")) {
        connection->SetResourceText(true);
        connection->SetText(text);
    }
    if (entry_) entry_->SetStateText(text);
}

void CTalvenUSBDevice::ShowStatus(const DeviceStatus& status) {
    if (power_) power_->ShowStatus(status.bytes.data(), status.bytes.size());
    CControlUI* battery = Sub("device_battery");
    if (!battery) return;
    // For example, battery 80 with charge state 1 gives "80%  ·  " followed by the text of
    // device_charge_charging.
    QString text = QStringLiteral("%1%").arg(status.Battery());
    if (const char* charge = ChargeText(status.ChargeState()))
        text +=
            QStringLiteral("  ·  ") + CResourceManager::Instance().GetText(QLatin1String(charge));
    battery->SetText(text);
}

// The element name is compared without regard to case. Unknown element names give nullptr.
CTalvenUSBDevice* CreateDevicePage(const QString& element) {
    auto is = [&element](const char* name) {
        return element.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("TalvenKeyboardDevice")) return new CTalvenKeyboardDevice;
    if (is("TalvenMouseDevice")) return new CTalvenMouseDevice;
    if (is("TalvenMousePadDevice")) return new CTalvenMousePadDevice;
    if (is("TalvenHS6533Device")) return new CTalvenHS6533Device;
    return nullptr;
}

}  // namespace tavro
