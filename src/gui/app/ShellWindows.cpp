// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's auxiliary windows (settings, about, music settings, skin) and what they
// change: the music settings with the audio helper's colour and tuning, and the background.

#include <unistd.h>

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "core/devices/DeviceModel.h"
#include "core/discovery/Catalogue.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Folders.h"
#include "gui/app/AboutWnd.h"
#include "gui/app/AudioGuard.h"
#include "gui/app/AudioRecord.h"
#include "gui/app/MainWnd.h"
#include "gui/app/MessagePort.h"
#include "gui/app/MusicWnd.h"
#include "gui/app/SetWnd.h"
#include "gui/app/SkinFrame.h"
#include "gui/devices/DevicePage.h"
#include "gui/ui/Controls.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

constexpr const char* kTuningSliders[3] = {"R_light_slider", "G_light_slider", "B_light_slider"};
constexpr const char* kTuningLabels[3] = {"R_light_label", "G_light_label", "B_light_label"};
constexpr const char* kTuningFormats[3] = {"R %1", "G %1", "B %1"};
// The helper's requests for the three tuning values.
constexpr int64_t kTuningRequests[3] = {6, 7, 8};

// The colour of the music settings goes to the helper as a copy of data with this number.
constexpr uint64_t kMusicColourDwData = 10;

// While a popup of this kind is open, the window keeps it; opening it again does nothing.
class PopupSlot {
  public:
    PopupSlot(CMainWnd& main, CMainWnd::Popup which, CPopupWnd& popup)
        : main_(main), which_(which) {
        main_.SetPopup(which_, &popup);
    }
    ~PopupSlot() { main_.SetPopup(which_, nullptr); }

  private:
    CMainWnd& main_;
    CMainWnd::Popup which_;
};

}  // namespace

void CMainWnd::PreparePopup(WindowImplBase& popup) {
    popup.SetDPI(pm_.GetDPI());
    if (!languageFont_.isEmpty()) popup.PaintManager().SetFontFamily(languageFont_);
}

// --- Settings and about ------------------------------------------------------------------

void CMainWnd::OpenSettingsWindow(bool centred) {
    if (popups_[size_t(Popup::Settings)]) return;
    CSetWnd wnd(*this);
    if (!wnd.Create()) {
        DebugLogf("settings window: %s", qPrintable(wnd.BuildErrors().join(QLatin1Char('\n'))));
        return;
    }
    PreparePopup(wnd);
    wnd.Fill(languageIndex_, Components());
    if (centred) {
        wnd.CenterWindow();
    } else {
        // Under the title bar's buttons, at the window's right.
        const QRect main = frameGeometry();
        wnd.move(main.right() + 1 - pm_.Scale(30) - wnd.width(), main.top() + pm_.Scale(60));
    }
    const PopupSlot slot(*this, Popup::Settings, wnd);
    wnd.ShowModal();
}

void CMainWnd::OpenAboutWindow() {
    if (popups_[size_t(Popup::About)]) return;
    CAboutWnd wnd(this);
    if (!wnd.Create()) {
        DebugLogf("about window: %s", qPrintable(wnd.BuildErrors().join(QLatin1Char('\n'))));
        return;
    }
    PreparePopup(wnd);
    wnd.CenterWindow();
    const PopupSlot slot(*this, Popup::About, wnd);
    wnd.ShowModal();
}

std::vector<ComponentRow> CMainWnd::Components() const {
    std::vector<ComponentRow> rows;
    for (const ModelInfo& model : Models()) {
        for (CDeviceOptionUI* entry : DeviceEntries()) {
            const DeviceModel* device = entry->IsShown() ? entry->GetModel() : nullptr;
            if (!device || CableKind(uint16_t(device->GetDeviceKind())) != model.values[0])
                continue;
            // The firmware's version, as its information block gives it; a device that did not
            // say is left out.
            const auto info = device->DeviceInfo();
            const unsigned version = info[1] | unsigned(info[2]) << 8;
            if (version == 0) continue;
            rows.push_back({QString::fromUtf8(model.displayName),
                            QStringLiteral("%1.%2")
                                .arg(version >> 8, 0, 16)
                                .arg(version & 0xFF, 2, 16, QLatin1Char('0'))});
            break;
        }
    }
    rows.push_back({QString::fromUtf8(kProductName), QStringLiteral(TAVRO_VERSION)});
    return rows;
}

void CMainWnd::OpenUrl(const QString& url) {
    if (url.isEmpty()) return;
    DebugLogf("opening %s", qPrintable(url));
    if (openUrl_) return openUrl_(url);
    QDesktopServices::openUrl(QUrl(url));
}

void CMainWnd::SetUrlOpener(std::function<void(const QString&)> open) {
    openUrl_ = std::move(open);
}

// --- Music settings, the audio helper's colour and tuning ----------------------------------

void CMainWnd::OpenMusicWindow() {
    if (popups_[size_t(Popup::Music)]) return;
    MusicWnd wnd(this);
    if (!wnd.Create()) {
        DebugLogf("music window: %s", qPrintable(wnd.BuildErrors().join(QLatin1Char('\n'))));
        return;
    }
    PreparePopup(wnd);
    wnd.SetSettings(music_.Get());
    wnd.CenterWindow();
    const PopupSlot slot(*this, Popup::Music, wnd);
    if (wnd.ShowModal() != 1) return;
    const MusicSettings settings = wnd.GetSettings();
    SendMusicColour(settings);
    music_.Set(settings);
    if (!music_.Save()) DebugLogf("music settings: %s not written", music_.UserPath().c_str());
}

