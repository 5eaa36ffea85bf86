// The engine's four worker threads and the two bounded queues between them and the caller: the
// caller posts job numbers on one queue, a worker runs the job and posts its number back on
// the other. A job is a whole task (a search, a slice of a scan), so a solve hands over a few
// dozen jobs per phase, not one per function evaluation. The threads start at the first run
// of more than one job, so a process that never solves (--version, --calc) starts none; while
// it waits, the caller runs jobs no worker has taken yet.
#pragma once

#include "zil/base/array.h"
#include "zil/base/queue.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>

class worker_pool
{
  public:
    static constexpr int worker_count = 4;

    worker_pool();
    // A pool of `workers` threads; with none, every job runs on the caller's thread, for a
    // caller that already keeps each processor busy with solves of its own.
    explicit worker_pool(int workers);
    ~worker_pool();
    worker_pool(worker_pool const &) = delete;
    worker_pool &operator=(worker_pool const &) = delete;

    // Starts the threads if they have not started: a caller that knows work is coming lets
    // them start while it does its own.
    void start();

    // Runs task(0) ... task(count - 1) on the workers and returns when all have ended. Tasks
    // must not throw; they report through what they write. At most a queue's capacity of jobs
    // are in flight, so no push ever waits for a full queue.
    void run(int count, std::function<void(int)> const &task);

  private:
    void worker_loop();

    int m_workers = worker_count;
    std::function<void(int)> const *m_task = nullptr;
    zil::array<std::thread *> m_threads;
    zil::queue m_questions;
    zil::queue m_answers;
};

// Runs task(0) ... task(count - 1) on the pool, or here, in order, without one.
void run_on(worker_pool *pool, int count, std::function<void(int)> const &task);

// Runs body(s, begin, end) on the pool for contiguous slices [begin, end) of [0, count), a
// few dozen items to a slice at least, and returns the number of slices (at most
// max_slices; s is the slice's own). The looks at the samples write disjoint parts of their
// arrays, each element as a loop over all of them computes it.
constexpr int max_slices = 16;
template <class Body> int in_slices(worker_pool &pool, int64_t count, Body const &body)
{
    int const slices = static_cast<int>(std::clamp<int64_t>(count / 32, 1, max_slices));
    pool.run(slices, [&](int s) { body(s, count * s / slices, count * (s + 1) / slices); });
    return slices;
}
