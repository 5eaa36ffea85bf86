#include "engine/workers.h"

worker_pool::worker_pool() = default;

worker_pool::worker_pool(int workers) : m_workers(workers) {}

worker_pool::~worker_pool()
{
    for (int64_t i = 0; i < m_threads.m_count; i++) m_questions.push(-1);
    // Every echo means one worker has left its loop.
    for (int64_t i = 0; i < m_threads.m_count; i++) m_answers.pop();
    for (std::thread *t : m_threads) {
        t->join();
        delete t;
    }
}

void worker_pool::worker_loop()
{
    for (;;) {
        int job = m_questions.pop();
        if (job >= 0) (*m_task)(job);
        m_answers.push(job);
        if (job < 0) return;
    }
}

void worker_pool::start()
{
    if (m_threads.m_count > 0) return;
    for (int i = 0; i < m_workers; i++)
        m_threads.push(new std::thread(&worker_pool::worker_loop, this));
}

void worker_pool::run(int count, std::function<void(int)> const &task)
{
    // A single job runs on the caller's thread: the hand-over would cost more than it saves.
    // Without workers every job does, in order.
    if (count == 1 || m_workers == 0) {
        for (int i = 0; i < count; i++) task(i);
        return;
    }
    start();
    m_task = &task;
    int next = 0, in_flight = 0;
    while (next < count && in_flight < zil::queue::capacity) {
        m_questions.push(next++);
        in_flight++;
    }
    while (in_flight > 0) {
        // A job no worker has taken yet runs here rather than waiting for one to wake.
        int job;
        if (m_questions.try_pop(job))
            task(job);
        else
            m_answers.pop();
        in_flight--;
        if (next < count) {
            m_questions.push(next++);
            in_flight++;
        }
    }
    m_task = nullptr;
}

void run_on(worker_pool *pool, int count, std::function<void(int)> const &task)
{
    if (pool) {
        pool->run(count, task);
        return;
    }
    for (int i = 0; i < count; i++) task(i);
}
