// expm1, log1p, erf and erfc of real: the markers and limits, and agreement with MPFR at 700
// bits on random arguments of every scale, the tiny ones where ln(1 + x) and e^x - 1 cancel
// and the large ones where erfc is far below one included. Each bound, in units of 2^-512
// relative, sits just above the worst error measured.
#include "zil/math/real_math.h"

#include "real_oracle.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace real_test;
using zil::real;

struct special_case
{
    char const *m_name;
    real (*m_function)(real const &);
    int (*m_oracle)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    char const *m_range; // for the report
    std::function<real(argument_source &)> m_draw;
    double m_bound;
};

real real_expm1(real const &x)
{
    return zil::expm1(x);
}
real real_log1p(real const &x)
{
    return zil::log1p(x);
}
real real_erf(real const &x)
{
    return zil::erf(x);
}
real real_erfc(real const &x)
{
    return zil::erfc(x);
}

// A real uniform in (lo, hi), with random low words.
real between(argument_source &s, double lo, double hi)
{
    real const u = s.uniform(1.0); // (-1, 1)
    return (u + real(1)) * real((hi - lo) / 2) + real(lo);
}

TEST(real_special_functions, markers_limits_and_signs)
{
    real const tiny = make(false, -1000);
    for (real (*f)(real const &) : {real_expm1, real_log1p, real_erf}) {
        EXPECT_TRUE(same_bits(f(real(0.0)), real(0.0)));
        EXPECT_TRUE(same_bits(f(real(-0.0)), real(-0.0)));
        // Far below the precision each is its argument times 1 or 2 / sqrt(pi) = 1.128...
        EXPECT_EQ(f(tiny).exponent_field(), tiny.exponent_field());
        EXPECT_TRUE(f(marker()).is_marker());
    }
    EXPECT_TRUE(same_bits(zil::erfc(real(0.0)), real(1)));
    EXPECT_TRUE(zil::erfc(marker()).is_marker());

    real const log1p_of_minus_one = zil::log1p(real(-1));
    EXPECT_TRUE(log1p_of_minus_one.is_marker() && log1p_of_minus_one.is_negative());
    EXPECT_TRUE(zil::log1p(real(-2)).is_marker());
    EXPECT_TRUE(zil::log1p(real(-1e300)).is_marker());
    EXPECT_TRUE(zil::expm1(real(1e10)).is_marker());
    EXPECT_TRUE(same_bits(zil::expm1(real(-1e10)), real(-1)));
    EXPECT_TRUE(same_bits(zil::erf(real(1e6)), real(1)));
    EXPECT_TRUE(same_bits(zil::erf(real(-1e6)), real(-1)));
    EXPECT_TRUE(zil::erfc(real(1e6)).is_zero());
    EXPECT_TRUE(same_bits(zil::erfc(real(-1e6)), real(2)));
    // erfc(27000) = 10^-316600681.99: deep in the range, not yet zero.
    real const deep = zil::erfc(real(27000));
    EXPECT_FALSE(deep.is_zero());
    EXPECT_LT(deep, real("1e-316600681"));
    EXPECT_GT(deep, real("1e-316600682"));
    // Odd functions and the reflection erfc(-x) = 2 - erfc(x).
    for (double x : {0.3, 1.7, 9.5, 20.0}) {
        EXPECT_TRUE(same_bits(zil::erf(real(-x)), -zil::erf(real(x)))) << x;
        EXPECT_LT(zil::abs(zil::erfc(real(-x)) - (real(2) - zil::erfc(real(x)))), real(1e-150));
    }
}

TEST(real_special_functions, agree_with_mpfr)
{
    special_case const cases[] = {
        {"expm1", real_expm1, mpfr_expm1, "|x| in 2^-600..2^-1",
         [](argument_source &s) { return s.draw(-600, -2, true); }, 2.5},
        {"expm1", real_expm1, mpfr_expm1, "(-2, 2)",
         [](argument_source &s) { return between(s, -2, 2); }, 2},
        {"expm1", real_expm1, mpfr_expm1, "|x| in 2^1..2^20",
         [](argument_source &s) { return s.draw(1, 20, true); }, 1.5},
        {"log1p", real_log1p, mpfr_log1p, "|x| in 2^-600..2^-2",
         [](argument_source &s) { return s.draw(-600, -2, true); }, 3.5},
        {"log1p", real_log1p, mpfr_log1p, "(-1, 2)",
         [](argument_source &s) { return between(s, -1, 2); }, 3.5},
        {"log1p", real_log1p, mpfr_log1p, "x in 2^1..2^300",
         [](argument_source &s) { return s.draw(1, 300, false); }, 1.5},
        {"erf", real_erf, mpfr_erf, "|x| in 2^-600..2^-2",
         [](argument_source &s) { return s.draw(-600, -2, true); }, 2},
        {"erf", real_erf, mpfr_erf, "(-8, 8)", [](argument_source &s) { return between(s, -8, 8); },
         2},
        {"erfc", real_erfc, mpfr_erfc, "(-2, 18)",
         [](argument_source &s) { return between(s, -2, 18); }, 5},
        {"erfc", real_erfc, mpfr_erfc, "x in 2^3..2^14",
         [](argument_source &s) { return s.draw(3, 13, false); }, 4.5},
        {"erfc", real_erfc, mpfr_erfc, "|x| in 2^-600..2^-2",
         [](argument_source &s) { return s.draw(-600, -2, true); }, 1.5},
    };
    uint64_t seed = 0xe4f;
    for (auto const &c : cases) {
        argument_source source(seed++);
        worst_case const worst = measure(
            1000, [&] { return c.m_draw(source); }, c.m_function,
            [&](mpfr_ptr out, mpfr_srcptr x) { c.m_oracle(out, x, MPFR_RNDN); });
        std::printf("[ measured ] %-6s %-22s worst %.2f units of 2^-512\n", c.m_name, c.m_range,
                    worst.m_units);
        EXPECT_LE(worst.m_units, c.m_bound) << c.m_name << " at " << worst.m_arguments;
    }
}

} // namespace
