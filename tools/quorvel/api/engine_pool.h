// The engines behind the public API, shared by the whole process. An engine serves one solve at
// a time with its four worker threads; callers on many threads at once each take an idle one,
// a new one while there are fewer than the machine's cores make useful, or wait for one.
#pragma once

#include "engine/minimax.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class engine_pool
{
  public:
    // The process's pool, made on first use and never destroyed, so that a thread still
    // solving while the process ends finds it intact.
    static engine_pool &shared();

    // An engine for one caller until the lease ends.
    class lease
    {
      public:
        explicit lease(engine_pool &pool);
        ~lease();
        lease(lease const &) = delete;
        lease &operator=(lease const &) = delete;
        minimax_engine &engine() { return *m_engine; }

      private:
        engine_pool &m_pool;
        minimax_engine *m_engine;
    };

    explicit engine_pool(int limit);

  private:
    minimax_engine *take();
    void give_back(minimax_engine *engine);

    std::mutex m_lock;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<minimax_engine>> m_engines;
    std::vector<minimax_engine *> m_idle;
    int m_limit;
};
