// The rational exchange against independent figures: the best errors of published types, and
// each result checked in MPFR at 1024 bits: q has no zero on the closed range, the error
// alternates in sign at the reference, and the largest error on a dense sampling is the level.
#include "engine/minimax.h"
#include "support/mpfr_functions.h"
#include "support/parsed_problem.h"
#include "support/real_support.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using real_test::to_mpfr;
using zil::real;

namespace {

std::vector<int> powers(int from, int to, int step = 1)
{
    std::vector<int> out;
    for (int k = from; k <= to; k += step) out.push_back(k);
    return out;
}

void x_exp(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_exp(out, x, MPFR_RNDN);
    mpfr_mul(out, out, x, MPFR_RNDN);
}

struct rational_case
{
    const char *f, *g;
    double xmin, xmax;
    std::vector<int> numerator, denominator;
    mpfr_functions::function mf, mg; // g null with f's: relative
    double best;                     // the best error, where a reference gives one; 0: none
    int dropped = 0; // p's constant term, which a relative error through f's zero at 0 drops
    // p's coefficients held fixed, by power (none of the numerator's list).
    std::vector<int> fixed_powers = {};
    std::vector<double> fixed_values = {};
};

rational_result solve(minimax_engine &engine, parsed_problem &p, rational_case const &c)
{
    rational_problem r;
    r.f = p.problem.f;
    r.g = p.problem.g;
    r.xmin = c.xmin;
    r.xmax = c.xmax;
    for (int k : c.numerator) r.numerator.push(k);
    for (int k : c.denominator) r.denominator.push(k);
    for (int k : c.fixed_powers) r.fixed_powers.push(k);
    for (double v : c.fixed_values) r.fixed_values.push(real(v));
    r.names = names_of(p.problem);
    return engine.solve_rational(r);
}

// The weighted error of p / q at x in MPFR, into e; q(x) into qx.
// A weight that vanishes at 0 is measured at 2^-2000 there, where the error is its limit
// to far below any level.
void mpfr_error(rational_case const &c, rational_result const &r, mpfr_srcptr at, mpfr_ptr e,
                mpfr_ptr qx)
{
    mpfr_t p, f, g, t, x;
    mpfr_inits2(1024, p, f, g, t, x, (mpfr_ptr) nullptr);
    mpfr_set(x, at, MPFR_RNDN);
    if (c.g && mpfr_zero_p(x)) mpfr_set_ui_2exp(x, 1, -2000, MPFR_RNDN);
    auto horner = [&](zil::polynomial<real> const &s, mpfr_ptr out) {
        mpfr_set_ui(out, 0, MPFR_RNDN);
        for (int k = s.degree(); k >= 0; k--) {
            to_mpfr(t, s[k]);
            mpfr_mul(out, out, x, MPFR_RNDN);
            mpfr_add(out, out, t, MPFR_RNDN);
        }
    };
    horner(r.p, p);
    horner(r.q, qx);
    c.mf(f, x);
    mpfr_div(e, p, qx, MPFR_RNDN);
    mpfr_sub(e, e, f, MPFR_RNDN);
    if (c.g) {
        (c.mg ? c.mg : c.mf)(g, x);
        mpfr_abs(g, g, MPFR_RNDN);
        mpfr_div(e, e, g, MPFR_RNDN);
    }
    mpfr_clears(p, f, g, t, x, (mpfr_ptr) nullptr);
}

void expect_verified(rational_case const &c, rational_result const &r)
{
    ASSERT_TRUE(r.ok) << c.f << ": " << r.message.c_str();
    EXPECT_EQ(r.q[0], real(1)) << c.f;
    for (size_t k = 0; k < c.fixed_powers.size(); k++)
        EXPECT_EQ(r.p[c.fixed_powers[k]], real(c.fixed_values[k])) << c.f;
    double level = static_cast<double>(r.level);
    if (c.best > 0) {
        EXPECT_NEAR(level, c.best, c.best * 1e-11) << c.f;
    }
    mpfr_t x, e, q, top;
    mpfr_inits2(1024, x, e, q, top, (mpfr_ptr) nullptr);
    // Alternation at the reference, each point at the level.
    ASSERT_EQ(r.reference.m_count,
              static_cast<int64_t>(c.numerator.size() + c.denominator.size()) - c.dropped);
    int sign = 0;
    for (real const &at : r.reference) {
        to_mpfr(x, at);
        mpfr_error(c, r, x, e, q);
        // Through f's zero at 0 the relative error is x / |x| times that of p / x against
        // f / x, which is what alternates.
        int s = c.dropped && mpfr_sgn(x) < 0 ? -mpfr_sgn(e) : mpfr_sgn(e);
        EXPECT_NE(s, sign) << c.f << " at " << mpfr_get_d(x, MPFR_RNDN);
        sign = s;
        EXPECT_NEAR(std::fabs(mpfr_get_d(e, MPFR_RNDN)), level, level * 1e-12) << c.f;
    }
    // q keeps its sign and the error stays within the level on a dense sampling.
    mpfr_set_ui(top, 0, MPFR_RNDN);
    int const samples = 4000;
    for (int i = 0; i <= samples; i++) {
        mpfr_set_d(x, c.xmin + (c.xmax - c.xmin) * i / samples, MPFR_RNDN);
        mpfr_error(c, r, x, e, q);
        ASSERT_GT(mpfr_sgn(q), 0) << c.f << " at " << mpfr_get_d(x, MPFR_RNDN);
        mpfr_abs(e, e, MPFR_RNDN);
        mpfr_max(top, top, e, MPFR_RNDN);
    }
    EXPECT_LE(mpfr_get_d(top, MPFR_RNDN), level * (1 + 1e-12)) << c.f;
    mpfr_clears(x, e, q, top, (mpfr_ptr) nullptr);
}

TEST(rational_exchange, reaches_the_published_best_errors)
{
    minimax_engine engine;
    const rational_case cases[] = {
        {"exp(x)", nullptr, -1, 1, powers(0, 2), powers(0, 2), mpfr_functions::exp, nullptr,
         8.6899910750552e-5},
        {"exp(x)", nullptr, -1, 1, powers(0, 4), powers(0, 4), mpfr_functions::exp, nullptr,
         1.5380550833437e-10},
        {"exp(x)", "exp(x)", -1, 1, powers(0, 6), powers(0, 6), mpfr_functions::exp, nullptr,
         4.2431281095714e-17},
        {"atan(x)", "atan(x)", 0, 1, powers(1, 5), powers(0, 4), mpfr_functions::atan, nullptr,
         4.2308863056907e-9},
        {"log1p(x)", "log1p(x)", 0, 1, powers(1, 3), powers(0, 3), mpfr_functions::log1p,
         nullptr, 1.8983135757854e-8},
    };
    for (rational_case const &c : cases) {
        parsed_problem p(c.f, c.g, c.xmin, c.xmax, 1);
        expect_verified(c, solve(engine, p, c));
    }
}

// Types, weights and ranges of every kind, each checked like the published ones: a weight, a
// relative error through the zero of f (the constant term goes), odd and even kernels on half a
// symmetric range, wide and steep ranges, peaks crowding at an end, and high types.
TEST(rational_exchange, is_verified_on_weights_kernels_wide_ranges_and_high_types)
{
    minimax_engine engine;
    using namespace mpfr_functions;
    const rational_case cases[] = {
        {"exp(x)", "1+x^2", -1, 1, powers(0, 4), powers(0, 4), exp, one_plus_square, 0},
        {"x*exp(x)", "x*exp(x)", -2, 2, powers(0, 4), powers(0, 4), nullptr, nullptr, 0, 1},
        {"atan(x)", "atan(x)", 0, 1, powers(1, 5, 2), powers(0, 4, 2), atan, nullptr, 0},
        {"cos(x)", nullptr, 0, 1, powers(0, 4, 2), powers(0, 4, 2), cos, nullptr, 0},
        {"log(x)", nullptr, 0.01, 100, powers(0, 6), powers(0, 6), log, nullptr, 0},
        {"sqrt(x)", "sqrt(x)", 1e-4, 1, powers(0, 3), powers(0, 3), sqrt, nullptr, 0},
        // Its peaks crowd at 0 far below the grid's first spacing, which the grid's grading
        // there reaches.
        {"sqrt(x)", nullptr, 0, 1, powers(0, 4), powers(0, 4), sqrt, nullptr, 0},
        {"atan(exp(1+x))", nullptr, -1, 1, powers(0, 5), powers(0, 3), atan_exp_1px, nullptr, 0},
        {"exp(x)", nullptr, -10, 10, powers(0, 10), powers(0, 10), exp, nullptr, 0},
        {"exp(x)", nullptr, -1, 1, powers(0, 16), powers(0, 16), exp, nullptr, 0},
        {"exp(x)", nullptr, -1, 1, powers(0, 3), powers(0, 2), exp, nullptr, 0},
        {"exp(x)", nullptr, -1, 1, powers(0, 0), powers(0, 2), exp, nullptr, 0},
        // Fixed coefficients of p (q(0) = 1): exp exact at 0, an odd kernel with slope 1 at 0
        // under a relative error through f's zero, and a fixed top power.
        {"exp(x)", nullptr, -1, 1, powers(1, 3), powers(0, 3), exp, nullptr, 0, 0, {0}, {1}},
        {"sin(x)", "sin(x)", 0, 1, {3, 5}, powers(0, 4, 2), sin, nullptr, 0, 0, {1}, {1}},
        {"exp(x)", nullptr, -1, 1, powers(0, 3), powers(0, 4), exp, nullptr, 0, 0, {4}, {0.001}},
    };
    for (rational_case const &c : cases) {
        parsed_problem p(c.f, c.g, c.xmin, c.xmax, 1);
        rational_case checked = c;
        if (!c.mf) checked.mf = x_exp;
        expect_verified(checked, solve(engine, p, c));
    }
}

// sqrt(x) on [0, 1]: the best p / q's peaks shrink geometrically towards 0, far below the
// grid's first spacing (at 12/12 the second reference point is near 3e-11), and a full exchange
// from the start leaps to a reference whose levelled q has a pole. Each result is the best one:
// equioscillating at the reference in MPFR, and no larger than the level on a uniform sampling
// and on one that halves towards 0, where the uniform one sees none of the peaks.
TEST(rational_exchange, converges_where_the_peaks_crowd_geometrically_at_an_end)
{
    minimax_engine engine;
    for (int n : {8, 12}) {
        rational_case const c{"sqrt(x)",       nullptr, 0, 1, powers(0, n), powers(0, n),
                              mpfr_functions::sqrt, nullptr, 0};
        parsed_problem p(c.f, c.g, c.xmin, c.xmax, 1);
        rational_result const r = solve(engine, p, c);
        expect_verified(c, r);
        ASSERT_TRUE(r.ok);
        double const level = static_cast<double>(r.level);
        mpfr_t x, e, q;
        mpfr_inits2(1024, x, e, q, (mpfr_ptr) nullptr);
        double top = 0;
        for (int k = 1; k <= 400; k++) {
            // 2^(-k/4): four samples per halving, down to 2^-100.
            mpfr_set_ui(x, 2, MPFR_RNDN);
            mpfr_set_si(e, -k, MPFR_RNDN);
            mpfr_div_ui(e, e, 4, MPFR_RNDN);
            mpfr_pow(x, x, e, MPFR_RNDN);
            mpfr_error(c, r, x, e, q);
            ASSERT_GT(mpfr_sgn(q), 0) << n << " at " << mpfr_get_d(x, MPFR_RNDN);
            top = std::max(top, std::fabs(mpfr_get_d(e, MPFR_RNDN)));
        }
        EXPECT_LE(top, level * (1 + 1e-12)) << n;
        // The geometric sampling does meet the crowd: its largest error is near the level.
        EXPECT_GE(top, level * 0.5) << n;
        // The level falls as the type grows, roughly like exp(-pi sqrt(2 n)).
        EXPECT_LT(level, 8 * std::exp(-M_PI * std::sqrt(2.0 * n)) * 2) << n;
        mpfr_clears(x, e, q, (mpfr_ptr) nullptr);
    }
}

// Powers that make no type, refused by name before any work.
TEST(rational_exchange, refuses_powers_that_make_no_type)
{
    minimax_engine engine;
    parsed_problem p("exp(x)", nullptr, -1, 1, 1);
    const rational_case cases[] = {
        {"exp(x)", nullptr, -1, 1, powers(0, 2), powers(1, 2), nullptr, nullptr, 0},
        {"exp(x)", nullptr, -1, 1, {2, 1}, powers(0, 2), nullptr, nullptr, 0},
        {"exp(x)", nullptr, -1, 1, powers(0, 2), powers(0, 101), nullptr, nullptr, 0},
    };
    const char *messages[] = {
        "invalid powers: p needs one, and q its constant term",
        "invalid powers: each side's must be distinct, ascending and from 0 to 100",
        "invalid powers: each side's must be distinct, ascending and from 0 to 100",
    };
    for (int k = 0; k < 3; k++) {
        rational_result r = solve(engine, p, cases[k]);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(std::string(r.message.c_str()), messages[k]);
    }
}

// f rational of a lower type comes back exactly in lowest terms, with no pole beside a zero; a
// best approximation with a defect comes back at the lower type that proves it, and what no
// type proves fails with a message that names the type.
TEST(rational_exchange, degenerate_types_end_in_the_answer_or_a_message)
{
    minimax_engine engine;
    struct degenerate
    {
        const char *f;
        int m, n;
        int p_degree, q_degree; // of the answer; -1: a failure
        const char *note;
    };
    const degenerate cases[] = {
        {"1/(1+25*x^2)", 2, 2, 0, 2, "f is itself rational of type 0/2."},
        {"1/(1+25*x^2)", 4, 4, 0, 2, "f is itself rational of type 0/2."},
        {"x/(2+x)", 3, 3, 1, 1, "f is itself rational of type 1/1."},
        {"x^2", 1, 1, 0, 0, "The best of type 1/1 is of type 0/0 (a defect)."},
        // Found at 6/6 only with a pole-zero pair on the range: the exact lower type instead.
        {"x^3", 6, 6, 3, 0, "f is itself rational of type 3/0."},
    };
    for (degenerate const &c : cases) {
        parsed_problem p(c.f, nullptr, -1, 1, 1);
        rational_case rc{c.f, nullptr, -1, 1, powers(0, c.m), powers(0, c.n), nullptr, nullptr, 0};
        rational_result r = solve(engine, p, rc);
        ASSERT_TRUE(r.ok) << c.f << ": " << r.message.c_str();
        EXPECT_EQ(r.p.degree(), c.p_degree) << c.f;
        EXPECT_EQ(r.q.degree(), c.q_degree) << c.f;
        EXPECT_EQ(std::string(r.note.c_str()), c.note) << c.f;
    }
}

// A type beyond what the working precision resolves on a narrow range (the best error of exp
// at 8/8 on [-1e-6, 1e-6] is near 1e-79, its steps' p / q near the rounding): the exchange's
// p / q has a pole on the range beside a zero of p, which the message names as a Froissart
// doublet with a lower type that works, rather than a pole alone.
TEST(rational_exchange, a_froissart_doublet_is_named_with_a_lower_type)
{
    minimax_engine engine;
    parsed_problem p("exp(x)", nullptr, -1e-6, 1e-6, 1);
    rational_case c{"exp(x)", nullptr, -1e-6, 1e-6, powers(0, 8), powers(0, 8), nullptr, nullptr, 0};
    rational_result r = solve(engine, p, c);
    ASSERT_FALSE(r.ok);
    std::string const m = r.message.c_str();
    std::string const head = "the rational function of type 8/8 found has a near-cancelling "
                             "pole-zero pair, the pole at x = ";
    ASSERT_EQ(m.rfind(head, 0), 0u) << m;
    size_t const zero_at = m.find(" and the zero at x = ");
    ASSERT_NE(zero_at, std::string::npos) << m;
    std::string const pole = m.substr(head.size(), zero_at - head.size());
    std::string const zero = m.substr(zero_at + 21, pole.size());
    EXPECT_EQ(pole, zero) << m;
    double const x = std::strtod(pole.c_str(), nullptr);
    EXPECT_LE(std::fabs(x), 1e-6) << m;
    EXPECT_NE(m.find("): a Froissart doublet; type "), std::string::npos) << m;
    EXPECT_EQ(m.substr(m.size() - 6), " works") << m;
}

} // namespace
