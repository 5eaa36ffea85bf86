// An oracle for the weighted error of a polynomial as printed: the coefficients exactly (from
// a real's bits or from the literal's text), f and g from MPFR's own functions, the maximum
// over the interval by dense sampling and golden-section refinement of the largest local
// maxima, all in MPFR at 320 bits unless a caller asks for more. Shared by the engine's tests
// and the command line's.
#pragma once

#include "real_support.h"

#include "zil/math/real.h"
#include "zil/math/real_mpfr.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace mpfr_measure {

constexpr mpfr_prec_t bits = 320;

// The working precision of a number, where it is not the measure's default.
struct precision
{
    mpfr_prec_t bits;
};

// An MPFR value that can live in a vector; a copy keeps the precision of its source.
class number
{
  public:
    explicit number(precision p = {bits})
    {
        mpfr_init2(v, p.bits);
        mpfr_set_zero(v, 1);
    }
    explicit number(double d, precision p = {bits}) : number(p) { mpfr_set_d(v, d, MPFR_RNDN); }
    explicit number(std::string const &text) : number()
    {
        mpfr_set_str(v, text.c_str(), 0, MPFR_RNDN);
    }
    number(number const &o) : number(precision{mpfr_get_prec(o.v)}) { mpfr_set(v, o.v, MPFR_RNDN); }
    number &operator=(number const &o)
    {
        if (this != &o) {
            mpfr_set_prec(v, mpfr_get_prec(o.v));
            mpfr_set(v, o.v, MPFR_RNDN);
        }
        return *this;
    }
    ~number() { mpfr_clear(v); }
    double d() const { return mpfr_get_d(v, MPFR_RNDN); }
    operator mpfr_ptr() { return v; }
    operator mpfr_srcptr() const { return v; }
    mpfr_t v;
};

// Rounded to the measure's precision, far beyond what any error needs.
inline number from_real(zil::real const &r, precision p = {bits})
{
    real_test::mpfr_value exact;
    real_test::to_mpfr(exact, r);
    number out(p);
    mpfr_set(out.v, exact, MPFR_RNDN);
    return out;
}

// True when the value is exactly representable with `precision` bits and normal exponents
// down to emin (gradual underflow below it).
inline bool representable(number const &x, int precision, int emin)
{
    if (mpfr_zero_p(x.v)) return true;
    mpfr_t r;
    mpfr_init2(r, precision);
    mpfr_exp_t const e = mpfr_get_exp(x.v); // x = m 2^e with 0.5 <= |m| < 1
    // Below the normal range fewer bits are left.
    mpfr_prec_t const p = e - 1 < emin ? precision - (emin - (e - 1)) : precision;
    bool ok = p >= 1;
    if (ok) {
        mpfr_set_prec(r, p);
        ok = mpfr_set(r, x.v, MPFR_RNDN) == 0;
    }
    mpfr_clear(r);
    return ok;
}

// The coefficients of printed literals, given highest power first as the code prints them,
// constant term first here: each literal rounded once to a value of `type_bits` bits, as the
// compiler reads it, then held exactly.
inline std::vector<number> typed_literals(std::vector<std::string> const &highest_first,
                                          mpfr_prec_t type_bits)
{
    std::vector<number> out;
    mpfr_t typed;
    mpfr_init2(typed, type_bits);
    for (size_t i = highest_first.size(); i-- > 0;) {
        mpfr_set_str(typed, highest_first[i].c_str(), 10, MPFR_RNDN);
        out.emplace_back();
        mpfr_set(out.back().v, typed, MPFR_RNDN);
    }
    mpfr_clear(typed);
    return out;
}

using function = std::function<void(mpfr_t out, mpfr_t const x)>;

struct problem
{
    function f;
    function g; // empty: absolute error
    double xmin, xmax;
};

struct peak
{
    double value = 0;
    double x = 0;
};

