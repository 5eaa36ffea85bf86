/*
 * Hands out minimax engines to concurrent callers under one mutex; a lease takes an engine in its
 * constructor and gives it back in its destructor. A caller gets a new engine while none is idle
 * and fewer than the limit exist, and otherwise an idle one, waiting if need be.
 */
#include "api/engine_pool.h"

#include "engine/workers.h"

#include <algorithm>
#include <thread>

namespace {

// Engines beyond one per worker_count cores would only share the cores among more threads.
int useful_engines()
{
    // This may be 0 where the count is unknown; the max below then still gives one engine.
    int const cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, cores / worker_pool::worker_count);
}

} // namespace

engine_pool &engine_pool::shared()
{
    static engine_pool *pool = new engine_pool(useful_engines());
    return *pool;
}

engine_pool::engine_pool(int limit) : m_limit(std::max(1, limit)) {}

minimax_engine *engine_pool::take()
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_idle.empty() && static_cast<int>(m_engines.size()) < m_limit) {
        m_engines.push_back(std::make_unique<minimax_engine>());
        return m_engines.back().get();
    }
    m_returned.wait(hold, [&] { return !m_idle.empty(); });
    minimax_engine *engine = m_idle.back();
    m_idle.pop_back();
    return engine;
}

void engine_pool::give_back(minimax_engine *engine)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_idle.push_back(engine);
    }
    m_returned.notify_one();
}

engine_pool::lease::lease(engine_pool &pool) : m_pool(pool), m_engine(pool.take()) {}

engine_pool::lease::~lease() { m_pool.give_back(m_engine); }
