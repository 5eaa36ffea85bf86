// Rounding to integers, exponent and sign manipulation and the factorial of real.
#include "real_support.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace real_test;
using zil::real;

namespace {

// Arguments and results are doubles, so every table entry has to be exactly representable as a
// double; the literals carry the sign of zero as well.
struct unary_case
{
    double x, expected;
};

// Compares bits and not values, so a result of 0.0 where -0.0 is expected fails. x is used only in
// the message.
void expect_same(real const &r, double expected, char const *what, double x)
{
    EXPECT_TRUE(same_bits(r, real(expected)))
        << what << "(" << x << ") = " << hex(r) << ", expected " << expected;
}

} // namespace

TEST(real_floor, table)
{
    // -0.5 and -2.5 tell floor from truncation, which would give -0.0 and -2. Values that are
    // already integers, both zeros included, must come back unchanged.
    unary_case const cases[] = {{-0.5, -1},         {0.7, 0},
                                {-0.0, -0.0},       {0.0, 0},
                                {2.5, 2},           {-2.5, -3},
                                {1.0, 1},           {-1.0, -1},
                                {1e15 + 0.5, 1e15}, {4294967296.75, 4294967296.0},
                                {-7.0, -7},         {0x1p60 + 0x1p8, 0x1p60 + 0x1p8}};
    for (auto const &c : cases) expect_same(zil::floor(real(c.x)), c.expected, "floor", c.x);
    // Integer bits deep in the fraction: 2^100 + 2^40 + 0.5 keeps the first two.
    real const x = ldexp(real(1.0), 100) + ldexp(real(1.0), 40) + real(0.5);
    // A double could not hold this x: 2^40 is fraction bit 60, in word 1, and 0.5 is bit 101, in
    // word 3. Floor has to keep the one and clear the other.
    EXPECT_TRUE(same_bits(zil::floor(x), ldexp(real(1.0), 100) + ldexp(real(1.0), 40)));
}

TEST(real_ceil, table)
{
    // A negative argument that rounds up to zero keeps its sign, hence -0.0 for -0.5. However
    // small, a positive argument such as 1e-300 still goes up to 1.
    unary_case const cases[] = {{-0.5, -0.0}, {0.5, 1},     {2.0, 2},   {2.25, 3},
                                {-2.25, -2},  {-0.0, -0.0}, {1e-300, 1}};
    for (auto const &c : cases) expect_same(zil::ceil(real(c.x)), c.expected, "ceil", c.x);
}

TEST(real_round, halves_away_from_zero)
{
    // 2.5 and 0.5 would give 2 and 0 if ties went to even. 1e16 + 2 is exact because doubles are
    // spaced 2 apart there.
    unary_case const cases[] = {{2.5, 3},  {-2.5, -3},          {0.5, 1},     {-0.5, -1},
                                {0.49, 0}, {-0.49, -0.0},       {-0.0, -0.0}, {0.0, 0},
                                {7.0, 7},  {1e16 + 2, 1e16 + 2}};
    for (auto const &c : cases) expect_same(zil::round(real(c.x)), c.expected, "round", c.x);
}

TEST(real_fract, modf_and_remainder)
{
    // fract measures from the floor, -1.25 - (-2) = 0.75, while modf below truncates toward zero,
    // so both of its parts carry the sign of -3.75.
    expect_same(zil::fract(real(-1.25)), 0.75, "fract", -1.25);
    real ip;
    real const f = zil::modf(real(-3.75), &ip);
    EXPECT_TRUE(same_bits(f, real(-0.75))) << hex(f);
    EXPECT_TRUE(same_bits(ip, real(-3.0))) << hex(ip);
    // The quotient is rounded to nearest, not truncated: 7/2 = 3.5 goes to 4 and leaves 7 - 8 =
    // -1; 5/3 goes to 2 and leaves 5 - 6 = -1. A zero divisor gives +0.
    EXPECT_TRUE(same_bits(zil::remainder(real(7.0), real(2.0)), real(-1.0)));
    EXPECT_TRUE(same_bits(zil::remainder(real(5.0), real(3.0)), real(-1.0)));
    EXPECT_TRUE(same_bits(zil::remainder(real(5.0), real(0.0)), real(0.0)));
    real const negative_zero = zil::remainder(real(-0.0), real(3.0));
    EXPECT_TRUE(negative_zero.is_zero() && negative_zero.is_negative());
}

