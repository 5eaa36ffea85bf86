#include "zil/base/queue.h"

#include <thread>

namespace zil {

void queue::push(int value)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_count >= capacity) m_not_full.wait(lock);
        m_buffer[(m_start + m_count) % capacity] = value;
        m_count++;
        m_ready.store(m_count, std::memory_order_relaxed);
    }
    m_not_empty.notify_one();
}

namespace {

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

int queue::pop()
{
    for (int spin = 0; spin < spin_limit && m_ready.load(std::memory_order_relaxed) == 0; spin++) {
        cpu_relax();
        if (spin % 64 == 63) std::this_thread::yield();
    }
    int value;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_count <= 0) m_not_empty.wait(lock);
        value = m_buffer[m_start];
        m_count--;
        m_ready.store(m_count, std::memory_order_relaxed);
        m_start = (m_start + 1) % capacity;
    }
    m_not_full.notify_one();
    return value;
}

bool queue::try_pop(int &value)
{
    if (m_ready.load(std::memory_order_relaxed) == 0) return false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_count <= 0) return false;
        value = m_buffer[m_start];
        m_count--;
        m_ready.store(m_count, std::memory_order_relaxed);
        m_start = (m_start + 1) % capacity;
    }
    m_not_full.notify_one();
    return true;
}

} // namespace zil
