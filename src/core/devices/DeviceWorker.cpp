// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/DeviceWorker.h"

#include "core/platform/Diagnostics.h"

namespace tavro {

// Names each DeviceOp with a short label, and runs one device's jobs either inline on the posting
// thread or, after SetThreaded, in order on a WorkerThread that the first Post starts. Post and
// Run share queue_, running_ and runningOp_ under mutex_, and wake_ tells Run that new work has
// arrived. Park and RunExclusive post a job that holds the worker thread until the Parked is
// destroyed, so the calling thread can talk to the device alone. Stop sets stopped_ and stop_,
// which Post, Park, Run and the parked job all check, so nothing new starts after it.
const char* DeviceOpName(DeviceOp op) {
    switch (op) {
        case DeviceOp::kOpenInterface:
            return "open interface";
        case DeviceOp::kCloseInterface:
            return "close interface";
        case DeviceOp::kEventInterface:
            return "event interface";
        case DeviceOp::kSwitchRoute:
            return "switch route";
        case DeviceOp::kConnect:
            return "connect";
        case DeviceOp::kRead:
            return "read";
        case DeviceOp::kLinkCheck:
            return "link check";
        case DeviceOp::kPollStatus:
            return "status";
        case DeviceOp::kPaintLights:
            return "light frame";
        case DeviceOp::kSyncRequest:
            return "resynchronise";
        case DeviceOp::kLightControl:
            return "light control";
        case DeviceOp::kDownloadProfile:
            return "download profile";
        case DeviceOp::kSwitchProfile:
            return "switch profile";
        case DeviceOp::kResetProfile:
            return "reset profile";
        case DeviceOp::kRestoreDefaults:
            return "restore defaults";
        case DeviceOp::kChangeLight:
            return "lighting";
        case DeviceOp::kSyncRecord:
            return "same mode";
        case DeviceOp::kKeyColours:
            return "key colours";
        case DeviceOp::kSaveKeys:
            return "save keys";
        case DeviceOp::kSettings:
            return "settings";
        case DeviceOp::kFireKeys:
            return "fire keys";
        case DeviceOp::kCommand:
            return "command";
    }
    // Reached only for a value outside the listed cases, such as one cast from an integer.
    return "?";
}

DeviceWorker::DeviceWorker(std::string name) : thread_(std::move(name)) {}

DeviceWorker::~DeviceWorker() {
    // Stopping here also drops any queued jobs, so none of them runs while the worker is being
    // destroyed.
    Stop();
}

void DeviceWorker::SetThreaded(std::shared_ptr<const void> keepAlive) {
    // Under mutex_ because Post reads keepAlive_ under the same lock when it starts the thread.
    std::lock_guard lock(mutex_);
    keepAlive_ = std::move(keepAlive);
    threaded_ = true;
}

void DeviceWorker::Post(DeviceOp op, Job job) {
    // Inline jobs run outside the lock, so a job can post more jobs or call Pending without
    // blocking on the non-recursive mutex_.
    if (!threaded_.load()) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
        }
        job();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        queue_.push_back({op, std::move(job)});
        // The thread is started lazily here and started again if it is no longer running; Stop(0)
        // first reclaims the ended one, and Start gets a strong reference to the kept-alive object
        // for as long as it runs.
        if (!thread_.Running()) {
            thread_.Stop(0);  // joins a thread that ended
            thread_.Start([this](Event& threadStop) { Run(threadStop); }, keepAlive_.lock());
        }
    }
    // Set after the lock is released. A wake that comes while Run is busy does no harm, because
    // Run checks the queue before it waits again.
    wake_.Set();
}

void DeviceWorker::Run(Event& threadStop) {
    {
        std::lock_guard lock(mutex_);
        // Recorded before any job runs, so OnWorkerThread is already true inside the first job.
        threadId_ = std::this_thread::get_id();
    }
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || threadStop.IsSet()) break;
            if (!queue_.empty()) {
                entry = std::move(queue_.front());
                queue_.pop_front();
                // Set under the same lock as the pop, so Pending never misses a job that is
                // between the queue and running.
                running_ = true;
                runningOp_ = entry.op;
            }
        }
        if (!entry.job) {
            // Index 0 is threadStop, so a request to end the thread wins; a wake only rechecks the
            // queue.
            if (Event::WaitAny({&threadStop, &wake_}) == 0) break;
            continue;
        }
        entry.job();
        entry.job = nullptr;  // what it captured goes before the next job
        std::lock_guard lock(mutex_);
        // Cleared only after the job and its captures are gone.
        running_ = false;
    }
}

std::unique_ptr<DeviceWorker::Parked> DeviceWorker::Park() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return nullptr;
    }
    auto parked = std::make_unique<Parked>();
    // A job waiting for its own queued job would never see it run, and a nested Park would queue
    // behind the first parked job, which ends only when the outer Parked goes; in these cases an
    // empty Parked is returned.
    if (!threaded_.load() || OnWorkerThread() ||
        exclusiveThread_.load() == std::this_thread::get_id())
        return parked;
    // A job that waits until the Parked goes.
    auto arrived = std::make_shared<Event>(true, false);
    auto released = std::make_shared<Event>(true, false);
    // Queued behind every earlier job, so arrived is set only once they have all ended; the job
    // then holds the worker thread until released or stop_ is set.
    Post(DeviceOp::kCommand, [this, arrived, released] {
        arrived->Set();
        Event::WaitAny({released.get(), &stop_});
    });
    // Waiting on stop_ too lets Stop free the caller; setting released makes the job, if it ever
    // runs, return at once.
    if (Event::WaitAny({arrived.get(), &stop_}) != 0) {
        released->Set();
        return nullptr;
    }
    // Set after arrival, so a nested Park from this thread returns without posting.
    exclusiveThread_ = std::this_thread::get_id();
    parked->worker_ = this;
    parked->released_ = std::move(released);
    return parked;
}

DeviceWorker::Parked::~Parked() {
    // An empty Parked has no released_, so its destruction releases nothing.
    if (!released_) return;
    // Cleared before the release, so a later Park from this thread parks again.
    worker_->exclusiveThread_ = std::thread::id();
    released_->Set();
}

bool DeviceWorker::RunExclusive(const std::function<void()>& fn) {
    // parked lives until the function returns, including when fn throws, so the worker stays held
    // for the whole of fn.
    const std::unique_ptr<Parked> parked = Park();
    if (!parked) return false;
    fn();
    return true;
}

int DeviceWorker::Pending(DeviceOp op) const {
    std::lock_guard lock(mutex_);
    // For example, one job of `op` running and two queued gives 3.
    int n = running_ && runningOp_ == op ? 1 : 0;
    for (const Entry& e : queue_)
        n += e.op == op ? 1 : 0;
    return n;
}

bool DeviceWorker::OnWorkerThread() const {
    std::lock_guard lock(mutex_);
    // threadId_ is never set on an inline worker, so this is false there.
    return threaded_.load() && threadId_ == std::this_thread::get_id();
}

bool DeviceWorker::Stop(int timeoutMs) {
    std::deque<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        // From here on, Post and Park refuse new work.
        stopped_ = true;
        dropped.swap(queue_);
    }
    // Wakes a parked job, any Park caller still waiting for arrival, and jobs waiting on
    // StopEvent.
    stop_.Set();
    dropped.clear();  // outside the lock: a job's captures may be big
    const bool ended = thread_.Stop(timeoutMs);
    if (!ended) DebugLogf("device worker: a job did not end within %d ms", timeoutMs);
    return ended;
}

}  // namespace tavro
