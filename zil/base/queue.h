// A bounded blocking FIFO of int with room for 128 elements, used to hand job numbers between
// the solver and its workers. The ring is guarded by a spin lock held for a few instructions:
// a mutex that several spinning workers contend for puts the losers to sleep in the kernel,
// and on a virtual machine each such wake-up costs about a hundred microseconds, more than a
// whole job. A thread that waits spins first and only then sleeps on a condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zil {

class queue
{
  public:
    static constexpr int capacity = 128;
    static constexpr int spin_limit = 4000;

    void push(int value);
    int pop();
    // Takes the front element without waiting; false when the queue is empty.
    bool try_pop(int &value);

  private:
    bool try_push(int value);
    void lock();
    void unlock() { m_locked.store(false, std::memory_order_seq_cst); }
    // Wakes one thread asleep in wait_for, if any: `sleepers` counts them.
    struct sleep_room
    {
        std::atomic<int> sleepers{0};
        std::mutex mutex;
        std::condition_variable cv;
    };
    void wake(sleep_room &room);
    template <class Try> void wait_for(Try const &attempt, sleep_room &room);

    int m_buffer[capacity] = {};
    int m_start = 0;
    int m_count = 0;
    std::atomic<bool> m_locked{false};
    // A copy of m_count readable without the lock, so that a waiting thread spins on a load
    // and takes the lock only when there is something to take (or room to put).
    std::atomic<int> m_ready{0};
    // Threads asleep waiting for an element, and for room. Each has its own mutex: a pop that
    // sleeps holds its room's while it tries, and a successful try wakes a pusher in the other.
    sleep_room m_not_empty, m_not_full;
};

} // namespace zil
