// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl watch: the devices' events, status and hot-plug as they arrive, until Ctrl-C, a
// time limit or a number of lines.

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <thread>

#include "core/commands/Session.h"
#include "core/hub/OwnerLoop.h"

namespace tavro::commands {

// Blocks the stop signals in the calling thread and keeps the old mask; threads started afterwards
// inherit the block, so only sigwait receives these signals.
BlockedStopSignals::BlockedStopSignals() {
    const sigset_t set = Set();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

// Puts back the mask that was in force before the constructor ran.
BlockedStopSignals::~BlockedStopSignals() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

// The same set serves for blocking and for sigwait; SIGUSR1 is in it so RunWatch can wake the
// signal thread without ending the watch.
sigset_t BlockedStopSignals::Set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    return set;
}

namespace {

constexpr int kLinkWatchMs = 3000;   // as the device list entry watches a receiver's link
constexpr int kStatusPollMs = 5000;  // and polls the battery
// Delay between a device asking for resynchronisation and the watcher reading and printing its
// state.
constexpr int kSyncDelayMs = 50;

// Everything runs on the thread that runs the loop; the devices' listeners only post to it.
// On its own it scans, polls and reads the devices itself; in the running program it only
// listens to the program's devices, which the program drives (`inProgram`).
class Watcher : public HubListener, public DeviceListener {
  public:
    // maxLines of 0 means no limit, because Print counts lines only when maxLines_ > 0.
    Watcher(Context& context, OwnerLoop& loop, Event& stop, long maxLines)
        : context_(context), loop_(loop), stop_(stop), maxLines_(maxLines) {}

    // The program's devices, which its own hub drives.
    void ListenTo(const std::vector<DeviceModel*>& devices) {
        // Turns off the watcher's own state reads after sync requests and turns on reporting from
        // OperationDone.
        inProgram_ = true;
        // Registers as listener on each device, exactly as if the hub had just created it.
        for (DeviceModel* d : devices)
            OnDeviceCreated(*d);
    }

    // Must run before the watcher is destroyed, or the devices would keep calling a listener that
    // no longer exists.
    void Detach() {
        for (DeviceModel* d : devices_)
            d->RemoveListener(this);
    }

    // ---- The hub (owner's thread) ----
    void OnDeviceCreated(DeviceModel& d) override {
        // devices_ keeps every device so Detach can remove the listener; only connected devices
        // enter linked_.
        devices_.push_back(&d);
        d.AddListener(this);
    }
    void OnDeviceConnected(DeviceModel& d, bool) override {
        // Attach puts the device into linked_, so the timers start checking its link and polling
        // its status.
        Print(d, "connected", std::string("connected (") + RouteWord(d) + ")");
        Attach(d);
    }
    void OnDeviceDisconnected(DeviceModel& d) override {
        // Removing the entry makes WatchLinks and PollStatus skip the device until it connects
        // again.
        linked_.erase(&d);
        Print(d, "disconnected", "disconnected");
    }
    void OnRouteSwitched(DeviceModel& d) override {
        Print(d, "route", std::string("now on its ") + RouteWord(d));
        Attach(d);
    }

    // ---- The devices (any thread) ----
    void OnDeviceEvent(DeviceModel& d, uint16_t code) override {
        // Posted so that ShowEvent runs on the loop thread; the device is captured by reference
        // and must outlive the posted task.
        loop_.Post([this, &d, code] { ShowEvent(d, code); });
    }
    void OnStatus(DeviceModel& d, const DeviceStatus& s) override {
        // The status is captured by value, so the posted task does not depend on the caller's
        // object.
        loop_.Post([this, &d, s] {
            Json::Value v;
            v["battery"] = s.Battery();
            v["charge"] = ChargeStateName(s.ChargeState());
            Print(d, "status",
                  "battery " + std::to_string(s.Battery()) + "% (" +
                      ChargeStateName(s.ChargeState()) + ")",
                  v);
        });
    }
    void OnSyncRequested(DeviceModel& d) override {
        // Only when running on its own; the state is read 50 ms later on the loop thread.
        if (!inProgram_) loop_.PostAfter(kSyncDelayMs, [this, &d] { ShowState(d); });
    }
    // In the program: what its workers did to the devices' connections.
    void OnOperationDone(DeviceModel& d, const OperationDone& done) override {
        // In the program the hub callbacks above do not report connections; the results of the
        // program's own operations do it instead.
        if (!inProgram_) return;
        const DeviceOp op = done.op;
        const int result = done.result;
        loop_.Post([this, &d, op, result] {
            if (op == DeviceOp::kOpenInterface && result == 1)
                Print(d, "connected", std::string("connected (") + RouteWord(d) + ")");
            else if (op == DeviceOp::kCloseInterface)
                Print(d, "disconnected", "disconnected");
            else if (op == DeviceOp::kSwitchRoute && result == 1)
                Print(d, "route", std::string("now on its ") + RouteWord(d));
            else if (op == DeviceOp::kLinkCheck && linked_[&d] != (result == 1)) {
                linked_[&d] = result == 1;
                Print(d, "link", result == 1 ? "linked" : "not linked");
            }
        });
    }

