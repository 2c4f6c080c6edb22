// Work started with StartJob gives its result whether it ran on a thread of its own or at once.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/jobs.h"

using namespace engine;

TEST(Jobs, EveryJobRunsOnceAndGivesItsResult) {
    std::atomic<int> runs{0};
    std::vector<std::future<int>> jobs;
    for (int i = 0; i < 8; ++i)
        jobs.push_back(StartJob([i, &runs] {
            ++runs;
            return i * i;
        }));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(jobs[static_cast<std::size_t>(i)].get(), i * i);
    EXPECT_EQ(runs.load(), 8);

    bool ran = false;
    StartJob([&ran] { ran = true; }).get();
    EXPECT_TRUE(ran);
}
