// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/devices/Operations.h"
#include "core/platform/Event.h"
#include "core/platform/WorkerThread.h"

namespace tavro {

// The command worker of one device: every operation that talks to the device runs here, one
// after the other in the order it was posted, so that the device sees its commands in order
// and no other thread (above all no UI thread) waits for its answers.
//
// Inline, the default, runs each job at once on the posting thread: what a tool with a single
// thread and the core's tests want. Threaded runs them on a thread of the worker's own.
class DeviceWorker {
  public:
    using Job = std::function<void()>;

    explicit DeviceWorker(std::string name = "device worker");
    ~DeviceWorker();  // Stop with its default bound
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Switches to a thread of its own (started on the first job). `keepAlive` is held by the
    // thread while it runs: the object the jobs work on. The worker itself keeps only a weak
    // reference, as that object usually owns the worker.
    void SetThreaded(std::shared_ptr<const void> keepAlive);
    bool Threaded() const { return threaded_.load(); }
    // The name of its thread (set before the first job).
    void SetName(std::string name) { thread_.SetName(std::move(name)); }

    // Queues `job` (threaded) or runs it now (inline). Nothing runs after Stop.
    void Post(DeviceOp op, Job job);
    // The worker parked: after the jobs queued before it ended, it waits until the Parked goes,
    // so that the thread holding it has the device to itself. For a thread that may wait (a
    // tool, a command host), never the UI thread. Inline, on the worker's own thread or when
    // nested it parks nothing. Null after Stop.
    class Parked {
      public:
        Parked() = default;
        ~Parked();
        Parked(const Parked&) = delete;
        Parked& operator=(const Parked&) = delete;

      private:
        friend class DeviceWorker;
        DeviceWorker* worker_ = nullptr;
        std::shared_ptr<Event> released_;
    };
    std::unique_ptr<Parked> Park();
    // Runs `fn` on the calling thread with the worker parked. False (and `fn` not run) after
    // Stop.
    bool RunExclusive(const std::function<void()>& fn);

    // Jobs of `op` queued or running.
    int Pending(DeviceOp op) const;
    bool OnWorkerThread() const;
    // The stop event jobs wait on (pauses between link queries, say).
    Event& StopEvent() { return stop_; }

    // Drops the queued jobs and ends the thread within timeoutMs (the running job ends by its
    // own time-outs; the thread is detached if it does not). True when it ended in time.
    bool Stop(int timeoutMs = 2000);

  private:
    struct Entry {
        DeviceOp op;
        Job job;
    };
    void Run(Event& threadStop);

    std::atomic<bool> threaded_{false};
    std::weak_ptr<const void> keepAlive_;
    mutable std::mutex mutex_;
    std::deque<Entry> queue_;
    bool running_ = false;  // a job is running
    DeviceOp runningOp_ = DeviceOp::kCommand;
    bool stopped_ = false;
    std::thread::id threadId_;
    std::atomic<std::thread::id> exclusiveThread_{};  // the thread inside RunExclusive
    Event wake_{false, false};
    Event stop_{true, false};
    WorkerThread thread_;
};

}  // namespace tavro
