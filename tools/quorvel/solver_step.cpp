// One Remez exchange iteration: extrema of the weighted error, the levelled linear solve, the
// convergence test and the zeros of the new error.
#include "solver_basis.h"

#include "matrix.h"
#include "remez_solver.h"

#include "zil/math/real_math.h"

#include <cstdio>

using zil::real;

bool remez_solver::step()
{
    real previous = m_error;
    find_extrema();
    real floor = rounding_floor();
    remez_step();
    real change = zil::fabs(m_error - previous);
    // The second test ends runs whose error is nothing but rounding, such as a polynomial f
    // of degree <= n: there m_error is zero or noise and can never settle relatively.
    if (change < m_error * m_epsilon || change <= floor) return false;
    find_zeros();
    return true;
}

// Solves for the polynomial whose weighted error takes equal magnitudes of alternating sign
// at the n+2 control points.
void remez_solver::remez_step()
{
    stopwatch clock;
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

    m_estimate = solver_basis::combine_chebyshev(solver_basis::solve(inverse(b), f, n + 1));
    if (m_show_stats) printf(" -:- timing for inversion: %f ms\n", clock.elapsed_ms());
}

// The weighted error at an interior control point is P - f divided by g, where P is summed by
// Horner's rule; its rounding is bounded by a few units of the last place of
// (sum |p_k| + |f|) / |g|. The margin of 2^64 over the 2^-512 unit covers the rounding of
// the evaluation and of the linear solve that produced P.
real remez_solver::rounding_floor() const
{
    real size;
    for (real const &c : m_estimate.m_coefficients) size += zil::fabs(c);
    real largest;
    for (int j = 1; j <= m_order; j++) {
        real t = m_control[j];
        real g = zil::fabs(eval_weight(t));
        if (g.is_zero()) continue;
        real bound = (size + zil::fabs(eval_func(t))) / g;
        if (bound > largest) largest = bound;
    }
    return zil::ldexp(largest, -448);
}
