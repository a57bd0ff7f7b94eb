// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/PowerEvents.h"

#include <QDBusConnection>

#include "core/platform/Diagnostics.h"

namespace tavro {

PowerEvents::PowerEvents(std::function<void(bool)> onPrepareForSleep, QObject* parent)
    : QObject(parent), onPrepareForSleep_(std::move(onPrepareForSleep)) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // listening_ is true only when the system bus is reachable and the subscription to logind's
    // PrepareForSleep succeeded. Otherwise the callback is never called.
    listening_ = bus.isConnected() &&
                 bus.connect(QStringLiteral("org.freedesktop.login1"),
                             QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"),
                             QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
    if (!listening_) DebugLog("power events: no system bus, suspend and resume go unnoticed");
}

// logind sends true before suspending and false after resuming. The value is passed on to the
// callback as it is.
void PowerEvents::PrepareForSleep(bool sleeping) {
    DebugLog(sleeping ? "power: suspend" : "power: resume");
    if (onPrepareForSleep_) onPrepareForSleep_(sleeping);
}

}  // namespace tavro
