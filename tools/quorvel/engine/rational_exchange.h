// The rational exchange: the best p / q, deg p and deg q bounded by the problem's two lists of
// powers, for the weighted error (p / q - f) / |g| on the closed range.
//
// What it decides: the rational function whose error equioscillates at as many points as it has
// free coefficients plus one, with q positive on the whole range and no Froissart doublet (a
// pole beside a zero of p with a tiny residue), or that none was reached (a defect, a pole, a
// doublet, no convergence), with a message naming the type that fails and why. What it
// costs: f and g once on a Chebyshev grid of 32 samples per alternation; a start by
// linearised, Lawson-reweighted least squares on that grid (one to six small normal systems,
// ending once the fit's error nearly equioscillates); then per exchange step a Newton solve of the levelled equations at the reference
// (a handful of O(n^3) eliminations), a sampling of p and q on the grid and one Brent search
// per peak of the error on the workers (error_scan). What it needs: f and g finite on the range
// and g without zeros there; q's lowest power 0.
//
// The levelled equations at the reference x_0 < ... < x_{n+1} are
//   p(x_i) - (f(x_i) + (-1)^i h |g(x_i)|) q(x_i) = 0,  q's constant coefficient 1,
// bilinear in (p, q) and h: a generalised eigenproblem in h, of which Newton's method from the
// last step's solution (or from the start's fit) finds the eigenvalue whose q keeps its sign,
// the one that belongs to a best approximation. The bases are Chebyshev polynomials of the
// range's t when both lists are 0..M and 0..N, and powers of x / max(|xmin|, |xmax|) otherwise
// (the odd and even forms, a numerator without a constant term).
#pragma once

#include "engine/messages.h"
#include "engine/problem.h"
#include "engine/workers.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

// The highest power either side may have.
constexpr int rational_max_degree = 100;

struct rational_problem
{
    real_function const *f = nullptr;
    real_function const *g = nullptr; // null: absolute error
    zil::real xmin, xmax;
    zil::array<int> numerator, denominator; // ascending powers; the denominator's first is 0
    // p's coefficients held fixed (q's constant coefficient 1): the powers, in none of the
    // numerator's list and ascending, and their values. The exchange then works in powers of
    // x, whose constant basis function is q(0).
    zil::array<int> fixed_powers;
    zil::array<zil::real> fixed_values;
    int digits = 17;
    problem_names names;
    // f and g on the grid of the first look at the polynomial of the same number of
    // coefficients, which is the exchange's grid too: their values are taken, not evaluated
    // again. Null: none.
    sampled_values const *samples = nullptr;
    // f and |g| on the grid that measures p / q (rational_error), filled by the first
    // measurement and read by the next ones (the exchange's result, then the function as
    // printed): null, none kept.
    struct measured_values
    {
        zil::array<zil::real> x, f, w;
    } *measured = nullptr;
};

struct rational_result
{
    bool ok = false;
    zil::String message;
    // In x, q's constant coefficient exactly 1 (its leading one where it has no constant term).
    zil::polynomial<zil::real> p, q;
    zil::real level;     // the levelled |h|
    zil::real max_error; // the verified global maximum of the weighted error
    zil::array<zil::real> reference;
    int iterations = 0;
    bool exact = false;   // f is p / q to the working precision
    int alternations = 0; // of the error's peaks at the level over the whole range
    zil::String note;     // a lower type than asked for, and why
};

rational_result solve_rational(rational_problem const &problem, worker_pool &pool,
                               solve_observer *observer);

// The largest weighted error of any p / q (one as printed) over the problem's closed range:
// the grid of the exchange at twice its density, every sampled peak refined by the one error
// scan. ok is false, with the message, where the error is not finite (q vanishes).
struct rational_peak
{
    bool ok = false;
    zil::String message;
    zil::real value, x;
};
rational_peak rational_error(zil::polynomial<zil::real> const &p, zil::polynomial<zil::real> const &q,
                             rational_problem const &problem, worker_pool &pool);
