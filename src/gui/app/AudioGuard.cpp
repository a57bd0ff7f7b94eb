// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/AudioGuard.h"

#include <unistd.h>

#include <QProcess>

#include "core/ipc/PortMessage.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Time.h"
#include "gui/app/MessagePort.h"

namespace tavro {

namespace {
// Keeps the audio helper running and passes requests to it over the message port. The worker body
// made by Body holds a shared reference to the guard and checks once a second, starting the helper
// when it is installed but not connected. Send and Connected read the port under the mutex, and
// Revoke clears it, so that afterwards nothing is sent and the loop no longer launches anything.
constexpr int kGuardPeriodMs = 1000;
constexpr uint32_t kStartGraceMs = 5000;  // a helper just started needs a moment to connect
}  // namespace

AudioGuard::AudioGuard(MessagePort* port, std::string program, QStringList arguments)
    : port_(port), program_(std::move(program)), arguments_(std::move(arguments)) {}

bool AudioGuard::Installed() const {
    return !program_.empty() && ::access(program_.c_str(), X_OK) == 0;
}

bool AudioGuard::Launch() const {
    const bool started = QProcess::startDetached(QString::fromStdString(program_), arguments_);
    DebugLogf("audio helper %s", started ? "started" : "could not be started");
    return started;
}

bool AudioGuard::Connected() const {
    std::lock_guard lock(mutex_);
    return port_ && port_->HasClient(kAudioHelperTitle);
}

void AudioGuard::Send(std::initializer_list<std::pair<int64_t, int64_t>> requests) const {
    std::lock_guard lock(mutex_);
    if (!port_ || !port_->HasClient(kAudioHelperTitle)) return;
    for (const auto& [w, l] : requests) {
        PortMessage m;
        m.name = kAudioRequestMessage;
        m.wParam = w;
        m.lParam = l;
        port_->SendTo(kAudioHelperTitle, m);
    }
}

void AudioGuard::Revoke() {
    std::lock_guard lock(mutex_);
    port_ = nullptr;
}

WorkerThread::Body AudioGuard::Body(std::shared_ptr<AudioGuard> guard) {
    return [guard = std::move(guard)](Event& stop) { guard->Guard(stop); };
}

void AudioGuard::Guard(Event& stop) {
    uint32_t lastLaunch = TickCount();
    // Starting from now means the loop's first launch comes at least five seconds after the body
    // starts, which gives a helper already started time to connect.
    while (!stop.Wait(kGuardPeriodMs)) {
        {
            std::lock_guard lock(mutex_);
            // While revoked, the loop only waits until stop is set.
            if (!port_) continue;  // the window is going
        }
        if (!Installed() || Connected()) continue;
        // Its start requests go out when it registers with the port.
        if (TickCount() - lastLaunch < kStartGraceMs) continue;
        Launch();
        lastLaunch = TickCount();
    }
    DebugLog("AudioDaemonThreadPrc stop");
}

}  // namespace tavro
