// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <thread>

#include "core/hub/OwnerLoop.h"

using namespace tavro;

TEST(OwnerLoop, RunsPostedTasksInOrderAndTimersWhenDue) {
    OwnerLoop loop;
    std::vector<int> ran;
    Event stop;
    loop.PostAfter(60, [&] {
        ran.push_back(3);
        stop.Set();
    });
    // Posted after the 60 ms timer but due first, so it runs second; the Post from another thread
    // runs before both, and Run counts all three tasks it ran.
    loop.PostAfter(30, [&] { ran.push_back(2); });
    std::thread other([&] { loop.Post([&] { ran.push_back(1); }); });
    other.join();
    EXPECT_EQ(loop.Run(stop, 2000), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(OwnerLoop, EndsOnItsTimeOutWithTimersLeft) {
    OwnerLoop loop;
    bool ran = false;
    loop.PostAfter(5000, [&] { ran = true; });
    Event stop;
    // Run returns 0 after its 20 ms with the timer not yet due, and RunPending leaves that timer
    // alone too.
    EXPECT_EQ(loop.Run(stop, 20), 0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(loop.RunPending(), 0);
}