class measure
{
  public:
    // The coefficients constant term first; the error is evaluated with `working` bits.
    measure(problem const &p, std::vector<number> coefficients, precision working = {bits})
        : m_problem(p), m_coefficients(std::move(coefficients)), m_working(working)
    {
        // A measure may be made on a worker thread (the rounding's searches run theirs side
        // by side): MPFR's caches of that thread go when it ends, as the leak checker wants.
        zil::detail::release_caches_at_thread_exit();
    }

    // (p(x) - f(x)) / g(x) with its sign, or p(x) - f(x) without a weight; not a number where
    // g and p - f both vanish. Divided by g with its sign, so that where the weight changes
    // sign at a zero of f the error stays continuous, and its size is the same.
    number error(number const &x) const
    {
        number p(m_working), fx(m_working), gx(m_working);
        for (size_t i = m_coefficients.size(); i-- > 0;) {
            mpfr_mul(p.v, p.v, x.v, MPFR_RNDN);
            mpfr_add(p.v, p.v, m_coefficients[i].v, MPFR_RNDN);
        }
        m_problem.f(fx.v, x.v);
        mpfr_sub(p.v, p.v, fx.v, MPFR_RNDN);
        if (m_problem.g) {
            m_problem.g(gx.v, x.v);
            mpfr_div(p.v, p.v, gx.v, MPFR_RNDN);
        }
        return p;
    }

    // |p(x) - f(x)| / |g(x)|, or -1 where it is not finite (a vanishing weight).
    double at(number const &x) const
    {
        number const e = error(x);
        if (!mpfr_number_p(e.v)) return -1;
        return std::fabs(e.d());
    }

    double at(double x) const { return at(number(x, m_working)); }

    // The largest error: the samples, Chebyshev-spaced (denser towards the ends where the
    // error moves fastest), then a golden-section search around every local maximum among
    // them that reaches half the largest sample, and around the 24 largest in any case.
    peak maximum(int samples = 3000) const
    {
        std::vector<double> xs, es;
        double top = 0;
        for (int i = 0; i <= samples; i++) {
            double const t = -std::cos(M_PI * i / samples);
            xs.push_back(m_problem.xmin + (t + 1) / 2 * (m_problem.xmax - m_problem.xmin));
            es.push_back(at(xs.back()));
            top = std::max(top, es.back());
        }
        std::vector<int> maxima;
        for (int i = 0; i <= samples; i++) {
            bool const left = i == 0 || es[i] >= es[i - 1];
            bool const right = i == samples || es[i] >= es[i + 1];
            if (left && right && es[i] >= 0) maxima.push_back(i);
        }
        std::sort(maxima.begin(), maxima.end(), [&](int a, int b) { return es[a] > es[b]; });
        peak best;
        for (size_t k = 0; k < maxima.size() && (k < 24 || es[maxima[k]] >= top / 2); k++) {
            int const i = maxima[k];
            peak const p = refine(i == 0 ? xs[0] : xs[i - 1], i == samples ? xs[i] : xs[i + 1]);
            if (es[i] > best.value) best = {es[i], xs[i]};
            if (p.value > best.value) best = p;
        }
        return best;
    }

  private:
    // The largest error on [a, b] near a maximum inside it, the ends included.
    peak refine(double a, double b) const
    {
        double const ratio = (std::sqrt(5.0) - 1) / 2;
        double c = b - ratio * (b - a), d = a + ratio * (b - a);
        double fc = at(c), fd = at(d);
        for (int step = 0; step < 60 && b - a > 0; step++) {
            if (fc > fd) {
                b = d, d = c, fd = fc;
                c = b - ratio * (b - a), fc = at(c);
            } else {
                a = c, c = d, fc = fd;
                d = a + ratio * (b - a), fd = at(d);
            }
        }
        peak best = fc > fd ? peak{fc, c} : peak{fd, d};
        for (double end : {a, b}) {
            double const e = at(end);
            if (e > best.value) best = {e, end};
        }
        return best;
    }

    problem const &m_problem;
    std::vector<number> m_coefficients;
    precision m_working;
};

} // namespace mpfr_measure
