// The exchange iteration of the engine on one prepared problem: F and G (f and g after the
// zeros of the weight have been divided out), a basis in t in [-1, 1] with
// x = center + half * t, and the tolerance. Free ends, a multi-point exchange of the n + 2
// alternating extrema of largest error over the whole interval, Brent searches warm-started
// from the last reference, an LU solve per iteration, and a global scan that confirms the
// result before it is returned.
// What it decides: the best polynomial of the reduced problem, or that none was reached (no
// convergence, a singular system, an error not finite or varying too fast). What it costs: per
// iteration n + 2 Brent searches and n + 1 zero searches on the workers and an O(n^3) solve
// (O(n^2) by interpolation from degree 12), and a scan of the grid when the error is level;
// a few to a few dozen iterations. What it needs: F and W finite on the range but where W
// vanishes, and their values on the first look's grid when the range is the user's.
#pragma once

#include "engine/grid.h"
#include "engine/messages.h"
#include "engine/problem.h"
#include "engine/workers.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

// The weighted error of the exchange is (p - F) * W: a multiplier rather than a divisor, so
// that the factor a zero of the weight leaves behind (W = |x - a|^k / |g|) is finite.
struct exchange_problem
{
    real_function const *f = nullptr;
    real_function const *w = nullptr; // null: one
    zil::real xmin, xmax;
    // The basis: T_0 .. T_m of t when chebyshev is set (powers is then 0..m), otherwise the
    // monomials u^k for k in powers (ascending, distinct), u = x / max(|xmin|, |xmax|).
    bool chebyshev = true;
    zil::array<int> powers;
    int digits = 17;
    // +1 when F and G are even on a symmetric range, -1 when F is odd and G even, 0 otherwise:
    // the best polynomial then has only terms of that parity, and the other terms of the
    // computed one (rounding, or what is left of the convergence) are set to zero.
    int parity = 0;
    problem_names names;
    // The scans sample chebyshev_grid(grid_count) mapped to the range. Where the values of F
    // and W there are known already (from the look at the problem before the iteration) they
    // are given here, in that order; a marker in them means "evaluate here".
    int grid_count = 512;
    zil::array<zil::real> const *grid_f = nullptr;
    zil::array<zil::real> const *grid_w = nullptr;
    // Points packed around features the grid does not resolve (near-zeros of the weight, 0, a
    // spike of f; ascending, in t, none on the grid) with F
    // and W there: they join the scans' samples, and their largest errors join every
    // iteration's candidates.
    zil::array<zil::real> const *near_t = nullptr;
    zil::array<zil::real> const *near_f = nullptr;
    zil::array<zil::real> const *near_w = nullptr;
};

struct exchange_result
{
    bool ok = false;
    zil::String message;
    zil::polynomial<zil::real> p; // in x
    zil::real level;
    zil::real max_error; // found by the final scan, in the problem's own F and G
    // What rounding is relative to: the largest |F W| at the reference, or p's own rounding
    // times the largest W where that is more.
    zil::real scale;
    zil::array<zil::real> reference; // in t
    zil::array<zil::real> peaks;     // the final scan's refined peaks, in x
    zil::real peak_reach;            // how far from one of them its true peak may lie, in x
    int iterations = 0;
};

exchange_result run_exchange(exchange_problem const &problem, worker_pool &pool,
                             solve_observer *observer);
