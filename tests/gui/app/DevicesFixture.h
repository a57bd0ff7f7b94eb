// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The main window on the program's device hub with virtual devices, and what its tests do with
// the pages: answer prompts, click controls.

#include <QApplication>
#include <QTimer>

#include "core/devices/KeyboardModel.h"
#include "core/hid/VirtualHidBackend.h"
#include "gui/app/AppDeviceHub.h"
#include "gui/app/AppTestSupport.h"
#include "gui/devices/DeviceOption.h"
#include "gui/devices/DevicePage.h"
#include "gui/ui/MsgWnd.h"
#include "sim/VirtualDevice.h"

namespace tavro::test {

// The window on the program's hub, with a virtual keyboard, mouse and mouse pad on their
// cables.
class Devices : public WindowFixture {
  protected:
    Devices()
        : keyboard(VirtualDevice::Create(SimKind::Keyboard, backend)),
          mouse(VirtualDevice::Create(SimKind::Mouse, backend)),
          pad(VirtualDevice::Create(SimKind::MousePad, backend)),
          hub(backend) {}
    IDeviceHub& Hub() override { return hub; }

    CDeviceOptionUI* Entry(int kind) {
        for (CDeviceOptionUI* e : wnd->DeviceEntries())
            if (e->GetKindCode() == kind) return e;
        return nullptr;
    }
    // The page of a device, built (a page is built when it first shows; the tests look at the
    // pages of devices not shown as well).
    CTalvenUSBDevice* Page(int kind) {
        CDeviceOptionUI* e = Entry(kind);
        CTalvenUSBDevice* page = e ? e->GetDevice() : nullptr;
        if (page) page->NeedChildren();
        return page;
    }
    KeyboardModel* Keyboard() { return dynamic_cast<KeyboardModel*>(Page(kKindKeyboard)->Model()); }
    int ShownEntries() {
        int n = 0;
        for (CDeviceOptionUI* e : wnd->DeviceEntries())
            n += e->IsShown() ? 1 : 0;
        return n;
    }
    // The keyboard selected, connected and read.
    void KeyboardReady() {
        ASSERT_TRUE(Until([&] { return ShownEntries() == 3; }));
        Entry(kKindKeyboard)->Select(true);
        // Connected: read, its light thread running, and its entry told.
        ASSERT_TRUE(Until([&] {
            return Keyboard()->RecordRead() && Keyboard()->LightThreadRunning() &&
                   Entry(kKindKeyboard)->HasConnected();
        }));
    }
    CControlUI* PageControl(int kind, const char* name) {
        return wnd->PaintManager().FindSubControlByName(Page(kind), QLatin1String(name));
    }

    std::shared_ptr<VirtualHidBackend> backend = std::make_shared<VirtualHidBackend>();
    std::unique_ptr<VirtualDevice> keyboard, mouse, pad;
    AppDeviceHub hub;
};

// Answers the next `boxes` message boxes as soon as they show: 1 accepts, 0 declines. Records
// their texts.
class PromptAnswer : public QObject {
  public:
    explicit PromptAnswer(int answer, int boxes = 1) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, answer, boxes, timer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = dynamic_cast<CMsgWnd*>(w);
                if (!box || !box->isVisible()) continue;
                texts.append(box->FindControl(QStringLiteral("MessageText"))->GetRawText());
                text = texts.first();
                if (texts.size() == boxes) timer->stop();
                box->Close(answer);
                return;
            }
        });
        timer->start(10);
    }
    QString text;
    QStringList texts;
};

inline void Click(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control->Widget(), Qt::LeftButton, {}, control->Widget()->rect().center());
}

}  // namespace tavro::test
