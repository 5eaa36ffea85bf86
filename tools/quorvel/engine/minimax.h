// The minimax engine as its callers see it: a problem (f, an optional weight g, a range, the
// powers of x allowed, the tolerance) goes in, a result comes out, and a failure is a value
// with its message, never the end of the process. One engine owns the worker threads and
// serves any number of solves, one after the other.
#pragma once

#include "expression/expression.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// f or the weight g as the engine sees them. value() is called from several threads at once;
// a value that is not finite comes back as real's marker (is_marker()).
class real_function
{
  public:
    virtual ~real_function() = default;
    virtual zil::real value(zil::real const &x) const = 0;
};

// The usual case: a parsed expression in x.
class expression_function : public real_function
{
  public:
    expression_function() : m_id(new_id()) {}
    explicit expression_function(grammar::expression e)
        : m_expression(static_cast<grammar::expression &&>(e)), m_id(new_id())
    {
    }
    // Replaces the expression by the one of `text`; on a syntax error the result says where.
    grammar::parse_result parse(const char *text)
    {
        m_id = new_id();
        return m_expression.parse(text);
    }
    // The same point asked again by the same thread (g(x) after f(x) where the weight is f
    // itself, a search that comes back to a point) gives the value computed before.
    zil::real value(zil::real const &x) const override;

  private:
    // Which expression a thread's last value is of: a number no other expression has had,
    // since a new one may take the place in memory of one gone.
    static uint64_t new_id();

    grammar::expression m_expression;
    uint64_t m_id;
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

// Owns the worker threads and the two bounded queues; one engine serves many solves.
class minimax_engine
{
  public:
    // The highest degree a problem may ask for.
    static constexpr int max_degree = 200;

    minimax_engine();
    ~minimax_engine();
    minimax_engine(minimax_engine const &) = delete;
    minimax_engine &operator=(minimax_engine const &) = delete;

    minimax_result solve(minimax_problem const &problem, solve_observer *observer = nullptr);

    // Starts the workers ahead of a first solve, so that they start while the caller reads
    // its problem; a solve starts them itself otherwise.
    void start();

    // The free max_weighted_error on this engine's workers, which a caller outside a solve
    // would otherwise start for itself. Where `samples` are a solve's of the
    // same f and g on the same range (a result's samples), their values are used where their
    // points are those of the scan, not evaluated again. Without samples, `record` (when given)
    // receives the scan's own, for a later measurement of the same f and g. `hints`, when
    // given, say where the peaks are expected.
    error_peak max_weighted_error(zil::polynomial<zil::real> const &p,
                                  minimax_problem const &problem,
                                  sampled_values const *samples = nullptr,
                                  sampled_values *record = nullptr,
                                  peak_hints const *hints = nullptr);

    // Runs task(0) ... task(count - 1) on this engine's workers, for a caller's own work between
    // solves (the report of a result); a task must not call the engine.
    void run(int count, std::function<void(int)> const &task);

    struct state;

  private:
    std::unique_ptr<state> m_state;
};

error_peak max_weighted_error(zil::polynomial<zil::real> const &p, real_function const &f,
                              real_function const *g, zil::real const &xmin, zil::real const &xmax,
                              int digits = 17);
// The same for a problem's f, g and range, with messages naming its texts in its digits.
error_peak max_weighted_error(zil::polynomial<zil::real> const &p, minimax_problem const &problem);
