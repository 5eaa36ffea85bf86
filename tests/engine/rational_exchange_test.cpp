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

struct rational_case
{
    const char *f, *g;
    double xmin, xmax;
    std::vector<int> numerator, denominator;
    mpfr_functions::function mf, mg; // g null with f's: relative
    double best;                     // the best error, where a reference gives one; 0: none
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
    double level = static_cast<double>(r.level);
    if (c.best > 0) {
        EXPECT_NEAR(level, c.best, c.best * 1e-11) << c.f;
    }
    mpfr_t x, e, q, top;
    mpfr_inits2(1024, x, e, q, top, (mpfr_ptr) nullptr);
    // Alternation at the reference, each point at the level.
    ASSERT_EQ(r.reference.m_count,
              static_cast<int64_t>(c.numerator.size() + c.denominator.size()));
    int sign = 0;
    for (real const &at : r.reference) {
        to_mpfr(x, at);
        mpfr_error(c, r, x, e, q);
        int s = mpfr_sgn(e);
        EXPECT_NE(s, sign) << c.f << " at " << mpfr_get_d(x, MPFR_RNDN);
        sign = s;
        EXPECT_NEAR(std::fabs(mpfr_get_d(e, MPFR_RNDN)), level, level * 1e-12) << c.f;
    }
    // q keeps its sign and the error stays within the level on a dense sampling.
    mpfr_set_ui(top, 0, MPFR_RNDN);
    int const samples = 20000;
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

} // namespace
