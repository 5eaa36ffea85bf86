// One Remez exchange iteration: extrema of the weighted error, the levelled linear solve, the
// convergence test and the zeros of the new error.
#include "solver_basis.h"

#include "matrix.h"
#include "remez_solver.h"

#include "zil/math/real_math.h"

using zil::real;

bool remez_solver::step()
{
    real previous = m_error;
    find_extrema();
    remez_step();
    real change = zil::fabs(m_error - previous);
    bool exact = level_is_rounding();
    if (exact || change < m_error * m_epsilon) {
        if (m_requested_order > 0) {
            lower_order();
            return false;
        }
        // An exact fit has nothing but rounding left, inside the outer intervals too.
        if (exact || outer_intervals_hold()) return false;
        // The reference was wrong: the error peaks where no search looked.
        raise_order();
        return true;
    }
    find_zeros();
    return true;
}

void remez_solver::raise_order()
{
    m_requested_order = m_order;
    m_order++;
    m_error = 0;
    remez_init();
}

// The best polynomial of degree n+1 found here is also the best of degree n only if its top
// term is nothing but rounding; then dropping it moves the error by less than the tolerance.
void remez_solver::lower_order()
{
    int top = m_order;
    if (m_estimate.degree() < top) return;
    // The largest the top term gets on [-1, 1] is its coefficient in the monomial basis times
    // at most 1, so comparing it with the error bounds what dropping it changes.
    real size = zil::fabs(m_estimate[top]);
    if (size > m_error * m_epsilon)
        engine_failure("no polynomial of degree %d levels the error of %s", m_requested_order,
                       m_func_text.c_str());
    m_estimate.m_coefficients.pop();
    m_estimate.reduce_degree();
}

// With -1 and 1 fixed as control points, an even or odd f on a symmetric range can level a
// reference that misses one alternation of the true error, whose peak then lies unmeasured
// between an end point and the nearest zero.
bool remez_solver::outer_intervals_hold()
{
    int n = m_order;
    real limit = m_error + m_error * m_epsilon;
    return !(outer_peak(real(-1), m_control[1]) > limit) &&
           !(outer_peak(real(1), m_control[n]) > limit);
}

real remez_solver::outer_peak(real const &end, real const &inner)
{
    real end_value = end_error(end);
    // Falling from the end inwards, as a converged error does, makes the end the maximum.
    real inward = end + zil::ldexp(inner - end, -20);
    if (!(eval_error(inward) > end_value)) return end_value;

    search_state zero{end,   eval_estimate(end) - eval_func(end),
                      inner, eval_estimate(inner) - eval_func(inner),
                      end,   real()};
    zero_search(zero);
    if (zero.probe_value.is_marker()) report_not_finite(zero.probe);
    search_state peak;
    peak.left = end < zero.probe ? end : zero.probe;
    peak.right = end < zero.probe ? zero.probe : end;
    peak.probe = inward;
    peak.probe_value = eval_error(inward);
    peak.left_value = end_error(peak.left);
    peak.right_value = end_error(peak.right);
    extremum_search(peak);
    if (peak.probe_value.is_marker()) report_not_finite(peak.probe);
    return peak.probe_value > end_value ? peak.probe_value : end_value;
}

// A level no larger than the rounding of the solve that produced it, while the measured
// error is far below f, means f is matched exactly, as when f is itself a polynomial of
// degree <= n: the error is noise, which can never settle relatively, and the polynomial is
// as exact as the arithmetic allows. Either test alone can be met by a genuine problem (a
// poor early reference gives a tiny level; a tiny interval gives a tiny error), but not
// both: a genuine level that close to the rounding could never pass the relative test.
bool remez_solver::level_is_rounding() const
{
    return zil::fabs(m_level) <= zil::ldexp(m_level_spread, 20) &&
           m_error <= zil::ldexp(m_level_scale, -256);
}

// Solves for the polynomial whose weighted error takes equal magnitudes of alternating sign
// at the n+2 control points.
void remez_solver::remez_step()
{
    zil::stopwatch clock;
    int n = m_order;
    zil::array<real> f;
    f.reserve(n + 2);
    for (int j = 0; j <= n + 1; j++) {
        f.push(eval_func(m_control[j]));
        if (f[j].is_marker()) report_not_finite(m_control[j]);
    }

    matrix b(n + 2);
    solver_basis::fill_chebyshev_columns(b, m_control, n);
    for (int j = 0; j <= n + 1; j++) {
        real g = eval_weight(m_control[j]);
        if (g.is_marker()) report_not_finite(m_control[j]);
        g = zil::fabs(g);
        b(j, n + 1) = j % 2 ? g : -g;
    }

    zil::array<real> x = solver_basis::solve(inverse(b), f, n + 2);
    m_level = x.pop();
    m_estimate = solver_basis::combine_chebyshev(x);
    m_level_spread = level_spread(f);
    m_level_scale = weighted_size(f);
    if (m_observer) m_observer->phase("inversion", clock.elapsed_ms());
}

// The largest |f| / |g| over the control points.
real remez_solver::weighted_size(zil::array<real> const &f) const
{
    real largest;
    for (int j = 0; j <= m_order + 1; j++) {
        real g = zil::fabs(eval_weight(m_control[j]));
        if (g.is_zero()) continue;
        real size = zil::fabs(f[j]) / g;
        if (size > largest) largest = size;
    }
    return largest;
}

// In exact arithmetic the new polynomial's weighted error has one magnitude at every control
// point; how far the computed magnitudes spread measures the rounding of the whole solve.
real remez_solver::level_spread(zil::array<real> const &f) const
{
    real lowest, highest;
    bool first = true;
    for (int j = 0; j <= m_order + 1; j++) {
        real g = zil::fabs(eval_weight(m_control[j]));
        if (g.is_zero()) continue;
        real e = zil::fabs((eval_estimate(m_control[j]) - f[j]) / g);
        if (first || e < lowest) lowest = e;
        if (first || e > highest) highest = e;
        first = false;
    }
    return highest - lowest;
}
