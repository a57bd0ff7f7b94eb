// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/platform/Event.h"
#include "core/platform/WorkerThread.h"

using namespace tavro;
using namespace std::chrono_literals;

namespace {
// Milliseconds elapsed since t on the steady clock, truncated toward zero by duration_cast, so the
// timing checks are not moved by changes to the wall clock.
long long MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t)
        .count();
}
}  // namespace

TEST(Event, ManualResetStaysSetAutoResetIsConsumedByOneWait) {
    // As the checks below show, the first constructor argument true keeps the event set across
    // waits and false makes one wait consume it; the second is the starting state, unset for both
    // here.
    Event manual(true, false), autoReset(false, false);
    // Wait(0) polls: it returns at once, reporting whether the event was set.
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));

    autoReset.Set();
    // The successful wait clears the auto-reset event, so the poll right after it finds nothing.
    EXPECT_TRUE(autoReset.Wait(0));
    EXPECT_FALSE(autoReset.Wait(0));
}

TEST(Event, WaitTimesOutAndWakesWhenSetFromAnotherThread) {
    Event e(false, false);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(30));
    // A 30 ms timeout must return false no sooner than 25 ms; the check leaves 5 ms of slack below
    // the bound.
    EXPECT_GE(MsSince(t0), 25);

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        e.Set();
    });
    // -1 waits without a bound, so only the setter's Set 20 ms later can end it; a wake-up lost
    // between threads would hang here.
    EXPECT_TRUE(e.Wait(-1));
    setter.join();
}

TEST(Event, WaitAnyReportsTheFirstSetAndConsumesOnlyThatOne) {
    Event a(false, false), b(false, false), c(true, false);
    // With nothing set, a zero-timeout WaitAny reports -1.
    EXPECT_EQ(Event::WaitAny({&a, &b, &c}, 0), -1);
    b.Set();
    c.Set();
    EXPECT_EQ(Event::WaitAny({&a, &b, &c}, 0), 1);  // lowest set index wins
    EXPECT_FALSE(b.IsSet());                        // auto-reset consumed
    EXPECT_TRUE(c.IsSet());                         // untouched
    // b was consumed and c is manual reset, so c at index 2 is now the lowest set event and stays
    // set.
    EXPECT_EQ(Event::WaitAny({&a, &b, &c}, 0), 2);

    Event d(true, false);
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        a.Set();
    });
    // d is never set, so the wake must come from a, reported as its index 1; the 5000 ms bound
    // turns a lost wake into a failure, not a hang.
    EXPECT_EQ(Event::WaitAny({&d, &a}, 5000), 1);
    setter.join();
}

TEST(Event, WaitAnyOrFileEndsOnAnEventOrTheFile) {
    int pipeFds[2];
    // The read end of the pipe is a descriptor whose readiness the test controls by writing one
    // byte; O_NONBLOCK keeps the final read from blocking.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
    Event stop(true, false), wake(false, false);
    // Empty pipe and no event set: the 10 ms wait times out with -1.
    EXPECT_EQ(Event::WaitAnyOrFile({&stop, &wake}, pipeFds[0], 10), -1);

    // The file: the events' count; it is left unread, and an event set as well wins.
    std::thread writer([&] {
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    });
    EXPECT_EQ(Event::WaitAnyOrFile({&stop, &wake}, pipeFds[0], 5000), 2);
    writer.join();
    // The byte is still unread, so the file stays ready and a zero-timeout poll reports 2 again.
    EXPECT_EQ(Event::WaitAnyOrFile({&stop, &wake}, pipeFds[0], 0), 2);
    wake.Set();
    // An event set together with the ready file wins, and as an auto-reset event wake is consumed
    // by that result.
    EXPECT_EQ(Event::WaitAnyOrFile({&stop, &wake}, pipeFds[0], 0), 1);
    EXPECT_FALSE(wake.IsSet());
    char byte;
    // Draining the byte leaves an event as the only way the next wait can end.
    ASSERT_EQ(::read(pipeFds[0], &byte, 1), 1);

    // A Set from another thread ends a wait blocked in the file.
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        stop.Set();
    });
    // Index 0 shows a Set from another thread reaches a wait blocked on the descriptor with no
    // bound.
    EXPECT_EQ(Event::WaitAnyOrFile({&stop, &wake}, pipeFds[0], -1), 0);
    setter.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// Threads hand auto-reset events to each other in a ring, each waiting on its own event and a
