// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/CommandHost.h"

#include <json/json.h>

#include <mutex>
#include <ostream>
#include <streambuf>

#include "core/commands/Commands.h"
#include "core/devices/DeviceWorker.h"
#include "core/hub/DeviceHub.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Event.h"
#include "gui/app/MessagePort.h"

namespace tavro {

using commands::Command;
using commands::CommandLine;
using commands::Context;
using commands::kCommandOutput;
using commands::kCommandRequest;
using commands::kExitFailed;
using commands::Where;

namespace {

constexpr int kStopMs = 3000;  // a command ends by its devices' time-outs at the latest

// The command's output: every line (or a full buffer) goes to the client as it is written.
class ClientStream : public std::streambuf {
  public:
    explicit ClientStream(std::function<void(std::string)> send) : send_(std::move(send)) {}
    ~ClientStream() override { Flush(); }
    void Flush() {
        if (text_.empty()) return;
        send_(std::move(text_));
        text_.clear();
    }

  protected:
    int overflow(int c) override {
        if (c == EOF) return c;
        text_ += char(c);
        if (c == '\n' || text_.size() >= 4096) Flush();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text_.append(s, size_t(n));
        if (text_.find('\n') != std::string::npos || text_.size() >= 4096) Flush();
        return n;
    }
    int sync() override {
        Flush();
        return 0;
    }

  private:
    std::function<void(std::string)> send_;
    std::string text_;
};

std::string ExitBody(int code) {
    Json::Value v(Json::objectValue);
    v["exit"] = code;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, v);
}

}  // namespace

// What the command thread shares with the host: the hub, the queue of commands, and the way
// back to the UI thread, which the host revokes when it goes.
struct CommandHost::Shared {
    std::shared_ptr<DeviceHub> hub;
    std::mutex mutex;
    QObject* target = nullptr;   // the host, while it lives
    std::weak_ptr<Run> current;  // the command running now
    DeviceWorker queue{"commands"};

    // Runs `task` on the UI thread, unless the host is gone.
    void ToUi(std::function<void()> task) {
        std::lock_guard lock(mutex);
        if (target) QMetaObject::invokeMethod(target, std::move(task), Qt::QueuedConnection);
    }
};

// One command on its way: the stop event a waiting command ends on, set when its client goes.
struct CommandHost::Run : public commands::RunningProgram {
    Run(std::shared_ptr<Shared> s, std::shared_ptr<PortExchange> e)
        : shared(std::move(s)), exchange(std::move(e)) {}
    DeviceHub& Hub() override { return *shared->hub; }
    Event& Cancel() override { return cancel; }

    // From the command thread: what the command wrote (lParam 1 output, 2 errors).
    void Output(int which, std::string text) {
        shared->ToUi([exchange = exchange, which, text = std::move(text)] {
            PortMessage m;
            m.name = kCommandOutput;
            m.wParam = exchange->Id();
            m.lParam = which;
            m.hasData = true;
            m.data = text;
            exchange->Send(m);
        });
    }

    std::shared_ptr<Shared> shared;
    std::shared_ptr<PortExchange> exchange;  // UI thread only
    Event cancel{true, false};
};

CommandHost::CommandHost(MessagePort& port, std::shared_ptr<DeviceHub> hub)
    : shared_(std::make_shared<Shared>()) {
    shared_->hub = std::move(hub);
    shared_->target = this;
    // The queue's thread holds what the commands use.
    shared_->queue.SetThreaded(shared_->hub);
    port.SetExchangeHandler(
        kCommandRequest, [this](const std::string& body, std::shared_ptr<PortExchange> exchange) {
            CommandLine line;
            if (!commands::DecodeCommandLine(body, &line))
                return exchange->Reply(kPortBadRequest, R"({"error":"not a command line"})");
            const Command* command = commands::FindCommand(line.command);
            if (!command || command->where != Where::kProgram)
                return exchange->Reply(kPortBadRequest,
                                       R"({"error":"not a command the program runs"})");
            auto run = std::make_shared<Run>(shared_, exchange);
            exchange->OnGone([run] { run->cancel.Set(); });
            DebugLogf("command host: tavroctl %s", line.command.c_str());
            shared_->queue.Post(DeviceOp::kCommand, [run, line, command] {
                {
                    std::lock_guard lock(run->shared->mutex);
                    run->shared->current = run;
                }
                int code = kExitFailed;
                {
                    ClientStream outBuffer([run](std::string t) { run->Output(1, std::move(t)); });
                    ClientStream errBuffer([run](std::string t) { run->Output(2, std::move(t)); });
                    std::ostream out(&outBuffer), err(&errBuffer);
                    Context context(out, err);
                    context.json = line.json;
                    context.kind = line.kind;
                    context.kindGiven = line.kindGiven;
                    context.program = run.get();
                    DeviceHub& hub = *run->shared->hub;
                    if (command->run == commands::RunWatch) {
                        // It only listens: the devices go on working meanwhile.
                        code = command->run(context, line.args);
                    } else {
                        // The devices to the command, after what they are doing now.
                        std::vector<std::unique_ptr<DeviceWorker::Parked>> parked;
                        for (DeviceModel* d : hub.Devices())
                            parked.push_back(d->Park());
                        code = command->run(context, line.args);
                        // The pages show what the command changed.
                        for (DeviceModel* d : hub.Devices())
                            d->RefreshPage();
                    }
                    out.flush();
                    err.flush();
                }
                run->shared->ToUi([run, code] { run->exchange->Reply(kPortOk, ExitBody(code)); });
            });
        });
}

CommandHost::~CommandHost() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->target = nullptr;
        if (auto run = shared_->current.lock()) run->cancel.Set();
    }
    shared_->queue.Stop(kStopMs);
}

}  // namespace tavro