    // ---- Timers ----
    void WatchLinks() {
        // Only devices in receiver mode are checked; the others keep their stored link state.
        for (auto& [device, linked] : linked_) {
            if (!device->commandChannel.receiverMode.load()) continue;
            const bool now = Linked(*device);
            if (now != linked) {
                linked = now;
                Print(*device, "link", now ? "linked" : "not linked");
                // A device that has just linked also gets its state printed.
                if (now) ShowState(*device);
            }
        }
        // Schedules itself again, so links are checked every 3000 ms until the loop stops running.
        loop_.PostAfter(kLinkWatchMs, [this] { WatchLinks(); });
    }
    void PollStatus() {
        for (auto& [device, linked] : linked_)
            if (linked) device->PollStatus();
        loop_.PostAfter(kStatusPollMs, [this] { PollStatus(); });
    }

  private:
    void Attach(DeviceModel& d) {
        const bool linked = Linked(d);
        linked_[&d] = linked;
        if (!linked) {
            Print(d, "link", "not linked");
            return;
        }
        ShowState(d);
        d.PollStatus();
    }

    // The device's state as read now (nothing is written to its profile).
    void ShowState(DeviceModel& d) {
        // Prints nothing when there is no active profile or the read does not return 1.
        if (d.ActiveProfile() < 0 || d.ReadDevice() != 1) return;
        const LightRecord light = d.DeviceLight();
        Json::Value v;
        v["profile"] = d.ActiveProfile();
        v["mode"] = light.SelectItem;
        Print(d, "state",
              "profile " + std::to_string(d.ActiveProfile()) + ", light mode " +
                  std::to_string(light.SelectItem),
              v);
    }

    void ShowEvent(DeviceModel& d, uint16_t code) {
        Json::Value v;
        v["code"] = code;
        std::string text;
        // Only the keyboard reports key presses.
        const KeyTableCapability* keyboard = CableKind(uint16_t(d.GetDeviceKind())) == kKindKeyboard
                                                 ? FindCapability<KeyTableCapability>(d)
                                                 : nullptr;
        const bool mouse = CableKind(uint16_t(d.GetDeviceKind())) == kKindMouse;
        int profile = 0, value = 0;
        // Codes are matched from the first branch to the last, and any code no branch claims falls
        // through to the hex line.
        if (code == 1025 || code == 1026) {
            text = code == 1026 ? "resynchronisation requested (profile changed)"
                                : "resynchronisation requested";
        } else if (code == 1028) {
            text = "keep-alive";
        } else if (code == 1027 && mouse) {
            text = "lights flare up";
        } else if (keyboard && code >= 1280 && code < 1792) {
            // Down codes start at 1280 and up codes at 1536; 1541, for example, is key up, slot
            // (1541 - 1280) % 256 = 5.
            const int slot = (code - 1280) % 256;
            const int position = keyboard->PositionOfSlot(slot);
            v["slot"] = slot;
            v["position"] = position;
            text = std::string(code < 1536 ? "key down" : "key up") + " slot " +
                   std::to_string(slot) +
                   (position >= 0 ? " (key " + std::to_string(position) + ")" : " (no key)");
        } else if (ParseProfileEvent(code, profile, value)) {
            v["profile"] = profile;
            text = "profile " + std::to_string(profile) + " selected on the device";
            // The DPI stage is added only for a mouse, and only when ParseProfileEvent gave a
            // value of 0 or more.
            if (mouse && value >= 0) {
                v["dpiStage"] = value;
                text += ", DPI stage " + std::to_string(value);
            }
        } else {
            char hex[16];
            // An unrecognised code is printed as four hex digits, for example 4097 as "event
            // 0x1001".
            std::snprintf(hex, sizeof hex, "0x%04x", code);
            text = std::string("event ") + hex;
        }
        Print(d, "event", text, v);
    }

