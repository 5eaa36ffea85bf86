// Zero search: between consecutive control points, bisection on the signed error P - f, one
// halving per job.
#include "remez_solver.h"

#include "zil/math/real_math.h"

using zil::real;

namespace {

// P - f at t, or f itself when f is not finite there, so that the marker survives.
real signed_error(remez_solver const &solver, real const &t)
{
    real f = solver.eval_func(t);
    if (f.is_marker()) return f;
    return solver.eval_estimate(t) - f;
}

// Zero counts as neither sign, so an end value of exactly zero never matches the probe's.
bool same_strict_sign(real const &a, real const &b)
{
    real const &zero = zil::real_zero();
    return (a < zero && b < zero) || (a > zero && b > zero);
}

} // namespace

real const &remez_solver::width_limit()
{
    // Built from text, since a double cannot hold 1e-150 exactly; halving an interval of width 1
    // gets below it after 499 steps.
    static const real limit("1e-150");
    return limit;
}

void remez_solver::find_zeros()
{
    zil::stopwatch clock;
    // With base 0 a job number is the record's index, below extremum_job_base, which is how a
    // worker picks zero_step.
    run_jobs(0, m_order + 1, &remez_solver::prepare_zero_job, &remez_solver::accept_zero_job);
    report_failed_record(m_zero_search);
    if (m_observer) m_observer->phase("zeros", clock.elapsed_ms());
}

bool remez_solver::prepare_zero_job(int i)
{
    search_state &s = m_zero_search[i];
    s.left = m_control[i];
    s.left_value = signed_error(*this, s.left);
    s.right = m_control[i + 1];
    s.right_value = signed_error(*this, s.right);
    s.steps = 0;
    // Returning false keeps the record from being posted; its marker waits for
    // report_failed_record.
    if (s.left_value.is_marker()) return mark_failed(s, s.left, s.left_value);
    if (s.right_value.is_marker()) return mark_failed(s, s.right, s.right_value);
    return true;
}

bool remez_solver::accept_zero_job(int i)
{
    search_state &s = m_zero_search[i];
    if (s.probe_value.is_marker()) return true;
    if (s.probe_value.is_zero() || zil::fabs(s.left - s.right) <= width_limit()) {
        m_zeros[i] = s.probe;
        return true;
    }
    // Makes run_jobs post the same record again for another halving.
    return false;
}

void remez_solver::zero_step(search_state &s) const
{
    s.steps++;
    s.probe = (s.left + s.right) / 2;
    s.probe_value = signed_error(*this, s.probe);
    // The probe stays at the failing point, which the report names.
    if (s.probe_value.is_marker()) return;
    // The left end keeps its sign: with values 3 and -5, a probe of 1 moves left, one of -1 or 0
    // moves right.
    if (same_strict_sign(s.left_value, s.probe_value)) {
        s.left = s.probe;
        s.left_value = s.probe_value;
    } else {
        s.right = s.probe;
        s.right_value = s.probe_value;
    }
}

void remez_solver::zero_search(search_state &s) const
{
    // Runs the whole bisection on the calling thread, without the queues.
    s.steps = 0;
    do zero_step(s);
    while (!s.probe_value.is_marker() && !s.probe_value.is_zero() &&
           zil::fabs(s.left - s.right) > width_limit() && s.steps < max_search_steps);
}
