// The defining property of a result: its weighted error equioscillates, and nowhere exceeds the
// level. Errors are evaluated in MPFR at 1024 bits, with f and g from MPFR's own functions and
// the polynomial from the exact bits of the coefficients, so the check trusts neither the
// engine's arithmetic nor its error values; only the reference points come from the engine.
#include "engine/minimax.h"
#include "mpfr_functions.h"
#include "printed_error.h"
#include "support/parsed_problem.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using zil::real;

namespace {

constexpr mpfr_prec_t bits = 1024;
constexpr mpfr_measure::precision working{bits};

using mp = mpfr_measure::number;
using mp_function = mpfr_measure::function;

struct problem
{
    const char *func;
    const char *weight; // null: absolute error
    const char *xmin;
    const char *xmax;
    int degree;
    mp_function f;
    mp_function g;
    // Alternation points the result must show at its reference: n + 2 unless the polynomial
    // carries a zero of the weight, which takes away one per order.
    int points;
    // A weight's near-zero, where the error's lobes are as narrow as the dip: the global check
    // also looks at points 2^-k away from it on both sides, down to 2^-400.
    const char *dip = nullptr;
    // A zero inside the range of a weight that keeps its sign, met by an odd number of
    // conditions: p - f changes sign there with the factor (x - a)^k and the weight does not,
    // so the error alternates with the reduced problem's only once flipped on one side.
    double flip_at = NAN;
};

real constant_of(const char *text)
{
    grammar::expression e;
    EXPECT_TRUE(e.parse(text)) << text;
    return e.eval(zil::real_zero());
}

// `levelled`: how far apart, relative, the heights of the error at the reference may be.
void check_equioscillation(minimax_engine &engine, problem const &pr, double levelled = 1e-15)
{
    SCOPED_TRACE(std::string(pr.func) + (pr.weight ? std::string(" / ") + pr.weight : "") +
                 " on [" + pr.xmin + ", " + pr.xmax + "], degree " + std::to_string(pr.degree));
    parsed_problem parsed(pr.func, pr.weight, constant_of(pr.xmin), constant_of(pr.xmax),
                          pr.degree);
    ASSERT_TRUE(parsed.parsed);
    minimax_problem &problem = parsed.problem;
    problem.digits = 17;
    minimax_result r = engine.solve(problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();
    EXPECT_LE(r.p.degree(), pr.degree);
    EXPECT_LT(r.iterations, 40);

    std::vector<mp> c;
    for (int i = 0; i <= r.p.degree(); i++) c.push_back(mpfr_measure::from_real(r.p[i], working));
    mpfr_measure::problem const oracle{pr.f, pr.g, static_cast<double>(problem.xmin),
                                       static_cast<double>(problem.xmax)};
    mpfr_measure::measure const weighted(oracle, c, working);
    ASSERT_GE(r.reference.m_count, pr.points);
    std::vector<mp> values;
    for (real const &x : r.reference) {
        mp at = mpfr_measure::from_real(x, working);
        mp e = weighted.error(at);
        if (!mpfr_number_p(e.v)) {
            // 0 / 0 where the weight and the error vanish together: the limit, from a point
            // 2^-200 inside the range.
            // (2^-200 leaves a zero of order 3 its limit within 1024 bits.)
            mpfr_set_d(e.v, x == problem.xmax ? -0x1p-200 : 0x1p-200, MPFR_RNDN);
            mpfr_add(at.v, at.v, e.v, MPFR_RNDN);
            e = weighted.error(at);
        }
        if (std::isfinite(pr.flip_at) && static_cast<double>(x) < pr.flip_at)
            mpfr_neg(e.v, e.v, MPFR_RNDN);
        if (mpfr_number_p(e.v)) values.push_back(e);
    }
    ASSERT_GE(values.size(), static_cast<size_t>(pr.points));
    mp level(working);
    mpfr_abs(level.v, values[0].v, MPFR_RNDN);
    ASSERT_GT(level.d(), 0.0);
    EXPECT_LT(std::abs(level.d() / static_cast<double>(r.level) - 1), 1e-12);
    for (size_t j = 0; j < values.size(); j++) {
        mp gap(working);
        mpfr_abs(gap.v, values[j].v, MPFR_RNDN);
        mpfr_sub(gap.v, gap.v, level.v, MPFR_RNDN);
        mpfr_div(gap.v, gap.v, level.v, MPFR_RNDN);
        EXPECT_LT(std::abs(gap.d()), levelled) << "point " << j << " error " << values[j].d();
        if (j > 0) {
            EXPECT_NE(mpfr_sgn(values[j].v), mpfr_sgn(values[j - 1].v)) << j;
        }
    }

    // The global maximum is the level within the tolerance: on a fine grid, and at the peak
    // the engine's own scan reported.
    mp lo = mpfr_measure::from_real(problem.xmin, working);
    mp hi = mpfr_measure::from_real(problem.xmax, working), width(working);
    mpfr_sub(width.v, hi.v, lo.v, MPFR_RNDN);
    double largest = 0;
    const int grid = 4000;
    for (int i = 0; i <= grid; i++) {
        mp x(working);
        mpfr_mul_d(x.v, width.v, static_cast<double>(i) / grid, MPFR_RNDN);
        mpfr_add(x.v, x.v, lo.v, MPFR_RNDN);
        mp e = weighted.error(x);
        if (mpfr_number_p(e.v)) largest = std::max(largest, std::abs(e.d()));
    }
    if (pr.dip) {
        mp dip = mpfr_measure::from_real(constant_of(pr.dip), working);
        // Eight points to an octave: the lobes are as narrow as the dip's distance from it.
        for (int k = 1; k <= 3200; k++) {
            for (int side = -1; side <= 1; side += 2) {
                mp x(working);
                mpfr_set_si_2exp(x.v, side, -k / 8, MPFR_RNDN);
                mpfr_mul_d(x.v, x.v, std::exp2(-(k % 8) / 8.0), MPFR_RNDN);
                mpfr_add(x.v, x.v, dip.v, MPFR_RNDN);
                if (mpfr_cmp(x.v, lo.v) < 0 || mpfr_cmp(x.v, hi.v) > 0) continue;
                mp e = weighted.error(x);
                if (mpfr_number_p(e.v)) largest = std::max(largest, std::abs(e.d()));
            }
        }
    }
    EXPECT_LE(largest, level.d() * (1 + 1e-15)) << "level " << level.d();
    EXPECT_GE(largest, level.d() * (1 - 1e-2)) << "level " << level.d();
    EXPECT_LE(static_cast<double>(r.max_error), level.d() * (1 + 1e-15));
}

// exp(k x); k = -300 and -600 give weights whose size spans far more than 512 bits over
// [-1, 1], e^600 and e^1200.
template <long k> void exp_times(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_mul_si(out, x, k, MPFR_RNDN);
    mpfr_exp(out, out, MPFR_RNDN);
}
void one_minus_cos(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_cos(out, x, MPFR_RNDN);
    mpfr_ui_sub(out, 1, out, MPFR_RNDN);
}
// 1 - cos(x - 1/2) and (x - 1/2)^2 e^x: double zeros at 1/2, where the search of a dip finds
// the place to about the square root of the precision.
void one_minus_cos_shifted(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sub_d(out, x, 0.5, MPFR_RNDN);
    mpfr_cos(out, out, MPFR_RNDN);
    mpfr_ui_sub(out, 1, out, MPFR_RNDN);
}
void shifted_square_times_exp(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_t e;
    mpfr_init2(e, bits);
    mpfr_exp(e, x, MPFR_RNDN);
    mpfr_sub_d(out, x, 0.5, MPFR_RNDN);
    mpfr_sqr(out, out, MPFR_RNDN);
    mpfr_mul(out, out, e, MPFR_RNDN);
    mpfr_clear(e);
}
// log1p((x - 0.3) / 1.5): a simple zero at 0.3 whose neighbouring sample is also a dip of |g|.
void log1p_shifted(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_t c;
    mpfr_init2(c, bits);
    mpfr_set_str(c, "0.3", 10, MPFR_RNDN);
    mpfr_sub(out, x, c, MPFR_RNDN);
    mpfr_div_d(out, out, 1.5, MPFR_RNDN);
    mpfr_log1p(out, out, MPFR_RNDN);
    mpfr_clear(c);
}
void identity(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_set(out, x, MPFR_RNDN);
}
void log_xp2(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_add_ui(out, x, 2, MPFR_RNDN);
    mpfr_log(out, out, MPFR_RNDN);
}
// x log x, 0 at 0, its limit there.
void x_log_x(mpfr_ptr out, mpfr_srcptr x)
{
    if (mpfr_zero_p(x)) {
        mpfr_set_zero(out, 1);
        return;
    }
    mpfr_log(out, x, MPFR_RNDN);
    mpfr_mul(out, out, x, MPFR_RNDN);
}
// out + c, with c in decimal.
void add_decimal(mpfr_ptr out, const char *c)
{
    mpfr_t v;
    mpfr_init2(v, bits);
    mpfr_set_str(v, c, 10, MPFR_RNDN);
    mpfr_add(out, out, v, MPFR_RNDN);
    mpfr_clear(v);
}
void shifted_square(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_t c;
    mpfr_init2(c, bits);
    mpfr_set_str(c, "0.3", 10, MPFR_RNDN);
    mpfr_sub(out, x, c, MPFR_RNDN);
    mpfr_clear(c);
    mpfr_sqr(out, out, MPFR_RNDN);
    add_decimal(out, "1e-60");
}
// Weights that dip far below their size without vanishing: x^k + 10^-m. Where m is large and k
// too (x^20 + 1e-153), they level out far below 2^-400 of their size without a zero.
template <int k, int m> void power_plus_tiny(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_pow_ui(out, x, k, MPFR_RNDN);
    add_decimal(out, ("1e-" + std::to_string(m)).c_str());
}
// sin(x) + 2.
void sin_plus_2(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sin(out, x, MPFR_RNDN);
    mpfr_add_ui(out, out, 2, MPFR_RNDN);
}
void x_over_exp(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_exp(out, x, MPFR_RNDN);
    mpfr_div(out, x, out, MPFR_RNDN);
}
void abs_plus_1e_10(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_abs(out, x, MPFR_RNDN);
    add_decimal(out, "1e-10");
}
// 1 / (1.05 - x): a pole just beyond the right end.
void pole_outside(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_t c;
    mpfr_init2(c, bits);
    mpfr_set_str(c, "1.05", 10, MPFR_RNDN);
    mpfr_sub(out, c, x, MPFR_RNDN);
    mpfr_ui_div(out, 1, out, MPFR_RNDN);
    mpfr_clear(c);
}

TEST(minimax_result, equioscillates_and_its_maximum_is_the_level)
{
    const problem table[] = {
        // Absolute and weighted.
        {"atan(exp(1+x))", nullptr, "-1", "1", 4, mpfr_functions::atan_exp_1px, nullptr, 6},
        {"exp(x)", nullptr, "-1", "1", 2, mpfr_functions::exp, nullptr, 4},
        {"log(x+2)", nullptr, "-1", "1", 20, log_xp2, nullptr, 22},
        {"exp(x)", "1+x*x", "-2", "0.5", 7, mpfr_functions::exp, mpfr_functions::one_plus_square,
         9},
        {"exp(x)", "exp(x)", "-1", "1", 22, mpfr_functions::exp, mpfr_functions::exp, 24},
        // The best alternant leaves out an end: x = 1 for this weight.
        {"exp(x)", "exp(5*x)", "-1", "1", 4, mpfr_functions::exp, exp_times<5>, 6},
        // A weight far steeper than the precision: the reference gathers where it is largest.
        {"exp(x)", "exp(-300*x)", "-1", "1", 4, mpfr_functions::exp, exp_times<-300>, 6},
        {"exp(x)", "exp(-600*x)", "-1", "1", 6, mpfr_functions::exp, exp_times<-600>, 8},
        // Relative error through a zero of f, simple and double, inside and at an end: the
        // polynomial carries the zero, one alternation fewer per order.
        {"sin(x)", "sin(x)", "-1", "1", 5, mpfr_functions::sin, mpfr_functions::sin, 6},
        {"sin(x)", "sin(x)", "0", "1", 4, mpfr_functions::sin, mpfr_functions::sin, 5},
        {"1-cos(x)", "1-cos(x)", "-1", "1", 8, one_minus_cos, one_minus_cos, 8},
        // Within 2^-256 of a double zero 1 - cos is nothing but rounding: there F and W are
        // their limits. On a range that does not fold, and off 0.
        {"1-cos(x)", "1-cos(x)", "-1.5", "0.5", 4, one_minus_cos, one_minus_cos, 4},
        {"1-cos(x-0.5)", "1-cos(x-0.5)", "-1", "1", 4, one_minus_cos_shifted, one_minus_cos_shifted,
         4},
        {"(x-0.5)^2*exp(x)", "(x-0.5)^2*exp(x)", "-1", "1", 4, shifted_square_times_exp,
         shifted_square_times_exp, 4},
        // A simple zero is carried once, though the sample beside it is also a dip of |g|.
        {"log1p((x-0.3)/1.5)", "log1p((x-0.3)/1.5)", "-1", "1", 3, log1p_shifted, log1p_shifted, 4},
        // A weight with a simple zero at the end where f does not vanish: p(0) = f(0).
        {"exp(x)", "x", "0", "1", 4, mpfr_functions::exp, identity, 5},
        // Even and odd f on a symmetric range: the best polynomial of degree n is also the
        // best of degree n + 1 (it alternates once more; n + 2 of those points suffice).
        {"cos(x)", nullptr, "-1", "1", 10, mpfr_functions::cos, nullptr, 12},
        {"atan(x)", nullptr, "-1", "1", 9, mpfr_functions::atan, nullptr, 11},
        {"sin(x)", nullptr, "-1", "1", 6, mpfr_functions::sin, nullptr, 8},
        {"cosh(x)", nullptr, "-3", "3", 12, mpfr_functions::cosh, nullptr, 14},
        {"cos(x)", nullptr, "0", "pi/4", 3, mpfr_functions::cos, nullptr, 5},
        // Not smooth.
        {"abs(x)", nullptr, "-1", "1", 6, mpfr_functions::abs, nullptr, 8},
        {"sqrt(x)", nullptr, "0", "1", 5, mpfr_functions::sqrt, nullptr, 7},
        {"sqrt(x)", nullptr, "1", "4", 1, mpfr_functions::sqrt, nullptr, 3},
        // Not defined at the end but for its limit, which it nears only like h log h.
        {"x*log(x)", nullptr, "0", "1", 4, x_log_x, nullptr, 6, "0"},
        // Poles just outside the range, and off the real line close to it.
        {"1/(1.05-x)", nullptr, "-1", "1", 6, pole_outside, nullptr, 8},
        {"1/(1+25*x*x)", nullptr, "-1", "1", 16, mpfr_functions::runge, nullptr, 18},
        // Weights far below their size at one point but not zero there: the best polynomial
        // meets f there almost exactly, and the error's alternations near the dip are as
        // narrow as the dip (1e-50 and 1e-10 wide).
        {"exp(x)", "x^2+1e-100", "-1", "2", 4, mpfr_functions::exp, power_plus_tiny<2, 100>, 6,
         "0"},
        {"exp(x)", "x^2+1e-100", "-1", "1", 6, mpfr_functions::exp, power_plus_tiny<2, 100>, 8,
         "0"},
        {"exp(x)", "abs(x)+1e-10", "-1", "1", 4, mpfr_functions::exp, abs_plus_1e_10, 6, "0"},
        {"exp(x)", "abs(x)+1e-10", "-1", "2", 4, mpfr_functions::exp, abs_plus_1e_10, 6, "0"},
        {"exp(x)", "x^4+1e-80", "-1", "1", 6, mpfr_functions::exp, power_plus_tiny<4, 80>, 8, "0"},
        {"exp(x)", "(x-0.3)^2+1e-60", "-1", "1", 5, mpfr_functions::exp, shifted_square, 7, "0.3"},
        // A dip far below the weight's rounding that is no zero: packed like any dip, so that
        // its lobes (1e-8 wide) are measured as closely as the others.
        {"x/exp(x)", "x^20+1e-153", "-2", "2", 4, x_over_exp, power_plus_tiny<20, 153>, 6, "0"},
        {"exp(x)", "x^12+1e-130", "-1", "1", 6, mpfr_functions::exp, power_plus_tiny<12, 130>, 8,
         "0"},
        {"sin(x)+2", "x^20+1e-200", "-1", "1", 3, sin_plus_2, power_plus_tiny<20, 200>, 5, "0"},
        {"atan(x)", "x^20+1e-130", "-1", "1", 6, mpfr_functions::atan, power_plus_tiny<20, 130>, 8,
         "0"},
    };
    minimax_engine engine;
    for (problem const &p : table) check_equioscillation(engine, p);
}

TEST(minimax_result, special_functions_equioscillate)
{
    // Through MPFR in the tool and here: the classic rational-approximation targets, a Bessel
    // function over two of its zeros, and the relative error of atanh, odd, through its zero.
    const problem table[] = {
        {"gamma(x)", nullptr, "1", "2", 10, mpfr_functions::gamma, nullptr, 12},
        {"j0(x)", nullptr, "0", "8", 12, mpfr_functions::j0, nullptr, 14},
        {"lgamma(x)", nullptr, "0.5", "1.5", 9, mpfr_functions::lgamma, nullptr, 11},
        {"atanh(x)", "atanh(x)", "-0.5", "0.5", 9, mpfr_functions::atanh, mpfr_functions::atanh,
         10},
    };
    minimax_engine engine;
    for (problem const &p : table) check_equioscillation(engine, p);
}

TEST(minimax_result, a_weight_nearly_vanishing_where_f_does_not_has_the_limit_level)
{
    // Where the weight's dip is far below the working tolerance, the best polynomial takes f's
    // value there (and its slope under a square), and its error is that of the best polynomial
    // of the degree left for what remains of f: |p - e^x| / (x^2 + 1e-100) with p = 1 + x +
    // x^2 q is |q - (e^x - 1 - x) / x^2|, and |p - e^x| / |x| with p = 1 + x q is
    // |q - (e^x - 1) / x|. The two levels come from separate solves.
    struct pair
    {
        const char *weight, *limit, *xmin, *xmax;
        int degree, limit_degree;
        double agree;
        double depth; // the weight at its dip: p(0) - f(0) is at most about the level times it
    };
    const pair table[] = {
        {"x^2+1e-100", "(exp(x)-1-x)/x^2", "-1", "2", 4, 2, 1e-35, 1e-100},
        {"x^2+1e-100", "(exp(x)-1-x)/x^2", "-1", "1", 12, 10, 1e-35, 1e-100},
        {"abs(x)+1e-30", "(exp(x)-1)/x", "-1", "1", 5, 4, 1e-20, 1e-30},
        {"abs(x)+1e-30", "(exp(x)-1)/x", "-0.5", "2", 3, 2, 1e-20, 1e-30},
    };
    minimax_engine engine;
    for (pair const &c : table) {
        SCOPED_TRACE(std::string(c.weight) + " on [" + c.xmin + ", " + c.xmax + "]");
        parsed_problem weighted("exp(x)", c.weight, constant_of(c.xmin), constant_of(c.xmax),
                                c.degree);
        parsed_problem limit(c.limit, nullptr, constant_of(c.xmin), constant_of(c.xmax),
                             c.limit_degree);
        ASSERT_TRUE(weighted.parsed && limit.parsed);
        minimax_result a = engine.solve(weighted.problem);
        minimax_result b = engine.solve(limit.problem);
        ASSERT_TRUE(a.ok) << a.message.c_str();
        ASSERT_TRUE(b.ok) << b.message.c_str();
        EXPECT_LT(std::abs(static_cast<double>((a.level - b.level) / b.level)), c.agree)
            << static_cast<double>(a.level) << " " << static_cast<double>(b.level);
        EXPECT_LE(std::abs(static_cast<double>(a.p[0] - real(1))),
                  static_cast<double>(a.level) * c.depth * 1.01);
    }
}

TEST(minimax_result, a_smooth_error_is_levelled_beyond_the_printed_digits)
{
    // The exchange closes in on the extrema as the error levels out: the heights at the
    // reference then agree far beyond the tolerance, so that the 40 digits a result shows of
    // its coefficients and errors are those of the best polynomial.
    const problem table[] = {
        {"exp(x)", nullptr, "-1", "1", 6, mpfr_functions::exp, nullptr, 8},
        {"log(x+2)", nullptr, "-1", "1", 20, log_xp2, nullptr, 22},
        {"exp(x)", "exp(x)", "-1", "1", 5, mpfr_functions::exp, mpfr_functions::exp, 7},
        {"1/(1+25*x*x)", nullptr, "-1", "1", 16, mpfr_functions::runge, nullptr, 18},
    };
    minimax_engine engine;
    for (problem const &p : table) check_equioscillation(engine, p, 1e-40);
}

TEST(minimax_result, exact_fit_returns_f)
{
    // f of degree <= n leaves nothing but rounding to level; the run ends at once with f.
    minimax_engine engine;
    expression_function f;
    ASSERT_TRUE(f.parse("x^3-2*x+0.5"));
    for (int degree : {3, 12, 60}) {
        minimax_problem problem;
        problem.f = &f;
        problem.f_text = "x^3-2*x+0.5";
        problem.xmin = real(-1);
        problem.xmax = real(2);
        problem.degree = degree;
        minimax_result r = engine.solve(problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        EXPECT_LE(r.iterations, 3) << degree;
        const double expected[] = {0.5, -2, 0, 1};
        for (int i = 0; i <= std::max(3, r.p.degree()); i++)
            EXPECT_LT(std::abs(static_cast<double>(r.p[i] - real(i < 4 ? expected[i] : 0))), 1e-60)
                << "degree " << degree << " coefficient " << i;
    }
    // Under a weight that dips far below its size, p's own rounding is multiplied by the
    // weight's depth (2^-512 of 1, over 1e-100, for f = x^2 + 1e-100 relative to itself): that
    // is the floor of an exact fit, and the rounding's peaks, crowded about the dip, are no
    // reference to exchange to.
    struct dipping
    {
        const char *f, *g;
        int degree;
        const char *c0; // f = c0 + c2 x^2 (+ x^3)
        double c2;
        bool cube;
    };
    const dipping fits[] = {
        {"x^2+1e-100", "x^2+1e-100", 2, "1e-100", 1, false},
        {"x^2+1e-100", "x^2+1e-100", 6, "1e-100", 1, false},
        {"x^2+1e-100", "x^2+1e-100", 20, "1e-100", 1, false},
        {"x^2+1e-30", "x^2+1e-30", 4, "1e-30", 1, false},
        {"x^3+1e-30", "x^2+1e-30", 4, "1e-30", 0, true},
    };
    for (dipping const &c : fits) {
        SCOPED_TRACE(std::string(c.f) + " / " + c.g + ", degree " + std::to_string(c.degree));
        parsed_problem fit(c.f, c.g, real(-1), real(1), c.degree);
        ASSERT_TRUE(fit.parsed);
        minimax_result r = engine.solve(fit.problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        EXPECT_LT(static_cast<double>(r.max_error), 1e-40);
        // The constant to far below its size, the other coefficients to rounding.
        real const c0 = constant_of(c.c0);
        EXPECT_LT(std::abs(static_cast<double>((r.p[0] - c0) / c0)), 1e-20);
        for (int i = 1; i <= r.p.degree(); i++) {
            double expected = i == 2 ? c.c2 : (i == 3 && c.cube ? 1 : 0);
            EXPECT_LT(std::abs(static_cast<double>(r.p[i]) - expected), 1e-40) << i;
        }
    }
    // f = 0 itself: every difference of its samples is zero, and nothing stands out.
    expression_function zero;
    ASSERT_TRUE(zero.parse("0"));
    minimax_problem problem;
    problem.f = &zero;
    problem.f_text = "0";
    problem.degree = 3;
    minimax_result r = engine.solve(problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();
    EXPECT_TRUE(r.level.is_zero());
    for (int i = 0; i <= r.p.degree(); i++) EXPECT_TRUE(r.p[i].is_zero()) << i;
}

} // namespace

// |x - a|^(k / 2) about a, the weights of the table of zeros below.
template <long a_twelfths, long half_order> void power_about(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sub_d(out, x, static_cast<double>(a_twelfths) / 12, MPFR_RNDN);
    if (half_order % 2 == 1) mpfr_abs(out, out, MPFR_RNDN);
    mpfr_t e;
    mpfr_init2(e, bits);
    mpfr_set_si(e, half_order, MPFR_RNDN);
    mpfr_div_ui(e, e, 2, MPFR_RNDN);
    mpfr_pow(out, out, e, MPFR_RNDN);
    mpfr_clear(e);
}
void x_one_minus_x(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_ui_sub(out, 1, x, MPFR_RNDN);
    mpfr_mul(out, out, x, MPFR_RNDN);
}
void sin_pi_x(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sinpi(out, x, MPFR_RNDN);
}

TEST(minimax_result, a_weight_vanishing_where_f_does_not_is_met_by_interpolation)
{
    // |p - f| / |g| is bounded at a zero of g of order s only if p meets f there to the next
    // integer order up: p(a) = f(a) for sqrt, and f'(a) too for x^1.5 and x^2, and so on. The
    // result then equioscillates at n + 2 points less one per condition (p = H + w q levels q), its
    // largest error is the level, and its Taylor coefficients at each zero are f's, e^a / j!
    // for exp (log1p(0) = 0 for the first row).
    struct zero
    {
        double a;
        int conditions;
    };
    struct row
    {
        problem pr;
        std::vector<zero> zeros;
    };
    auto e = mpfr_functions::exp;
    std::vector<row> const table = {
        // At an end: orders 1/2, 1, 3/2, 2 and 3.
        {{"log1p(x)", "sqrt(x)", "0", "1", 7, mpfr_functions::log1p, power_about<0, 1>, 8},
         {{0, 1}}},
        {{"exp(x)", "x", "0", "1", 7, e, power_about<0, 2>, 8}, {{0, 1}}},
        {{"exp(x)", "x^1.5", "0", "1", 7, e, power_about<0, 3>, 7}, {{0, 2}}},
        {{"exp(x)", "x^2", "0", "1", 7, e, power_about<0, 4>, 7}, {{0, 2}}},
        {{"exp(x)", "x^3", "0", "1", 7, e, power_about<0, 6>, 6}, {{0, 3}}},
        // Orders whose limits the limit rule's distances no longer see through rounding.
        {{"exp(x)", "x^4", "0", "1", 9, e, power_about<0, 8>, 7}, {{0, 4}}},
        {{"exp(x)", "x^3.5", "0", "1", 9, e, power_about<0, 7>, 7}, {{0, 4}}},
        // Inside: the same orders at 0 of [-1, 1], and a double zero off any sample.
        {{"exp(x)", "sqrt(abs(x))", "-1", "1", 7, e, power_about<0, 1>, 8, nullptr, 0.0}, {{0, 1}}},
        {{"exp(x)", "x", "-1", "1", 7, e, power_about<0, 2>, 8}, {{0, 1}}},
        {{"exp(x)", "abs(x)^1.5", "-1", "1", 7, e, power_about<0, 3>, 7}, {{0, 2}}},
        {{"exp(x)", "x^2", "-1", "1", 7, e, power_about<0, 4>, 7}, {{0, 2}}},
        {{"exp(x)", "x^3", "-1", "1", 7, e, power_about<0, 6>, 6}, {{0, 3}}},
        {{"exp(x)", "x^5", "-1", "1", 9, e, power_about<0, 10>, 6}, {{0, 5}}},
        {{"exp(x)", "(x-0.25)^2", "0", "1", 8, e, power_about<3, 4>, 8}, {{0.25, 2}}},
        // At both ends.
        {{"exp(x)", "x*(1-x)", "0", "1", 8, e, x_one_minus_x, 8}, {{0, 1}, {1, 1}}},
        {{"exp(x)", "sin(pi*x)", "0", "1", 8, e, sin_pi_x, 8}, {{0, 1}, {1, 1}}},
        {{"exp(x)", "x^2*(1-x)", "0", "1", 8, e, nullptr, 7}, {{0, 2}, {1, 1}}},
    };
    minimax_engine engine;
    for (row const &r : table) {
        problem pr = r.pr;
        if (!pr.g)
            pr.g = [](mpfr_ptr out, mpfr_srcptr x) {
                x_one_minus_x(out, x);
                mpfr_mul(out, out, x, MPFR_RNDN);
            };
        check_equioscillation(engine, pr, 1e-12);

        SCOPED_TRACE(std::string(pr.func) + " / " + pr.weight);
        parsed_problem parsed(pr.func, pr.weight, constant_of(pr.xmin), constant_of(pr.xmax),
                              pr.degree);
        ASSERT_TRUE(parsed.parsed);
        minimax_result result = engine.solve(parsed.problem);
        ASSERT_TRUE(result.ok) << result.message.c_str();
        for (zero const &z : r.zeros) {
            // p's Taylor coefficients at a, exactly in MPFR from the coefficients' bits.
            for (int j = 0; j < z.conditions; j++) {
                mp a(z.a, working), sum(working), term(working), want(working);
                for (int i = result.p.degree(); i >= j; i--) {
                    // The coefficient of (x - a)^j: sum of binomial(i, j) c_i a^(i - j).
                    double binomial = 1;
                    for (int k = 1; k <= j; k++) binomial = binomial * (i - j + k) / k;
                    mpfr_set_d(term.v, binomial, MPFR_RNDN);
                    mp power(working);
                    mpfr_pow_ui(power.v, a.v, static_cast<unsigned long>(i - j), MPFR_RNDN);
                    mpfr_mul(term.v, term.v, power.v, MPFR_RNDN);
                    mp c = mpfr_measure::from_real(result.p[i], working);
                    mpfr_mul(term.v, term.v, c.v, MPFR_RNDN);
                    mpfr_add(sum.v, sum.v, term.v, MPFR_RNDN);
                }
                if (std::string(pr.func) == "log1p(x)") {
                    mpfr_set_zero(want.v, 1);
                } else {
                    mpfr_exp(want.v, a.v, MPFR_RNDN);
                    for (int k = 2; k <= j; k++) mpfr_div_ui(want.v, want.v, k, MPFR_RNDN);
                }
                mpfr_sub(sum.v, sum.v, want.v, MPFR_RNDN);
                EXPECT_LT(std::abs(sum.d()), 1e-140) << "zero at " << z.a << ", coefficient " << j;
            }
        }
    }
}