    void Print(DeviceModel& d, const char* type, const std::string& text,
               Json::Value v = Json::Value()) {
        // Once stop is set nothing more is printed, so output never goes past the line count.
        if (stop_.IsSet()) return;
        if (context_.json) {
            // Events that carry no payload start from an empty object, so the common fields can be
            // added.
            if (!v.isObject()) v = Json::Value(Json::objectValue);
            v["device"] = KindWord(d.GetDeviceKind());
            v["type"] = type;
            v["text"] = text;
            Json::StreamWriterBuilder writer;
            // Empty indentation puts each JSON object on one line, one line per event.
            writer["indentation"] = "";
            context_.out << Json::writeString(writer, v) << std::endl;
        } else {
            context_.out << KindWord(d.GetDeviceKind()) << ": " << text << std::endl;
        }
        // Reaching the line count sets stop, which ends loop.Run in RunWatch.
        if (maxLines_ > 0 && ++lines_ >= maxLines_) stop_.Set();
    }

    Context& context_;
    OwnerLoop& loop_;
    Event& stop_;
    long maxLines_;
    long lines_ = 0;
    bool inProgram_ = false;
    std::vector<DeviceModel*> devices_;
    // The last known link state of each attached device; both timers walk this map.
    std::map<DeviceModel*, bool> linked_;
};

}  // namespace

int RunWatch(Context& context, const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    // Accepts only the options "for" and "count", each of which takes a value.
    if (!ParseArguments(args, {"for", "count"}, {}, a, error))
        return context.Fail(kExitUsage, error);
    if (!a.words.empty()) return context.Fail(kExitUsage, "watch takes only options");
    double seconds = -1;
    if (a.Has("for")) {
        char* end = nullptr;
        seconds = std::strtod(a.options["for"].c_str(), &end);
        // Rejects empty text, trailing characters, zero, negative values, NaN (because of
        // !(seconds > 0)) and anything over a million seconds.
        if (a.options["for"].empty() || *end || !(seconds > 0) || seconds > 1e6)
            return context.Fail(kExitUsage, "--for is a number of seconds");
    }
    long count = 0;
    // The count must be 1 to 1000000; without the option it stays 0, which means no limit.
    if (a.Has("count") && !ParseNumber(a.options["count"], 1, 1000000, count))
        return context.Fail(kExitUsage, "--count is a number of lines");

    OwnerLoop loop;
    if (context.program) {
        // The program's devices, until the time is up, enough lines were written or the client
        // went away.
        Event& stop = context.program->Cancel();
        // The program's cancel event is the stop, so a client that goes away ends the watch.
        Watcher watcher(context, loop, stop, count);
        watcher.ListenTo(context.program->Hub().Devices());
        if (!context.json) context.out << "watching (Ctrl-C to stop)" << std::endl;
        // The limit is passed in milliseconds, for example --for 2.5 becomes 2500; -1 means no
        // limit.
        loop.Run(stop, seconds > 0 ? int(seconds * 1000) : -1);
        // The listeners are removed before the pending tasks run, so no new task can be posted
        // after the drain.
        watcher.Detach();
        loop.RunPending();  // nothing the devices posted refers to the watcher any more
        return kExitOk;
    }
    Event stop;
    Watcher watcher(context, loop, stop, count);
    DeviceHub hub;
    // Hub callbacks are posted to the loop, so the watcher runs only on the loop thread.
    hub.SetDispatch([&loop](std::function<void()> task) { loop.Post(std::move(task)); });
    hub.SetListener(&watcher);
    hub.CreateStartupDevices();

    // Ctrl-C and SIGTERM end the watch (RunTavroctl blocked them in every thread).
    BlockedStopSignals blocked;
    // Created after `blocked`, so this thread inherits the mask and sigwait can receive the
    // signals.
    std::thread signals([&stop, &loop] {
        const sigset_t set = BlockedStopSignals::Set();
        int signal = 0;
        // SIGUSR1 only lets this thread end; SIGINT and SIGTERM set stop through the loop thread.
        if (sigwait(&set, &signal) == 0 && signal != SIGUSR1) loop.Post([&stop] { stop.Set(); });
    });

    if (!context.json) context.out << "watching (Ctrl-C to stop)" << std::endl;
    hub.Start();
    // Both timers fire for the first time only after a full interval, then reschedule themselves.
    loop.PostAfter(kLinkWatchMs, [&watcher] { watcher.WatchLinks(); });
    loop.PostAfter(kStatusPollMs, [&watcher] { watcher.PollStatus(); });
    loop.Run(stop, seconds > 0 ? int(seconds * 1000) : -1);

    // The hub is stopped first so no new callbacks arrive while the listener is being removed.
    hub.Stop();
    watcher.Detach();
    // Wakes the sigwait with SIGUSR1 so that join can return.
    pthread_kill(signals.native_handle(), SIGUSR1);
    signals.join();
    return kExitOk;
}

}  // namespace tavro::commands