void CMainWnd::LoadMusicSettings() {
    music_.Load();
    SendMusicColour(music_.Get());
}

void CMainWnd::ResetMusicSettings() {
    music_.Reset();
    // The helper follows, so that what it uses is what the settings say.
    SendMusicColour(music_.Get());
}

void CMainWnd::OnProfileReset() {
    ResetMusicSettings();
}

void CMainWnd::SendMusicColour(const MusicSettings& settings) {
    if (!port_ || !port_->HasClient(kAudioHelperTitle)) return;
    PortMessage m;
    m.name = kCopyDataMessage;
    m.wParam = ::getpid();
    m.hasData = true;
    m.dwData = kMusicColourDwData;
    m.data = EncodeMusicColour(settings);
    port_->SendTo(kAudioHelperTitle, m);
    DebugLog("2222222222");
}

bool CMainWnd::OnTuningSlider(const QString& name, int value) {
    const auto* found = std::find_if(std::begin(kTuningSliders), std::end(kTuningSliders),
                                     [&](const char* s) { return IsControl(name, s); });
    if (found == std::end(kTuningSliders)) return false;
    const int channel = int(found - std::begin(kTuningSliders));
    value = qBound(0, value, kTuningMax);
    tuning_[size_t(channel)] = value;
    if (audioGuard_) audioGuard_->Send({{kTuningRequests[channel], value}});
    // Every device page has the sliders; they all show the helper's one value.
    const QString slider = QLatin1String(kTuningSliders[channel]);
    const QString label = QLatin1String(kTuningLabels[channel]);
    const QString text = QString::fromLatin1(kTuningFormats[channel]).arg(value);
    pm_.ForEachControl([&](CControlUI* control) {
        if (control->GetName() == label) control->SetText(text);
        if (control->GetName() != slider) return;
        if (auto* s = dynamic_cast<CSliderUI*>(control); s && s->GetValue() != value)
            s->SetValue(value);
    });
    return true;
}

void CMainWnd::ShowAudioLevels(const std::string& block) {
    CTalvenUSBDevice* page = SelectedDevice();
    if (!page) return;
    auto* display =
        pm_.FindSubControlByName<CAudioRecordUI>(page, QStringLiteral("audio_level_display"));
    if (!display || !display->Widget()->isVisible()) return;
    display->SetLevels({reinterpret_cast<const uint8_t*>(block.data()), block.size()});
}

// --- Background ----------------------------------------------------------------------------

void CMainWnd::OpenSkinWindow() {
    if (skinFrame_) {
        skinFrame_->close();
        return;
    }
    auto* frame = new CSkinFrame(*this);
    if (!frame->Create()) {
        DebugLogf("skin window: %s", qPrintable(frame->BuildErrors().join(QLatin1Char('\n'))));
        delete frame;
        return;
    }
    PreparePopup(*frame);
    // Its right edge under the button's right edge, its top at the button's bottom.
    if (CControlUI* button = FindControl(QStringLiteral("skinbtn"))) {
        const QWidget* w = button->Widget();
        const QPoint bottomRight = w->mapToGlobal(QPoint(w->width(), w->height()));
        frame->move(bottomRight.x() - frame->width(), bottomRight.y());
    }
    skinFrame_ = frame;
    frame->show();
}

bool CMainWnd::ShowSkin(const SkinChoice& choice) {
    if (choice.kind == SkinChoice::Kind::Colour) {
        ApplySkinChange(true, QColor::fromRgba(choice.colour), {});
        return true;
    }
    QString image = QString::fromStdString(choice.image);
    const QString path = CResourceManager::Instance().ResolvePath(image);
    // A file name with '=' or blanks at its ends is given in the quoted form of the skin's
    // image attributes; one with a quote cannot be.
    const bool quoted = image.contains(QLatin1Char('=')) || image != image.trimmed();
    if ((quoted && image.contains(QLatin1Char('\''))) || !QImageReader(path).canRead()) {
        DebugLogf("background %s cannot be drawn; the skin's own is shown", qPrintable(path));
        ApplySkinChange(false, {}, QString::fromLatin1(kDefaultSkinImage));
        return false;
    }
    if (quoted) image = QStringLiteral("file='%1'").arg(image);
    ApplySkinChange(false, {}, image);
    return true;
}

void CMainWnd::ChooseSkin(const SkinChoice& choice) {
    if (!ShowSkin(choice)) return;
    if (!WriteSkinChoice(SkinChoicePath(), choice))
        DebugLogf("background choice: %s not written", SkinChoicePath().c_str());
}

void CMainWnd::ChooseCustomSkinImage() {
    const QString path =
        QFileDialog::getOpenFileName(this, {}, {}, QStringLiteral("(*.png) (*.png);;(*.*) (*)"));
    if (path.isEmpty()) return;
    SkinChoice choice;
    choice.kind = SkinChoice::Kind::Image;
    choice.image = QFileInfo(path).absoluteFilePath().toStdString();
    ChooseSkin(choice);
}

void CMainWnd::ApplyStoredSkin() {
    ShowSkin(ReadSkinChoice(SkinChoicePath()));
}

}  // namespace tavro
