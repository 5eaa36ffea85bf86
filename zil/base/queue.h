// A bounded blocking FIFO of int with room for 128 elements, used to hand job numbers between
// the solver and its workers. The lock is held only while the ring changes.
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
    int m_buffer[capacity] = {};
    int m_start = 0;
    int m_count = 0;
    // A copy of m_count readable without the lock, so that pop can wait briefly by spinning
    // before it sleeps: the solver's answers come back within microseconds, and a sleep and
    // wake-up through the kernel costs more than that.
    std::atomic<int> m_ready{0};
    std::mutex m_mutex;
    std::condition_variable m_not_empty;
    std::condition_variable m_not_full;
};

} // namespace zil
