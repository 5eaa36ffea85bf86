// The engine's problem and result types, as its callers and its phases see them: f and g as
// functions of x, the problem (range, powers, tolerance), the result of a solve with the
// samples and carried zeros a later measurement needs, the observer of the iterations, and
// the measured peak of a weighted error with the hints that speed its search.
#pragma once

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

// f or the weight g as the engine sees them. value() is called from several threads at once;
// a value that is not finite comes back as real's marker (is_marker()).
class real_function
{
  public:
    virtual ~real_function() = default;
    virtual zil::real value(zil::real const &x) const = 0;
    // The first `count` Taylor coefficients at x, f(x + h) = sum out[j] h^j, which a zero of
    // the weight where f does not vanish needs; returns how many exist there (fewer where a
    // derivative does not), or -1 where the function cannot tell: the default.
    virtual int taylor(zil::real const &x, int count, zil::real *out) const
    {
        (void)x;
        (void)count;
        (void)out;
        return -1;
    }
};

struct minimax_problem
{
    real_function const *f = nullptr;
    real_function const *g = nullptr; // nullptr: absolute error
    zil::String f_text, g_text;       // how messages name them
    zil::real xmin = -1, xmax = 1;
    // Ascending distinct powers of x the polynomial may use; empty means 0..degree.
    zil::array<int> powers;
    int degree = 4;  // used when powers is empty
    int digits = 17; // the output type's significant digits: they set the tolerance
    // Points where f has a feature too narrow for any grid of the problem (a spike a proof of
    // an earlier solve found): sampled beside the grid, by the exchange and the verification.
    zil::array<zil::real> features;
};

// f and g (one without a weight) at the points x of the engine's first look, through the
// limit rule; empty where the solve failed before it sampled.
struct sampled_values
{
    zil::array<zil::real> x, f, g;
    // Points packed around the features no grid of the problem's size resolves: where the
    // weight dips far below its neighbouring samples without vanishing (x^2 + 1e-100 at 0,
    // where the weighted error's lobes are as narrow as the dip), 0, and spikes of f between
    // samples. Ascending, none on x.
    zil::array<zil::real> near_x, near_f, near_g;
};

// A zero of the weight that the polynomial carries: p - f vanishes there to the zero's order,
// and the weighted error is a limit. p's first `order` Taylor coefficients at x are f's; any
// other polynomial measured on the same problem (the printed one) keeps the error bounded near
// x only if it meets them too.
struct carried_zero
{
    zil::real x;
    int order = 0;
    zil::array<zil::real> taylor; // p(x), p'(x), p''(x) / 2, ...
    zil::array<zil::real> size;   // the same of the polynomial of |coefficients| at |x|
};

struct minimax_result
{
    bool ok = false;
    zil::String message;             // on failure: the text that follows "Error: "
    zil::polynomial<zil::real> p;    // in x; powers outside the problem's list are zero
    zil::real level;                 // the levelled weighted error
    zil::real max_error;             // verified global maximum of |p - f| / |g|
    zil::array<zil::real> reference; // the final reference points, in x
    int iterations = 0;
    sampled_values samples; // of the user's f and g on the problem's range
    // Where the verification found the peaks of p's error, in x, ascending: the peaks of a
    // polynomial close to p (p as printed) lie close to them.
    zil::array<zil::real> peaks;
    zil::array<carried_zero> carried;
};

// What the iteration counter, --stats and --progress need. Called on the caller's thread
// during solve(), in this order for each iteration: iteration, phase("extrema"), error,
// phase("inversion"), then, unless the iteration converged, phase("zeros") and estimate.
class solve_observer
{
  public:
    virtual ~solve_observer() = default;
    // Iteration n (0, 1, ...) starts.
    virtual void iteration(int n) { (void)n; }
    // One phase of the iteration ended after `ms` milliseconds: "extrema", "inversion", "zeros".
    virtual void phase(const char *name, double ms)
    {
        (void)name;
        (void)ms;
    }
    // The largest weighted error the extremum phase found.
    virtual void error(zil::real const &e) { (void)e; }
    // The polynomial in x after an iteration that has not converged yet.
    virtual void estimate(zil::polynomial<zil::real> const &p) { (void)p; }
    // A rational solve's p and q in x after an exchange step that has not converged yet, q's
    // constant coefficient 1 (its leading one where it has none).
    virtual void rational_estimate(zil::polynomial<zil::real> const &p,
                                   zil::polynomial<zil::real> const &q)
    {
        (void)p;
        (void)q;
    }
    // Asked before each iteration: true ends the solve, which fails with "cancelled".
    virtual bool cancelled() { return false; }
};

// The global maximum of the weighted error of any polynomial p (for example one with the
// coefficients exactly as printed) over [xmin, xmax]: dense sampling plus local refinement, in
// 512 bits. ok is false, with a message, where f or g is not finite and has no finite limit,
// or where g vanishes and p - f does not.
struct error_peak
{
    bool ok = false;
    zil::String message;
    zil::real value;
    zil::real x;
    zil::array<zil::real> peaks; // the refined peaks, in x, ascending
};

// Points near which the peaks of a measured error are known to lie (from an earlier search of
// the same error, or of a polynomial close to the measured one), so that their refinements
// start there with a small bracket. They only speed the searches up: every sampled peak is
// still refined, and a peak farther from its hint than promised is searched for in full.
struct peak_hints
{
    zil::array<zil::real> x; // ascending
    zil::real reach;         // how far from its hint a peak may lie, in x
    // The polynomial whose peaks these are, when not the measured one: each peak may then
    // also lie as far off as the difference of the two polynomials moves it.
    zil::polynomial<zil::real> const *of = nullptr;
};
