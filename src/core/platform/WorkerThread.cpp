#include "core/platform/WorkerThread.h"

#include "core/platform/Diagnostics.h"

namespace tavro {

// Shared with the running thread so that a detached thread never touches freed state.
struct WorkerThread::State {
    Event stop{true, false};
    Event done{true, false};
};

WorkerThread::WorkerThread(std::string name)
    : name_(std::move(name)), state_(std::make_shared<State>()) {}

WorkerThread::~WorkerThread() { Stop(); }

bool WorkerThread::Start(Body body) {
    if (thread_.joinable()) return false;
    state_ = std::make_shared<State>();
    std::shared_ptr<State> state = state_;
    thread_ = std::thread([state, body = std::move(body)]() {
        body(state->stop);
        state->done.Set();
    });
    return true;
}

void WorkerThread::RequestStop() {
    state_->stop.Set();
    if (stopHook_) stopHook_();
}

bool WorkerThread::Stop(int timeoutMs) {
    if (!thread_.joinable()) return true;
    RequestStop();
    if (state_->done.Wait(timeoutMs)) {
        thread_.join();
        return true;
    }
    DebugLogf("thread \"%s\" did not end within %d ms; detached", name_.c_str(), timeoutMs);
    thread_.detach();
    return false;
}

bool WorkerThread::Running() const { return thread_.joinable() && !state_->done.IsSet(); }

void WorkerThread::SetStopHook(std::function<void()> hook) { stopHook_ = std::move(hook); }

Event& WorkerThread::StopEvent() { return state_->stop; }

}  // namespace tavro
