// zil::queue, the bounded queue between the solver and its workers: order across the wrap,
// blocking while full or empty, and every value arriving exactly once across threads.
#include "zil/base/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(queue_order, first_in_first_out_across_the_wrap)
{
    zil::queue q;
    int next_in = 0, next_out = 0;
    // Keep 100 elements stored while cycling, so the ring wraps several times.
    for (int i = 0; i < 100; i++) q.push(next_in++);
    // Every round pushes one value and pops the oldest, so the count moves between 100 and 101
    // while 1000 more values pass through.
    for (int round = 0; round < 1000; round++) {
        q.push(next_in++);
        ASSERT_EQ(q.pop(), next_out++);
    }
    while (next_out < next_in) ASSERT_EQ(q.pop(), next_out++);
}

TEST(queue_order, try_pop_takes_the_front_or_reports_empty)
{
    zil::queue q;
    int v = -1;
    EXPECT_FALSE(q.try_pop(v));
    // A failed try_pop leaves the output variable untouched.
    EXPECT_EQ(v, -1);
    q.push(7);
    q.push(8);
    ASSERT_TRUE(q.try_pop(v));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(q.pop(), 8);
    EXPECT_FALSE(q.try_pop(v));
}

TEST(queue_blocking, push_waits_while_full_and_pop_waits_while_empty)
{
    zil::queue q;
    for (int i = 0; i < zil::queue::capacity; i++) q.push(i);
    std::atomic<bool> pushed{false};
    // The queue is full, so this push has to wait; on the main thread it would never return.
    std::thread producer([&] {
        q.push(1000);
        pushed = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(pushed);
    // Frees the slot the producer waits for. Joining before this pop would deadlock.
    EXPECT_EQ(q.pop(), 0);
    producer.join();
    EXPECT_TRUE(pushed);
    for (int i = 1; i < zil::queue::capacity; i++) ASSERT_EQ(q.pop(), i);
    // The delayed value comes last, behind everything stored before it.
    EXPECT_EQ(q.pop(), 1000);

    std::atomic<int> got{-1};
    std::thread consumer([&] { got = q.pop(); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(got, -1);
    q.push(7);
    consumer.join();
    EXPECT_EQ(got, 7);
}

TEST(queue_threads, every_value_arrives_exactly_once)
{
    zil::queue questions, answers;
    const int workers = 4, jobs = 20000;
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; w++)
        pool.emplace_back([&] {
            for (;;) {
                // A negative job tells a worker to stop. The worker echoes it first, so the main
                // thread can count the workers out.
                int j = questions.pop();
                answers.push(j);
                if (j < 0) return;
            }
        });
    std::vector<int> seen(jobs, 0);
    int posted = 0, received = 0;
    // Keep no more in flight than the queues hold, as the solver does.
    while (received < jobs) {
        while (posted < jobs && posted - received < zil::queue::capacity) questions.push(posted++);
        seen[answers.pop()]++;
        received++;
    }
    // One stop marker per worker is enough, since a worker returns after taking one and cannot
    // take a second.
    for (int w = 0; w < workers; w++) questions.push(-1);
    for (int w = 0; w < workers; w++) EXPECT_EQ(answers.pop(), -1);
    for (auto &t : pool) t.join();
    for (int j = 0; j < jobs; j++) ASSERT_EQ(seen[j], 1) << j;
}
