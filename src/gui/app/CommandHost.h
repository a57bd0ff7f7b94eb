// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace tavro {

class DeviceHub;
class MessagePort;

// Carries out the commands tavroctl hands the running program (the port request
// "tavroctl.run"): one at a time, on a thread of its own, with the command code tavroctl runs
// on its own, against the program's devices. While a command runs the devices' workers are
// parked, so that its commands come in their order; afterwards the pages show the devices
// again. What the command writes goes to tavroctl as it is written; the reply carries its exit
// code. A watch ends when its client goes away.
class CommandHost : public QObject {
  public:
    CommandHost(MessagePort& port, std::shared_ptr<DeviceHub> hub);
    // Ends a running command (its client hears nothing more) within a bound.
    ~CommandHost() override;

  private:
    struct Run;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tavro
