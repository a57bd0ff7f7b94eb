// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/platform/Event.h"

namespace tavro {

// A worker thread with a manual-reset stop event and a bounded join. Threads are never killed:
// the body must return soon after its stop event is set, and every blocking wait in it must be
// abortable (wait on the stop event, or be woken by the stop hook, e.g. closing an interface).
// A thread that misses its bounded join is logged and detached. A detached body may still run
// for a while, so a body owns what it touches: it captures shared ownership of it, or hands
// Start a `keepAlive` reference to the object whose members it uses, which the thread holds
// until the body has returned.
class WorkerThread {
  public:
    using Body = std::function<void(Event& stop)>;

    // The thread is given `name` (its first 15 bytes) so that tools tell the threads apart.
    explicit WorkerThread(std::string name = "worker");
    ~WorkerThread();  // Stop() with the default bound
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the body on a new thread; false when a thread is already running. The thread holds
    // `keepAlive` (may be null) until the body returned.
    bool Start(Body body, std::shared_ptr<const void> keepAlive = nullptr);
    // Sets the stop event and runs the stop hook, without waiting.
    void RequestStop();
    // Requests the stop and waits up to timeoutMs for the body to return. True when the thread
    // ended (or none ran); false when it was detached after the time-out. Called on the thread
    // itself (its owner goes away at the end of the body), it only detaches it.
    bool Stop(int timeoutMs = 1000);
    bool Running() const;
    // Called by RequestStop to wake a body blocked outside the stop event.
    void SetStopHook(std::function<void()> hook);
    // The running body's stop event; valid until the next Start.
    Event& StopEvent();
    const std::string& Name() const { return name_; }
    // The name of the threads started from now on.
    void SetName(std::string name);

  private:
    struct State;
    std::string name_;
    mutable std::mutex mutex_;  // state_ and thread_: Running may be asked from any thread
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::function<void()> stopHook_;
};

// Names the calling thread (the first 15 bytes of `name`, the system's limit).
void SetThreadName(const std::string& name);

}  // namespace tavro
