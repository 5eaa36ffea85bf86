// Roots, powers, exponentials and logarithms of real: the exact cases, the markers, the
// saturation at the ends of the exponent range, and agreement with MPFR at 700 bits.
#include "zil/math/real_math.h"

#include "real_oracle.h"
#include "zil/math/real_series.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace real_test;
using zil::real;

real power_of_two(long e)
{
    return make(false, e);
}

// ---------------------------------------------------------------------------------------------
// Exact cases and markers

TEST(real_sqrt, exact_cases_and_markers)
{
    EXPECT_TRUE(same_bits(zil::sqrt(real(4)), real(2))) << hex(zil::sqrt(real(4)));
    EXPECT_TRUE(same_bits(zil::sqrt(real(0.25)), real(0.5)));
    EXPECT_TRUE(same_bits(zil::sqrt(real(0.0)), real(0.0)));
    EXPECT_TRUE(same_bits(zil::sqrt(real(-0.0)), real(-0.0)));

    real const nan = zil::sqrt(real(-1));
    EXPECT_EQ(nan.m_signexp, 0x7fffffffu);
    EXPECT_EQ(nan.m_mantissa[0], 65535u);
    for (int k = 1; k < real::words; ++k) EXPECT_EQ(nan.m_mantissa[k], 0u);
}

TEST(real_cbrt, exact_cases_within_one_unit)
{
    // The truncating third (x / y^2 + 2y) * (1/3) may end one unit below an exact root.
    struct
    {
        double x;
        double root;
    } const cases[] = {{27, 3}, {-8, -2}, {1, 1}, {-1, -1}, {0.125, 0.5}, {1e-300, 1e-100}};
    for (auto const &c : cases) {
        mpfr_value exact(oracle_bits);
        if (c.x == 1e-300) {
            mpfr_set_d(exact, 1e-300, MPFR_RNDN);
            mpfr_cbrt(exact, exact, MPFR_RNDN);
        } else {
            mpfr_set_d(exact, c.root, MPFR_RNDN);
        }
        EXPECT_LE(error_units(zil::cbrt(real(c.x)), exact), 2.0) << c.x;
    }
    EXPECT_TRUE(zil::cbrt(real(-0.0)).is_zero() && zil::cbrt(real(-0.0)).is_negative());

    // cbrt(0.5) = 0.79370052598409973737585281963615413019574... from MPFR's cube root.
    mpfr_value half(oracle_bits), exact(oracle_bits);
    mpfr_set_d(half, 0.5, MPFR_RNDN);
    mpfr_cbrt(exact, half, MPFR_RNDN);
    EXPECT_LE(error_units(zil::cbrt(real(0.5)), exact), 2.0);
}

TEST(real_exp, exact_cases)
{
    EXPECT_TRUE(same_bits(zil::exp(real(0.0)), real(1)));
    EXPECT_TRUE(same_bits(zil::exp2(real(10)), real(1024)));
    EXPECT_TRUE(same_bits(zil::exp2(real(-3)), real(0.125)));
    EXPECT_TRUE(same_bits(zil::exp(real_test::make(false, 0)), zil::real_e()));

    // exp_minus(1e-30, 1) = e^(1e-30) - 1 without cancellation.
    mpfr_value x(oracle_bits), exact(oracle_bits);
    to_mpfr(x, real(1e-30));
    mpfr_expm1(exact, x, MPFR_RNDN);
    EXPECT_LE(error_units(zil::exp_minus(real(1e-30), real(1)), exact), 2.0);
}

TEST(real_exp, saturates_outside_the_exponent_range)
{
    // 2^(2^30 - 1) is the largest power of two, 2^(1 - bias) the smallest.
    EXPECT_TRUE(same_bits(zil::exp2(real(1073741823.0)), power_of_two(1073741823)));
    EXPECT_TRUE(same_bits(zil::exp2(real(-1073741822.0)), power_of_two(-1073741822)));
    EXPECT_TRUE(same_bits(zil::exp2(real(1073741824.0)), marker()));
    EXPECT_TRUE(same_bits(zil::exp2(real(-1073741823.0)), real()));

    // ln(max) = 744261117.95..., ln(min) = -744261116.84...: just inside stays accurate up to
    // the error of k ln 2 with k near 2^30 (ln 2 itself is some 47 units off, the truncation
    // of its hundred series terms), just outside saturates.
    for (double inside : {744261117.0, -744261116.0}) {
        mpfr_value x(oracle_bits), exact(oracle_bits);
        mpfr_set_d(x, inside, MPFR_RNDN);
        mpfr_exp(exact, x, MPFR_RNDN);
        EXPECT_LE(error_units(zil::exp(real(inside)), exact), 0x1p36) << inside;
    }
    EXPECT_TRUE(same_bits(zil::exp(real(744261119.0)), marker()));
    EXPECT_TRUE(same_bits(zil::exp(real(-744261118.0)), real()));

    // Far outside, where k would not fit an int, and the marker itself.
    for (real const &x : {real(1e300), marker(), make(false, 1073741823)}) {
        EXPECT_TRUE(same_bits(zil::exp(x), marker()));
        EXPECT_TRUE(same_bits(zil::exp(-x), real()));
        EXPECT_TRUE(same_bits(zil::exp2(x), marker()));
        EXPECT_TRUE(same_bits(zil::exp2(-x), real()));
    }
}

