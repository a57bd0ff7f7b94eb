// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <functional>

namespace tavro {

// Suspend and resume, from logind's PrepareForSleep signal on the system bus. Without a
// system bus (containers, some sessions) there are simply no such events.
class PowerEvents : public QObject {
    Q_OBJECT
  public:
    explicit PowerEvents(std::function<void(bool sleeping)> onPrepareForSleep,
                         QObject* parent = nullptr);
    bool IsListening() const { return listening_; }

  private slots:
    void PrepareForSleep(bool sleeping);

  private:
    std::function<void(bool)> onPrepareForSleep_;
    bool listening_ = false;
};

}  // namespace tavro
