#include "rounding/search_pool.h"

#include "engine/workers.h"

#include <mutex>

#include <sched.h>

namespace rounding {

namespace {

std::mutex busy;
// True on a thread that runs a task of the pool, or that waits for its tasks.
thread_local bool inside = false;

// Whether the process may run on more than two processors: on two, work done ahead of need
// (re-solves a search may never take) costs the work that is needed its processor.
bool room_to_spare()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return true;
    return CPU_COUNT(&set) > 2;
}

bool spare()
{
    static bool const more = room_to_spare();
    return more;
}

} // namespace

int side_by_side_width()
{
    return spare() && !inside ? worker_pool::worker_count : 1;
}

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