// shared one: a lost wake-up hangs the ring, which the bounded waits turn into a failure.
TEST(Event, NoWakeUpIsLostBetweenThreadsWaitingOnDifferentEvents) {
    constexpr int kThreads = 4, kRounds = 2000;
    std::vector<std::unique_ptr<Event>> turn;
    for (int i = 0; i < kThreads; ++i)
        turn.push_back(std::make_unique<Event>(false, false));
    // never is manual reset and never set, so each thread waits on two events and its own turn
    // must come back as index 1.
    Event never(true, false);
    std::atomic<int> lost{0};
    std::vector<std::thread> ring;
    for (int i = 0; i < kThreads; ++i) {
        ring.emplace_back([&, i] {
            for (int r = 0; r < kRounds; ++r) {
                // A timeout (-1) or any other index counts as lost and ends the thread; its
                // successor then times out in turn, so the joins still finish.
                if (Event::WaitAny({&never, turn[size_t(i)].get()}, 5000) != 1) {
                    ++lost;
                    return;
                }
                // Thread i passes the turn to i+1, wrapping from the last thread to thread 0: 4
                // threads times 2000 rounds is 8000 hand-offs.
                turn[size_t((i + 1) % kThreads)]->Set();
            }
        });
    }
    // Only thread 0's event is set to start the ring; every other thread is already waiting.
    turn[0]->Set();
    for (auto& t : ring)
        t.join();
    EXPECT_EQ(lost.load(), 0);
}

TEST(WorkerThread, StopsOnItsStopEventWithinTheBound) {
    WorkerThread worker("test");
    std::atomic<int> loops{0};
    // The body is handed the worker's stop event; it polls that event every 5 ms and counts loops
    // until Stop sets it.
    ASSERT_TRUE(worker.Start([&](Event& stop) {
        while (!stop.Wait(5))
            ++loops;
    }));
    EXPECT_FALSE(worker.Start([](Event&) {}));  // already running
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(worker.Running());
    auto t0 = std::chrono::steady_clock::now();
    // Stop(1000) allows up to a second and returns true once the thread has ended; the body
    // notices stop within one 5 ms poll, so the call must take well under 500 ms.
    EXPECT_TRUE(worker.Stop(1000));
    EXPECT_LT(MsSince(t0), 500);
    EXPECT_FALSE(worker.Running());
    EXPECT_GT(loops.load(), 0);
}

TEST(WorkerThread, ItsThreadCarriesItsNameCutToTheSystemsLimit) {
    // The second name has 17 characters, and the thread is expected to see only its first 15, the
    // Linux limit for thread names without the terminator.
    for (const std::string& name : {std::string("scan"), std::string("keyboard worker x")}) {
        WorkerThread worker(name);
        std::string seen;
        worker.Start([&](Event&) {
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            seen = buffer;
        });
        // The body returns at once; Stop still returns true, and joining the thread orders the
        // body's write of seen before the check.
        EXPECT_TRUE(worker.Stop(1000));
        EXPECT_EQ(seen, name.substr(0, 15));
    }
}

TEST(WorkerThread, StopHookWakesABodyBlockedElsewhere) {
    WorkerThread worker("blocked");
    Event other(true, false);
    // The hook runs during Stop, so it can wake a body blocked on an event other than its stop
    // event; without it the unbounded wait below would keep Stop from succeeding.
    worker.SetStopHook([&] { other.Set(); });
    worker.Start([&](Event&) { other.Wait(-1); });
    EXPECT_TRUE(worker.Stop(1000));
}

TEST(WorkerThread, AThreadThatMissesItsBoundIsDetachedNotKilled) {
    // The events are shared pointers captured by value, so they outlive the worker's scope while
    // the thread still uses them.
    auto release = std::make_shared<Event>(true, false);
    auto finished = std::make_shared<Event>(true, false);
    {
        WorkerThread worker("stubborn");
        worker.Start([release, finished](Event&) {
            release->Wait(-1);  // ignores its stop event on purpose
            finished->Set();
        });
        // The body never looks at its stop event, so Stop(30) misses its bound and returns false
        // while the body is still blocked.
        EXPECT_FALSE(worker.Stop(30));
        EXPECT_FALSE(finished->IsSet());
    }
    release->Set();  // the detached thread still runs to its end
    // Destroying the worker did not end the thread: once released, the body still sets finished
    // within 2 s.
    EXPECT_TRUE(finished->Wait(2000));
}
