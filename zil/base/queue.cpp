#include "zil/base/queue.h"

#include <thread>

namespace zil {

namespace {

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

void queue::lock()
{
    // The holder is a few instructions from letting go unless it lost its processor, which
    // on a machine with fewer cores than threads it may: then yield it the processor.
    for (int spin = 1; m_locked.exchange(true, std::memory_order_seq_cst); spin++)
        while (m_locked.load(std::memory_order_relaxed)) {
            cpu_relax();
            if (++spin % 64 == 0) std::this_thread::yield();
        }
}

bool queue::try_push(int value)
{
    lock();
    if (m_count >= capacity) {
        unlock();
        return false;
    }
    m_buffer[(m_start + m_count) % capacity] = value;
    m_count++;
    m_ready.store(m_count, std::memory_order_relaxed);
    unlock();
    return true;
}

bool queue::try_pop(int &value)
{
    if (m_ready.load(std::memory_order_relaxed) == 0) return false;
    lock();
    if (m_count <= 0) {
        unlock();
        return false;
    }
    value = m_buffer[m_start];
    m_count--;
    m_ready.store(m_count, std::memory_order_relaxed);
    m_start = (m_start + 1) % capacity;
    unlock();
    wake(m_not_full);
    return true;
}

void queue::wake(sleep_room &room)
{
    // The sleeper counts itself before its last attempt and the attempt takes the lock, both
    // sequentially consistent, as are this load and the change that preceded it: either the
    // sleeper's attempt sees the change, or this load sees the sleeper.
    if (room.sleepers.load(std::memory_order_seq_cst) == 0) return;
    std::lock_guard<std::mutex> guard(room.mutex);
    room.cv.notify_one();
}

template <class Try> void queue::wait_for(Try const &attempt, sleep_room &room)
{
    for (;;) {
        for (int spin = 0; spin < spin_limit; spin++) {
            if (attempt()) return;
            cpu_relax();
            if (spin % 64 == 63) std::this_thread::yield();
        }
        std::unique_lock<std::mutex> lock(room.mutex);
        room.sleepers.fetch_add(1, std::memory_order_seq_cst);
        bool const done = attempt();
        if (!done) room.cv.wait(lock);
        room.sleepers.fetch_sub(1, std::memory_order_seq_cst);
        if (done) return;
        // Woken, or woken for nothing: a wake-up takes longer here than most rounds of jobs,
        // so the element it was for is often taken already. Spinning again keeps this thread
        // among those that take the next round's jobs at once; sleeping again at once would
        // leave it out of every round shorter than a wake-up.
    }
}

void queue::push(int value)
{
    wait_for([&] { return try_push(value); }, m_not_full);
    wake(m_not_empty);
}

int queue::pop()
{
    int value = 0;
    wait_for([&] { return try_pop(value); }, m_not_empty);
    return value;
}

} // namespace zil