TEST(real_log, markers_and_exact_cases)
{
    for (real const &x : {real(0.0), real(-0.0), real(-2)}) {
        for (real const &r : {zil::log(x), zil::log2(x), zil::log10(x)}) {
            EXPECT_EQ(r.m_signexp, 0xffffffffu);
            EXPECT_EQ(r.m_mantissa[0], 0xffffffffu);
        }
    }
    // log(1) inherits only the last bit of sqrt(1).
    real const log_one = zil::log(real(1));
    EXPECT_TRUE(log_one.is_zero() || log_one.exponent_field() < real::bias - 500) << hex(log_one);
    EXPECT_TRUE(same_bits(zil::log2(real(1024)), real(10)));
    EXPECT_TRUE(same_bits(zil::log2(real(0.125)), real(-3)));
}

TEST(real_pow, integer_path_and_signs)
{
    struct
    {
        double x, y, expected;
    } const exact[] = {{2, 10, 1024},       {2, -2, 0.25},    {0, -1, 0},  {5, 0, 1},
                       {-2, 3, -8},         {-2, -3, -0.125}, {3, 5, 243}, {-1, 1e9, 1},
                       {0.5, -20, 1 << 20}, {10, 15, 1e15}};
    for (auto const &c : exact)
        EXPECT_TRUE(same_bits(zil::pow(real(c.x), real(c.y)), real(c.expected)))
            << c.x << "^" << c.y << " = " << hex(zil::pow(real(c.x), real(c.y)));

    // A negative base with a fractional exponent takes the parity of the nearest integer.
    real const third = real(1) / real(3);
    mpfr_value exact2(oracle_bits), exact4(oracle_bits);
    mpfr_set_d(exact2, 2, MPFR_RNDN);
    mpfr_set_d(exact4, -4, MPFR_RNDN);
    EXPECT_LE(error_units(zil::pow(real(-8), third), exact2), 16.0);
    EXPECT_LE(error_units(zil::pow(real(-8), third * 2), exact4), 16.0);
}

