// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/devices/DeviceOption.h"

#include "core/devices/DeviceModel.h"
#include "core/discovery/Catalogue.h"
#include "core/platform/Diagnostics.h"
#include "gui/devices/DevicePage.h"
#include "gui/ui/Controls.h"
#include "gui/ui/PaintManager.h"

namespace tavro {

namespace {

// Image prefix and name text of a kind; an empty prefix keeps the images.
struct KindLook {
    // Stem of the icon file names, joined with a state in Image(). It is null when the kind and
    // variant have no look of their own.
    const char* prefix;
    // Text id put on the name label with resource text switched on.
    const char* nameText;
};

// Mouse pad variant 1 gets the soft look and variant 0 the hard one. Any other mouse pad variant
// returns a null pair, so SetKind keeps the images and name already shown. Code 4 shares the
// headset look, and codes matched by no case fall back to the unknow_device look.
KindLook LookOf(int kindCode, int variant) {
    switch (kindCode) {
        case kKindKeyboard:
            return {"kb_device", "kb_device_name_text"};
        case kKindMouse:
            return {"ms_device", "ms_device_name_text"};
        case kKindMousePad:
            if (variant == 1) return {"soft_mp_device", "soft_mp_device_name_text"};
            if (variant == 0) return {"hard_mp_device", "hard_mp_device_name_text"};
            return {nullptr, nullptr};
        case 4:
        case kKindHeadset:
            return {"hd_device", "hd_device_name_text"};
        case 5:
            return {"hub_device", "hub_device_name_text"};
        default:
            return {"unknow_device", "unknow_device_name_text"};
    }
}

// For example, prefix "kb_device" and state "selected" give
// "common/device_ico/kb_device_selected.png".
QString Image(const QString& prefix, const char* state) {
    return QStringLiteral("common/device_ico/%1_%2.png").arg(prefix, QLatin1String(state));
}

}  // namespace

// The toggle handler shows the bound pages only when the option turns on. It updates activity in
// both directions, so leaving the entry also stops the device computing colours for a picture no
// longer seen. ApplyImages runs last, once the option control can be found.
void CDeviceOptionUI::DoInit() {
    // The name lies over the option: a click on it selects the device all the same.
    if (CLabelUI* name = NameLabel()) name->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (COptionUI* select = SelectOption())
        QObject::connect(select, &QAbstractButton::toggled, this, [this](bool on) {
            if (on) ShowBoundPages();
            UpdateActivity();
        });
    ApplyImages();
}

// The lookup is cached in a QPointer and retried on every call until a manager exists and the
// control is found. If the control is destroyed, the pointer clears and the next call looks it up
// again.
COptionUI* CDeviceOptionUI::SelectOption() {
    if (!select_ && GetManager())
        select_ =
            GetManager()->FindSubControlByName<COptionUI>(this, QStringLiteral("device_select"));
    return select_;
}

COptionUI* CDeviceOptionUI::SynchroOption() {
    if (!synchro_ && GetManager())
        synchro_ = GetManager()->FindSubControlByName<COptionUI>(
            this, QStringLiteral("synchro_device_select"));
    return synchro_;
}

CLabelUI* CDeviceOptionUI::NameLabel() {
    if (!name_ && GetManager())
        name_ = GetManager()->FindSubControlByName<CLabelUI>(this,
                                                             QStringLiteral("device_select_name"));
    return name_;
}

// The codes are stored even when LookOf has no look for them; in that case images and name text
// stay as they were. The prefix is stored before ApplyImages because ApplyImages builds the file
// names from it.
void CDeviceOptionUI::SetKind(int kindCode, int variant) {
    kindCode_ = kindCode;
    variant_ = variant;
    const KindLook look = LookOf(kindCode, variant);
    if (!look.prefix) return;
    imagePrefix_ = QLatin1String(look.prefix);
    ApplyImages();
    if (CLabelUI* name = NameLabel()) {
        name->SetResourceText(true);
        name->SetText(QLatin1String(look.nameText));
    }
}

// Does nothing until the select option exists. A synchronised entry uses the synchro states: for a
// prefix of "ms_device", the normal image becomes common/device_ico/ms_device_synchro_normal.png.
void CDeviceOptionUI::ApplyImages() {
    COptionUI* select = SelectOption();
    if (!select) return;
    const bool synchro = IsSynchronised();
    const QString normal = Image(imagePrefix_, synchro ? "synchro_normal" : "normal");
    const QString selected = Image(imagePrefix_, synchro ? "synchro_selected" : "selected");
    select->SetAttribute(QStringLiteral("foreimage"), normal);
    select->SetAttribute(QStringLiteral("selectedforeimage"), selected);
}

void CDeviceOptionUI::BindPage(const QString& layoutName, int index) {
    pageLayout_ = layoutName;
    pageIndex_ = index;
}

// A negative index leaves the stored power page unchanged. This method therefore cannot set the
// page back to -1, though an unset page still hides the power layout in ShowBoundPages.
void CDeviceOptionUI::SetPowerSwitch(const QString& name, int index) {
    powerSwitch_ = name;
    if (index >= 0) powerIndex_ = index;
}

void CDeviceOptionUI::SetGroup(const QString& group) {
    if (COptionUI* select = SelectOption()) select->SetGroup(group);
}

void CDeviceOptionUI::SetName(const QString& text) {
    if (CLabelUI* name = NameLabel()) name->SetText(text);
}

void CDeviceOptionUI::SetStateText(const QString& textId) {
    if (!GetManager()) return;
    if (CControlUI* state =
            GetManager()->FindSubControlByName(this, QStringLiteral("device_select_state"))) {
        state->SetResourceText(true);
        state->SetText(textId);
    }
}

void CDeviceOptionUI::SetDevice(CTalvenUSBDevice* device) {
    device_ = device;
    if (device) device->SetOptionItem(this);
}

DeviceModel* CDeviceOptionUI::GetModel() const {
    return device_ ? device_->Model() : nullptr;
}

void CDeviceOptionUI::SetVisible(bool visible) {
    shown_ = visible;
    CHorizontalLayoutUI::SetVisible(visible);
}

// Re-selecting an option that is already selected leaves its state unchanged, so the DoInit toggle
// handler is not relied on to show the pages. They are shown here first.
void CDeviceOptionUI::Select(bool selected) {
    COptionUI* select = SelectOption();
    if (!select) return;
    if (selected && select->IsSelected()) ShowBoundPages();  // shown again after a hide
    select->Selected(selected, false);
}

// Reads only the cached pointer: it is false until SelectOption has found the control.
bool CDeviceOptionUI::IsSelected() const {
    return select_ && select_->IsSelected();
}

// The page layout switches only for a bound index of 0 or more. The power layout is hidden when
// this device has no power page, and otherwise it is shown on that page.
void CDeviceOptionUI::ShowBoundPages() {
    CPaintManagerUI* pm = GetManager();
    if (!pm) return;
    if (auto* pages = pm->FindControl<CTabLayoutUI>(pageLayout_))
        if (pageIndex_ >= 0) pages->SelectItem(pageIndex_);
    if (auto* power = pm->FindControl<CTabLayoutUI>(powerSwitch_)) {
        power->SetVisible(powerIndex_ >= 0);
        if (powerIndex_ >= 0) power->SelectItem(powerIndex_);
    }
}

// The images are reapplied because the synchro option's state decides which image set is used.
void CDeviceOptionUI::ShowSynchroOption(bool show) {
    if (COptionUI* synchro = SynchroOption()) synchro->SetVisible(show);
    ApplyImages();
}

void CDeviceOptionUI::MarkSynchronised(bool on) {
    if (COptionUI* synchro = SynchroOption()) synchro->Selected(on, true);
    ApplyImages();
}

// Like IsSelected, it is false until SynchroOption has cached the control.
bool CDeviceOptionUI::IsSynchronised() const {
    return synchro_ && synchro_->IsSelected();
}

// --- Timers -----------------------------------------------------------------------------

void CDeviceOptionUI::Arm(int id, int ms) {
    // Without a manager, no timer is set and nothing reports it.
    if (GetManager()) GetManager()->SetTimer(this, id, ms);
}

bool CDeviceOptionUI::IsTimerRunning(int id) const {
    // The const_cast is there only because the manager's timer query takes a non-const control.
    return GetManager() && GetManager()->IsTimerRunning(const_cast<CDeviceOptionUI*>(this), id);
}

void CDeviceOptionUI::StartConnectionTimer() {
    Arm(kTimerConnect, kConnectMs);
}

// A device whose command channel is closed gets no link watch; OnConnected asks for it once
// connected.
void CDeviceOptionUI::StartLinkTimer(int ms) {
    DeviceModel* model = GetModel();
    if (model && model->IsOpen()) Arm(kTimerLink, ms);
}

void CDeviceOptionUI::StartSyncRequestTimer() {
    Arm(kTimerSyncRequest, kSyncRequestMs);
}

// KillTimer without an id removes every timer of this entry. Stopping the watch afterwards keeps
// the device from computing colours with no paint timer left to use them.
void CDeviceOptionUI::StopTimers() {
    if (GetManager()) GetManager()->KillTimer(this);
    SetWatching(false);
}

// The panel's widget is held in a QPointer, so the picture counts as unseen once the widget is
// destroyed. Updating activity right away starts the paint for an entry that is already selected.
void CDeviceOptionUI::SetSelectPanel(CControlUI* panel) {
    selectPanel_ = panel ? panel->Widget() : nullptr;
    UpdateActivity();
}

// Every condition must hold: an open device, a live preview panel, a page, a selected entry, and a
// host window that is both exposed and active.
bool CDeviceOptionUI::PictureSeen() const {
    const DeviceModel* model = GetModel();
    return model && model->IsOpen() && selectPanel_ && device_ && IsSelected() && host_ &&
           host_->IsWindowExposed() && host_->IsWindowActive();
}

// The model is told only about changes, so the paint timer's repeated calls cost nothing when
// nothing changed. Without a model, the flag is not touched.
void CDeviceOptionUI::SetWatching(bool watching) {
    DeviceModel* model = GetModel();
    if (!model || watching == watching_) return;
    watching_ = watching;
    model->SetLightWatched(watching);
}

// The paint is armed at the short first delay only when no paint timer is running, so repeated
// calls do not keep pushing the next frame back. A streamed device keeps painting even when its
// picture is unseen.
void CDeviceOptionUI::UpdateActivity() {
    DeviceModel* model = GetModel();
    if (!model) return;
    const bool seen = PictureSeen();
    SetWatching(seen);
    if (model->IsOpen() && (seen || model->StreamsLights()) && !IsTimerRunning(kTimerPaint))
        Arm(kTimerPaint, kFirstPaintMs);
}

// The host addresses entries by their position in the parent container. An entry whose parent is
// not a container cannot be shown or hidden this way.
void CDeviceOptionUI::RequestVisible(bool visible) {
    if (!host_) return;
    auto* list = dynamic_cast<CContainerUI*>(GetParent());
    if (list) host_->SetEntryVisible(list->GetItemIndex(this), visible);
}

void CDeviceOptionUI::OnTimer(int id) {
    // The paint repeats; it stops itself when nothing needs it.
    if (GetManager() && id != kTimerPaint) GetManager()->KillTimer(this, id);
    // A missing model leaves the fired timer killed (for every timer except the paint) and does
    // nothing else.
    DeviceModel* model = GetModel();
    if (!model) return;
    switch (id) {
        case kTimerPaint:
            OnPaintTimer();
            break;
        case kTimerConnect:
            OnConnectTimer();
            break;
        case kTimerSyncRequest:
            // The sync request is read on the device's command worker, not on the UI thread.
            model->Post(DeviceOp::kSyncRequest, [](DeviceModel& d) {
                d.OnSyncRequest();
                return OperationDone{};
            });
            break;
        case kTimerStatus:
            OnStatusTimer();
            break;
        case kTimerLink:
            OnLinkTimer();
            break;
        default:
            break;
    }
}

// Each timer posts its operation to the device's command worker and goes on; the outcome comes
// back through OnOperationDone.

void CDeviceOptionUI::OnPaintTimer() {
    // OnTimer has already returned when there is no model, so the dereference is covered.
    DeviceModel& model = *GetModel();
    const bool seen = PictureSeen();
    SetWatching(seen);
    const bool streams = model.StreamsLights();
    // This is the paint's only stop: a closed device, or one neither streamed nor seen.
    if (!model.IsOpen() || (!streams && !seen)) {
        if (GetManager()) GetManager()->KillTimer(this, kTimerPaint);
        return;
    }
    // A frame still on its way is not joined by another: a device that answers slowly gets
    // fewer frames instead of a growing queue.
    if (streams && model.PendingOperations(DeviceOp::kPaintLights) == 0)
        model.Post(DeviceOp::kPaintLights, [](DeviceModel& d) {
            d.PaintLights();
            return OperationDone{};
        });
    // The page's picture follows the lights while it can be seen; it repaints what changed.
    // The light thread brings the colours up to date for the next frame.
    if (seen) {
        // The frame request comes before PaintPicture so that the colour thread works on the
        // following frame while this one paints.
        model.RequestLightFrame();
        device_->PaintPicture();
    }
    Arm(kTimerPaint, kPaintMs);  // the same timer, at its steady pace after the first paint
}

// While a connect is still queued or running, the timer does not post another and is not re-armed.
// The answer of the pending connect decides what happens next, through OnConnected.
void CDeviceOptionUI::OnConnectTimer() {
    DeviceModel& model = *GetModel();
    if (model.PendingOperations(DeviceOp::kConnect) > 0) return;
    model.Post(DeviceOp::kConnect, [](DeviceModel& d) {
        OperationDone done;
        done.result = d.Connect();
        return done;
    });
}

// The poll repeats every 5000 ms only while the model reports a status. A device without one is
// polled once and the timer is not armed again.
void CDeviceOptionUI::OnStatusTimer() {
    DeviceModel& model = *GetModel();
    if (model.PendingOperations(DeviceOp::kPollStatus) == 0)
        model.Post(DeviceOp::kPollStatus, [](DeviceModel& d) {
            d.PollStatus();
            return OperationDone{};
        });
    if (model.HasStatus()) Arm(kTimerStatus, kStatusMs);
}

// A device not on a receiver ends the link watch here, without posting or re-arming.
void CDeviceOptionUI::OnLinkTimer() {
    DeviceModel& model = *GetModel();
    if (!model.ViaReceiver()) return;
    if (model.PendingOperations(DeviceOp::kLinkCheck) == 0)
        model.Post(DeviceOp::kLinkCheck, [](DeviceModel& d) {
            OperationDone done;
            // The result is 1 only when the channel is open and IsLinked returns exactly 1; every
            // other value counts as unlinked.
            done.result = d.IsOpen() && d.IsLinked() == 1 ? 1 : 0;
            return done;
        });
    Arm(kTimerLink, kLinkMs);
}

void CDeviceOptionUI::OnOperationDone(const OperationDone& done) {
    DeviceModel* model = GetModel();
    if (!model) return;
    switch (done.op) {
        case DeviceOp::kConnect:
            OnConnected(*model, done.result == 1);
            break;
        case DeviceOp::kLinkCheck:
            if (!model->ViaReceiver()) break;
            // Visibility changes only on a transition. A link coming back shows the entry and
            // polls the status at once, so the battery does not wait for the next 5000 ms poll. A
            // link lost while the entry is shown hides it.
            if (done.result == 1 && !shown_) {
                RequestVisible(true);
                if (model->HasStatus())
                    model->Post(DeviceOp::kPollStatus, [](DeviceModel& d) {
                        d.PollStatus();
                        return OperationDone{};
                    });
            } else if (done.result != 1 && shown_) {
                DebugLog("device list: the wireless device is not linked; its entry is hidden");
                RequestVisible(false);
            }
            break;
        default:
            break;
    }
    // An operation may have switched the device into or out of a streamed mode.
    if (done.op != DeviceOp::kPaintLights && done.op != DeviceOp::kConnect) UpdateActivity();
}

// On failure, the retry counter wraps: with a limit of 20, the 20th failure brings it back to 0.
// The connect is retried every 3000 ms with the entry hidden. On success, the paint starts at 5
// ms, the status poll at 50 ms if the device has one, and the link watch at 2000 ms for a device
// on a receiver.
void CDeviceOptionUI::OnConnected(DeviceModel& model, bool linked) {
    const bool viaReceiver = model.ViaReceiver();
    if (!linked) {
        // The wireless device is off or out of reach: its entry waits hidden.
        linkRetries_ = (linkRetries_ + 1) % kLinkRetryLimit;
        if (shown_) RequestVisible(false);
        Arm(kTimerConnect, kLinkMs);
        return;
    }
    if (viaReceiver) RequestVisible(true);
    linkRetries_ = 0;
    connected_ = true;
    Arm(kTimerPaint, kFirstPaintMs);
    if (model.HasStatus() && model.IsOpen()) Arm(kTimerStatus, kFirstStatusMs);
    if (viaReceiver) StartLinkTimer(2000);
}

}  // namespace tavro
