// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/WorkerThread.h"

#include <pthread.h>

#include "core/platform/Diagnostics.h"

namespace tavro {

// Shared with the running thread so that a detached thread never touches freed state.
struct WorkerThread::State {
    Event stop{true, false};
    Event done{true, false};
};

WorkerThread::WorkerThread(std::string name)
    : name_(std::move(name)), state_(std::make_shared<State>()) {}

WorkerThread::~WorkerThread() {
    Stop();
}

bool WorkerThread::Start(Body body, std::shared_ptr<const void> keepAlive) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return false;
    state_ = std::make_shared<State>();
    std::shared_ptr<State> state = state_;
    thread_ = std::thread(
        [state, name = name_, body = std::move(body), keepAlive = std::move(keepAlive)]() mutable {
            SetThreadName(name);
            body(state->stop);
            state->done.Set();
            // What the body used may go now; its destructor may run on this very thread.
            body = nullptr;
            keepAlive.reset();
        });
    return true;
}

void WorkerThread::RequestStop() {
    std::shared_ptr<State> state;
    {
        std::lock_guard lock(mutex_);
        state = state_;
    }
    state->stop.Set();
    if (stopHook_) stopHook_();
}

bool WorkerThread::Stop(int timeoutMs) {
    std::shared_ptr<State> state;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return true;
        state = state_;
        if (thread_.get_id() == std::this_thread::get_id()) {
            state->stop.Set();
            thread_.detach();  // the body is returning: nothing to wait for
            return true;
        }
    }
    RequestStop();
    // Waited for without the lock: Running stays answerable meanwhile.
    const bool ended = state->done.Wait(timeoutMs);
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return ended;
    if (ended) {
        thread_.join();
        return true;
    }
    DebugLogf("thread \"%s\" did not end within %d ms; detached", name_.c_str(), timeoutMs);
    thread_.detach();
    return false;
}

bool WorkerThread::Running() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && !state_->done.IsSet();
}

void WorkerThread::SetStopHook(std::function<void()> hook) {
    stopHook_ = std::move(hook);
}

void WorkerThread::SetName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

void SetThreadName(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

Event& WorkerThread::StopEvent() {
    std::lock_guard lock(mutex_);
    return state_->stop;
}

}  // namespace tavro