TEST(real_pow, exponents_beyond_int_are_bounded)
{
    auto const start = std::chrono::steady_clock::now();
    EXPECT_TRUE(same_bits(zil::pow(real(2), real(0x1p40)), marker()));
    EXPECT_TRUE(same_bits(zil::pow(real(2), real(-0x1p40)), real()));
    EXPECT_TRUE(same_bits(zil::pow(real(0.5), real(0x1p40)), real()));
    EXPECT_TRUE(same_bits(zil::pow(real(-2), real(0x1p31 + 1)), marker(true)));
    EXPECT_TRUE(same_bits(zil::pow(real(-2), real(0x1p32)), marker()));
    EXPECT_TRUE(same_bits(zil::pow(real(3), marker()), marker()));
    // The largest int exponent stays on the integer path and saturates while squaring.
    EXPECT_TRUE(same_bits(zil::pow(real(10), real(2147483647)), marker()));
    EXPECT_TRUE(same_bits(zil::pow(real(10), real(-2147483647)), real()));
    // 1^huge through the logarithm: log(1) is at most one unit, so the result stays near 1.
    real const one = zil::pow(real(1), real(1e30));
    EXPECT_TRUE(zil::fabs(one - real(1)) < make(false, -400)) << hex(one);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

// ---------------------------------------------------------------------------------------------
// Agreement with MPFR

struct oracle_case
{
    char const *m_name;
    long m_lo, m_hi; // exponent range of the arguments
    bool m_any_sign;
    real (*m_function)(real const &);
    int (*m_oracle)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double m_bound; // units of 2^-512, just above the measured worst case
};

void check_against_mpfr(oracle_case const &c, uint64_t seed)
{
    argument_source source(seed);
    worst_case const worst = measure(
        2000, [&] { return source.draw(c.m_lo, c.m_hi, c.m_any_sign); }, c.m_function,
        [&](mpfr_ptr out, mpfr_srcptr x) { c.m_oracle(out, x, MPFR_RNDN); });
    std::printf("[ measured ] %-6s worst %.2f units of 2^-512\n", c.m_name, worst.m_units);
    EXPECT_LE(worst.m_units, c.m_bound) << c.m_name << " at " << worst.m_arguments;
}

int mpfr_reciprocal(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd)
{
    return mpfr_ui_div(out, 1, x, rnd);
}

TEST(real_functions, agree_with_mpfr)
{
    // Every truncation rounds down, so a series of a hundred terms drifts by tens of units:
    // ln 2 is about 47 units low, which log carries and exp multiplies by |x / ln 2| (up to
    // 92 here). Logarithms keep |exponent| >= 2: next to 1 the result is small and the absolute
    // error of the square root in the series dominates the relative one.
    oracle_case const cases[] = {
        {"recip", -300, 300, true, [](real const &x) { return zil::reciprocal(x); },
         mpfr_reciprocal, 2.5},
        {"sqrt", -300, 300, false, [](real const &x) { return zil::sqrt(x); }, mpfr_sqrt, 2},
        {"cbrt", -300, 300, true, [](real const &x) { return zil::cbrt(x); }, mpfr_cbrt, 2.5},
        {"exp", -12, 5, true, [](real const &x) { return zil::exp(x); }, mpfr_exp, 3200},
        {"exp2", -12, 5, true, [](real const &x) { return zil::exp2(x); }, mpfr_exp2, 110},
        {"log", 2, 300, false, [](real const &x) { return zil::log(x); }, mpfr_log, 56},
        {"log2", 2, 300, false, [](real const &x) { return zil::log2(x); }, mpfr_log2, 3},
        {"log10", 2, 300, false, [](real const &x) { return zil::log10(x); }, mpfr_log10, 4},
        {"log", -300, -2, false, [](real const &x) { return zil::log(x); }, mpfr_log, 56},
    };
    uint64_t seed = 0x5eed;
    for (auto const &c : cases) check_against_mpfr(c, seed++);
}

TEST(real_div, agrees_with_mpfr)
{
    argument_source source(0xd1d);
    worst_case const worst = measure(
        4000,
        [&] {
            return std::array{source.draw(-100, 100, true), source.draw(-100, 100, true)};
        },
        [](real const &x, real const &y) { return x / y; },
        [](mpfr_ptr out, mpfr_srcptr x, mpfr_srcptr y) { mpfr_div(out, x, y, MPFR_RNDN); });
    std::printf("[ measured ] div    worst %.2f units of 2^-512\n", worst.m_units);
    EXPECT_LE(worst.m_units, 6.0) << "at " << worst.m_arguments;
}

TEST(real_pow, agrees_with_mpfr)
{
    // The error of exp(y log x) grows with |y log x|, here up to about 40.
    argument_source source(0x9011);
    worst_case const worst = measure(
        2000,
        [&] {
            return std::array{source.draw(-3, 3, false), source.uniform(16)};
        },
        [](real const &x, real const &y) { return zil::pow(x, y); },
        [](mpfr_ptr out, mpfr_srcptr x, mpfr_srcptr y) { mpfr_pow(out, x, y, MPFR_RNDN); });
    std::printf("[ measured ] pow    worst %.2f units of 2^-512\n", worst.m_units);
    EXPECT_LE(worst.m_units, 200.0) << "at " << worst.m_arguments;
}

TEST(real_series_tables, give_the_bits_of_the_division)
{
    argument_source source(0x7ab);
    for (int round = 0; round < 3; ++round) {
        real const x = source.draw(-50, 50, true);
        for (int j = 1; j < 1100; ++j)
            ASSERT_TRUE(same_bits(zil::detail::div_by(x, j), x / real(j))) << j;
        for (unsigned n = 0; n < 300; ++n)
            ASSERT_TRUE(same_bits(zil::detail::div_by_factorial(x, n), x / zil::factorial(n))) << n;
    }
}

// ---------------------------------------------------------------------------------------------
// The literal algorithms, with every quotient a division; the functions replace these by
// cached reciprocals and must give the same bits.

real literal_exp(real const &x)
{
    int const k = int(double(x / zil::real_ln2()));
    real const r = x - real(k) * zil::real_ln2();
    real s = real(1), t = r;
    unsigned n = 1;
    for (;;) {
        real const next = s + t;
        if (next == s) break;
        s = next * int(n + 1);
        t = t * r;
        ++n;
    }
    return zil::ldexp(s / zil::factorial(n), k);
}

real literal_log_near_one(real const &x)
{
    real const s = zil::sqrt(x);
    real const z = (s - real(1)) / (s + real(1));
    real const z2 = z * z;
    real sum = real(1), t = z2;
    for (int h = 3;; h += 2) {
        real const next = sum + t / real(h);
        if (next == sum) break;
        sum = next;
        t = t * z2;
    }
    return (z * sum) * 4;
}

TEST(real_functions, match_the_literal_algorithms)
{
    argument_source source(0x11e8);
    for (int i = 0; i < 300; ++i) {
        real const x = source.uniform(i < 150 ? 2 : 700);
        ASSERT_TRUE(same_bits(zil::exp(x), literal_exp(x))) << hex(x);
        real const m = real(1) + zil::fabs(source.uniform(1));
        ASSERT_TRUE(same_bits(zil::log_near_one(m), literal_log_near_one(m))) << hex(m);
    }
}

} // namespace
