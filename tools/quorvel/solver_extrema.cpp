// Extremum search: between consecutive zeros, the largest weighted error by successive
// parabolic interpolation, falling back to the bracket's midpoint; one step per job.
#include "remez_solver.h"

#include "zil/math/real_math.h"

#include <cstdio>

using zil::real;

namespace {

// The vertex of the parabola through the record's three points, probe in the middle; the
// midpoint of the bracket when the three points lie on a straight line that is not level,
// where the vertex does not exist.
real parabola_vertex(search_state const &s)
{
    real a = s.probe - s.left;
    real b = s.probe - s.right;
    real c = s.probe_value - s.right_value;
    real d = a * c;
    real g = s.probe_value - s.left_value;
    real f = b * g;
    real den = d - f;
    real h = b * f;
    real k = a * d;
    real num = k - h;
    if (den.is_zero() && !num.is_zero()) return (s.left + s.right) / 2;
    return s.probe - (num / den) / 2;
}

} // namespace

// The ends of an extremum bracket are zeros of P - f, where the weighted error vanishes. A
// weight that vanishes there too, as a relative error does at a zero of f, leaves rounding
// noise divided by zero; the end then counts as the zero it is, not as a pole.
real remez_solver::end_error(real const &t) const
{
    real v = eval_error(t);
    if (v.is_marker() && eval_weight(t).is_zero() && !eval_func(t).is_marker())
        return zil::real_zero();
    return v;
}

void remez_solver::find_extrema()
{
    stopwatch clock;
    int n = m_order;
    m_control[0] = -1;
    m_control[n + 1] = 1;
    m_error = 0;
    run_jobs(extremum_job_base, n, &remez_solver::prepare_extremum_job,
             &remez_solver::accept_extremum_job);
    report_failed_record(m_extremum_search);
    if (m_show_stats) {
        printf(" -:- timing for extrema: %f ms\n", clock.elapsed_ms());
        printf(" -:- error: ");
        zil::array<char> text;
        text.resize(m_digits + 64);
        m_error.write_text(text.begin(), m_digits);
        printf("%s\n", text.begin());
    }
}

bool remez_solver::prepare_extremum_job(int i)
{
    search_state &s = m_extremum_search[i];
    s.left = m_zeros[i];
    s.right = m_zeros[i + 1];
    s.probe = s.left + (s.right - s.left) * real(start_fraction());
    s.left_value = end_error(s.left);
    s.right_value = end_error(s.right);
    s.probe_value = eval_error(s.probe);
    if (s.left_value.is_marker()) return mark_failed(s, s.left, s.left_value);
    if (s.right_value.is_marker()) return mark_failed(s, s.right, s.right_value);
    return !s.probe_value.is_marker();
}

bool remez_solver::accept_extremum_job(int i)
{
    search_state &s = m_extremum_search[i];
    if (s.probe_value.is_marker()) return true;
    if (s.right - s.left > width_limit()) return false;
    m_control[i + 1] = s.probe;
    if (s.probe_value > m_error) m_error = s.probe_value;
    return true;
}

void remez_solver::extremum_step(search_state &s) const
{
    real x = parabola_vertex(s);
    if (x <= s.left || x >= s.right) x = (s.left + s.right) / 2;
    real v = eval_error(x);
    if (v.is_marker()) {
        mark_failed(s, x, v);
        return;
    }
    if (v < s.probe_value) {
        // Worse than the probe: x narrows the bracket on its side.
        if (x > s.probe) {
            s.right = x;
            s.right_value = v;
        } else {
            s.left = x;
            s.left_value = v;
        }
        return;
    }
    // At least as good: x becomes the probe and the old probe a bracket end.
    if (x > s.probe) {
        s.left = s.probe;
        s.left_value = s.probe_value;
    } else {
        s.right = s.probe;
        s.right_value = s.probe_value;
    }
    s.probe = x;
    s.probe_value = v;
}
