#include "rounding/search_pool.h"

#include "engine/workers.h"

#include <mutex>

namespace rounding {

namespace {

std::mutex busy;
// True on a thread that runs a task of the pool, or that waits for its tasks.
thread_local bool inside = false;

} // namespace

void run_side_by_side(int count, std::function<void(int)> const &task)
{
    if (count > 1 && !inside) {
        std::unique_lock<std::mutex> lock(busy, std::try_to_lock);
        if (lock.owns_lock()) {
            // Started at the first search that has two tasks, and idle between searches.
            static worker_pool pool;
            inside = true;
            pool.run(count, [&task](int i) {
                bool const was = inside;
                inside = true;
                task(i);
                inside = was;
            });
            inside = false;
            return;
        }
    }
    for (int i = 0; i < count; i++) task(i);
}

} // namespace rounding
