// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QStringList>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/platform/WorkerThread.h"

namespace tavro {

class MessagePort;

// The audio helper that feeds the music lighting: the window starts it, keeps it running from
// a worker slot (a second every time: is it connected to the message port? if not, start it
// again) and sends it its requests. The slot's body shares the guard, which the window revokes
// when it goes, so that a body that outlives the window touches nothing of it.
class AudioGuard {
  public:
    // `program` empty: no helper.
    AudioGuard(MessagePort* port, std::string program, QStringList arguments);

    // The helper is there to be started (an executable file).
    bool Installed() const;
    // Starts it; false when it could not be started.
    bool Launch() const;
    // The helper is connected to the message port.
    bool Connected() const;
    // Requests to the helper (the audio request message with wParam, lParam), when it is
    // connected.
    void Send(std::initializer_list<std::pair<int64_t, int64_t>> requests) const;

    // The body of the guard's worker slot.
    static WorkerThread::Body Body(std::shared_ptr<AudioGuard> guard);
    // The port goes away: nothing is sent or asked from now on. UI thread.
    void Revoke();

  private:
    void Guard(Event& stop);

    mutable std::mutex mutex_;  // port_
    MessagePort* port_;
    const std::string program_;
    const QStringList arguments_;
};

}  // namespace tavro
