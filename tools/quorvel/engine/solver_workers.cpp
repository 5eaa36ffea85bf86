// The four worker threads and the hand-over of job numbers: start-up, the worker loop, the
// posting and collecting of a search's jobs, and shutdown.
#include "remez_solver.h"

namespace {

constexpr int worker_count = 4;

} // namespace

remez_solver::remez_solver()
{
    for (int i = 0; i < worker_count; i++)
        m_workers.push(new std::thread(&remez_solver::worker_thread, this));
}

remez_solver::~remez_solver()
{
    for (int64_t i = 0; i < m_workers.m_count; i++) m_questions.push(-1);
    // Every echo means one worker has left its loop; no search is running, so nothing else
    // arrives here.
    for (int64_t i = 0; i < m_workers.m_count; i++) m_answers.pop();
    for (std::thread *worker : m_workers) {
        worker->join();
        delete worker;
    }
}

void remez_solver::worker_thread()
{
    for (;;) {
        int job = m_questions.pop();
        if (job < 0) {
            m_answers.push(job);
            return;
        }
        if (job < extremum_job_base)
            zero_step(m_zero_search[job]);
        else
            extremum_step(m_extremum_search[job - extremum_job_base]);
        m_answers.push(job);
    }
}

void remez_solver::run_jobs(int job_base, int count, job_hook prepare, job_hook accept)
{
    int next = 0;
    int in_flight = 0;
    // Records are prepared in index order, each posted as soon as it is ready; beyond the
    // queues' capacity the rest wait until an accepted job frees a place.
    auto post_more = [&] {
        while (next < count && in_flight < max_jobs_in_flight) {
            int i = next++;
            if (!(this->*prepare)(i)) continue;
            m_questions.push(job_base + i);
            in_flight++;
        }
    };
    post_more();
    zil::array<search_state> const &records =
        job_base == extremum_job_base ? m_extremum_search : m_zero_search;
    while (in_flight > 0) {
        int i = m_answers.pop() - job_base;
        bool stuck = records[i].steps >= max_search_steps;
        if (stuck && m_stuck_job < 0) m_stuck_job = job_base + i;
        if (stuck || (this->*accept)(i)) {
            in_flight--;
            post_more();
        } else {
            m_questions.push(job_base + i);
        }
    }
}

bool remez_solver::mark_failed(search_state &s, zil::real const &t, zil::real const &value)
{
    s.probe = t;
    s.probe_value = value;
    return false;
}

// Runs on the caller's thread once every job is back, so the workers are idle when the
// program ends; the lowest failed record is reported, whichever finished first.
void remez_solver::report_failed_record(zil::array<search_state> const &records) const
{
    for (search_state const &s : records)
        if (s.probe_value.is_marker()) report_not_finite(s.probe);
    if (m_stuck_job >= 0)
        engine_failure("%s search did not narrow after %d steps",
                       m_stuck_job < extremum_job_base ? "zero" : "extremum", max_search_steps);
}
