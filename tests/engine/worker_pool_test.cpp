#include "engine/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The caller takes jobs no worker has taken yet, so a job could run twice or never if the
// counting of jobs in flight went wrong; counts above the queue's capacity refill it.
TEST(worker_pool, every_job_runs_exactly_once_on_the_caller_or_a_worker)
{
    worker_pool pool;
    for (int count : {1, 2, 5, 127, 128, 129, 1000}) {
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> elsewhere{0};
        std::thread::id const caller = std::this_thread::get_id();
        pool.run(count, [&](int j) {
            runs[j]++;
            if (std::this_thread::get_id() != caller) elsewhere++;
        });
        for (int j = 0; j < count; j++) {
            ASSERT_EQ(runs[j].load(), 1) << count << " jobs, job " << j;
        }
        if (count == 1) {
            EXPECT_EQ(elsewhere.load(), 0);
        }
    }
}

TEST(worker_pool, jobs_that_wait_for_each_other_finish)
{
    // Four jobs that each wait until all four have started: they need the workers running
    // them at once, not one thread taking them in turn.
    worker_pool pool;
    std::atomic<int> started{0};
    pool.run(worker_pool::worker_count, [&](int) {
        started++;
        while (started.load() < worker_pool::worker_count) std::this_thread::yield();
    });
    EXPECT_EQ(started.load(), worker_pool::worker_count);
}