TEST(real_exponent, ldexp_frexp_and_sign)
{
    // The start value 99 shows that frexp writes the exponent: -12 = -0.75 * 2^4, with the
    // magnitude of the result in [0.5, 1). For a zero it must store 0 over the 4 left here.
    int e = 99;
    real const m = zil::frexp(real(-12.0), &e);
    EXPECT_EQ(e, 4);
    EXPECT_TRUE(same_bits(m, real(-0.75)));
    EXPECT_TRUE(same_bits(zil::frexp(real(-0.0), &e), real(-0.0)));
    EXPECT_EQ(e, 0);
    EXPECT_TRUE(same_bits(zil::ldexp(real(3.0), -2), real(0.75)));
    EXPECT_TRUE(same_bits(zil::ldexp(real(-0.0), 5), real(-0.0)));
    EXPECT_TRUE(same_bits(zil::fabs(real(-2.0)), real(2.0)));
    EXPECT_TRUE(same_bits(zil::abs(real(-0.0)), real(0.0)));
    EXPECT_TRUE(same_bits(zil::copysign(real(2.0), real(-0.0)), real(-2.0)));
    EXPECT_TRUE(same_bits(zil::min(real(1.0), real(-1.0)), real(-1.0)));
    EXPECT_TRUE(same_bits(zil::max(real(1.0), real(-1.0)), real(1.0)));
    EXPECT_TRUE(same_bits(zil::clamp(real(5.0), real(0.0), real(2.0)), real(2.0)));
    EXPECT_TRUE(same_bits(zil::clamp(real(-5.0), real(0.0), real(2.0)), real(0.0)));
    EXPECT_TRUE(same_bits(zil::clamp(real(1.5), real(0.0), real(2.0)), real(1.5)));
}

TEST(real_factorial, exact_against_mpfr)
{
    // Exact while the odd part fits in 513 bits.
    for (unsigned n = 0; n <= 97; ++n) {
        // 97! is about 2^505, so 2000 bits hold each expected value exactly and the comparison
        // allows no rounding error.
        mpfr_value expected(2000);
        mpfr_fac_ui(expected, n, MPFR_RNDN);
        real const r = zil::factorial(n);
        EXPECT_TRUE(equals(r, expected)) << n << "! = " << hex(r);
    }
    // A check that does not go through MPFR; 20! is the largest factorial that fits in an int64_t.
    EXPECT_TRUE(zil::factorial(20) == real::from_int64(2432902008176640000LL));
}

TEST(real_factorial, truncated_range_stays_close)
{
    // The odd-factor word is flushed above 2^31 at i = 46, 53, 97 and 155 (an int would turn
    // it negative); beyond 97! the products truncate, a few units of 2^-512 each.
    for (unsigned n = 98; n <= 300; ++n) {
        real const r = zil::factorial(n);
        ASSERT_FALSE(r.is_negative()) << n;
        // 300! has about 2042 bits but 296 trailing zero bits, so its odd part still fits and the
        // reference stays exact over the whole range.
        mpfr_value expected(2000), got(2000);
        mpfr_fac_ui(expected, n, MPFR_RNDN);
        to_mpfr(got, r);
        mpfr_div(got, got, expected, MPFR_RNDN);
        mpfr_sub_ui(got, got, 1, MPFR_RNDN);
        // got now holds the relative error, result / n! - 1. The bound 2^-500 is 4096 units of
        // 2^-512.
        ASSERT_LT(std::fabs(mpfr_get_d(got, MPFR_RNDN)), 0x1p-500) << n;
    }
}
