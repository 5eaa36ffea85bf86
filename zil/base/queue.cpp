#include "zil/base/queue.h"

namespace zil {

void queue::push(int value)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_count >= capacity) m_not_full.wait(lock);
        m_buffer[(m_start + m_count) % capacity] = value;
        m_count++;
    }
    m_not_empty.notify_one();
}

int queue::pop()
{
    int value;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_count <= 0) m_not_empty.wait(lock);
        value = m_buffer[m_start];
        m_count--;
        m_start = (m_start + 1) % capacity;
    }
    m_not_full.notify_one();
    return value;
}

} // namespace zil
