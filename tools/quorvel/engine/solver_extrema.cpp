// Extremum search: between consecutive zeros, the largest weighted error by successive
// parabolic interpolation, falling back to the bracket's midpoint; one step per job.
#include "point_text.h"
#include "remez_solver.h"

#include "zil/math/real_math.h"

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

// Midpoint of the larger of the two parts the probe cuts the bracket into. Whatever the
// value there, the bracket loses a quarter of its width within two such steps.
real larger_side_midpoint(search_state const &s)
{
    if (s.probe - s.left > s.right - s.probe) return (s.left + s.probe) / 2;
    return (s.probe + s.right) / 2;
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
    zil::stopwatch clock;
    int n = m_order;
    m_control[0] = -1;
    m_control[n + 1] = 1;
    m_error = 0;
    m_weight_vanishes = false;
    run_jobs(extremum_job_base, n, &remez_solver::prepare_extremum_job,
             &remez_solver::accept_extremum_job);
    report_failed_record(m_extremum_search);
    report_vanishing_weight();
    if (m_observer) {
        m_observer->phase("extrema", clock.elapsed_ms());
        m_observer->error(m_error);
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
    s.steps = 0;
    if (s.left_value.is_marker()) return mark_failed(s, s.left, s.left_value);
    if (s.right_value.is_marker()) return mark_failed(s, s.right, s.right_value);
    return !s.probe_value.is_marker();
}

bool remez_solver::accept_extremum_job(int i)
{
    search_state &s = m_extremum_search[i];
    if (s.probe_value.is_marker()) return true;
    if (s.right - s.left > width_limit()) return false;
    if (weight_vanishes_at(s, i)) {
        if (!m_weight_vanishes) m_vanishing_point = s.probe;
        m_weight_vanishes = true;
        return true;
    }
    m_control[i + 1] = s.probe;
    if (s.probe_value > m_error) m_error = s.probe_value;
    return true;
}

// The weighted error near a zero of g, where P - f is far from zero, is a pole: the search
// climbs it to the bracket limit. Where P - f vanishes too (relative error at a zero of f)
// the quotient is rounding noise over almost nothing. Either way no maximum can be levelled.
bool remez_solver::weight_vanishes_at(search_state const &s, int i) const
{
    if (!m_has_weight) return false;
    real scale = zil::fabs(eval_weight(m_zeros[i]));
    real gb = zil::fabs(eval_weight(m_zeros[i + 1]));
    if (gb > scale) scale = gb;
    return zil::fabs(eval_weight(s.probe)) <= zil::ldexp(scale, -256);
}

void remez_solver::report_vanishing_weight() const
{
    if (!m_weight_vanishes) return;
    // The point is known only to the bracket limit; one that close to zero is zero.
    real snap = zil::ldexp(width_limit() * (zil::fabs(m_center) + m_half_width), 64);
    engine_failure("weight function vanishes at x = %s, where the weighted error cannot be "
                   "levelled: %s",
                   point_text(to_x(m_vanishing_point), m_digits, snap).c_str(),
                   m_weight_text.c_str());
}

void remez_solver::extremum_step(search_state &s) const
{
    real x = s.steps < creep_steps ? parabola_vertex(s) : larger_side_midpoint(s);
    s.steps++;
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

void remez_solver::extremum_search(search_state &s) const
{
    s.steps = 0;
    while (!s.probe_value.is_marker() && s.right - s.left > width_limit() &&
           s.steps < max_search_steps)
        extremum_step(s);
}
