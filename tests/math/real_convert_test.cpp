// Conversions between real and the machine types: the exact bits of real(double), rounding
// back to double, long double pairs, integers exact and saturated.
#include "real_support.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

using namespace real_test;
using zil::real;

// Checks conversions into real by reading its sign-exponent and fraction words or by comparing
// with MPFR, and conversions out of it by comparing with the expected machine value. Some operands
// have their fraction words set by hand to reach a chosen rounding bit. Infinity and NaN come in
// as the marker, and a marker goes out to an integer type as its limit.
TEST(real_from_double, exact_bits)
{
    EXPECT_EQ(real(1.0).m_signexp, 1073741823u);
    for (uint32_t w : real(1.0).m_mantissa) EXPECT_EQ(w, 0u);
    EXPECT_EQ(real(-0.0).m_signexp, 2147483648u);
    EXPECT_EQ(real(0.0).m_signexp, 0u);
    // Three times the smallest subnormal is still subnormal; such a double becomes zero and keeps
    // only its sign.
    real const sub = real(-DBL_TRUE_MIN * 3);
    EXPECT_TRUE(sub.is_zero());
    EXPECT_TRUE(sub.is_negative());
    // 1.1 = 0x3ff199999999999a: fraction bits 51..20 in word 0, 19..0 atop word 1.
    real const x(1.1);
    EXPECT_EQ(x.m_mantissa[0], 0x19999999u);
    EXPECT_EQ(x.m_mantissa[1], 0x9999a000u);
    EXPECT_EQ(x.m_mantissa[2], 0u);
    EXPECT_EQ(real(-2.0).m_signexp, real::sign_mask | (real::bias + 1));
    real const inf(INFINITY);
    EXPECT_TRUE(inf.is_marker());
    // Infinity and NaN share the marker exponent, so the first fraction word is what tells them
    // apart: zero here, nonzero for NaN.
    EXPECT_EQ(inf.m_mantissa[0], 0u);
    EXPECT_TRUE(real(-INFINITY).is_negative());
    EXPECT_TRUE(real(NAN).is_marker());
    EXPECT_NE(real(NAN).m_mantissa[0], 0u);
}

TEST(real_to_double, round_trips_and_rounds_away)
{
    for (double d : {0.1, -0.1, 1.0, 3.0, 1e300, -1e-300, DBL_MAX, DBL_MIN, 123456.789})
        EXPECT_EQ(static_cast<double>(real(d)), d) << d;
    // Bit 53 set: away from zero to the next double.
    real x(1.0);
    // Word 1 starts at fraction bit 33, so 0x800 is fraction bit 53, worth 2^-53: exactly half the
    // gap above 1.0. Ties to even would give 1.0 instead.
    x.m_mantissa[1] = 0x800;
    EXPECT_EQ(static_cast<double>(x), std::nextafter(1.0, 2.0));
    EXPECT_EQ(static_cast<double>(-x), -std::nextafter(1.0, 2.0));
    // Bits below 53 alone do not round.
    x.m_mantissa[1] = 0x7ff;
    x.m_mantissa[15] = 0xffffffffu;
    EXPECT_EQ(static_cast<double>(x), 1.0);
    // The carry ripples into the exponent; past DBL_MAX it reaches infinity.
    real all_ones(1.0);
    for (auto &w : all_ones.m_mantissa) w = 0xffffffffu;
    EXPECT_EQ(static_cast<double>(all_ones), 2.0);
    // The product lies just below 2^1025, so its exponent 1024 is already past the 1023 of the
    // largest finite double.
    real const huge = all_ones * real(DBL_MAX);
    EXPECT_EQ(static_cast<double>(huge), INFINITY);
    // 2^-1022 / 4 = 2^-1024 would fit a subnormal double, but results below DBL_MIN become zero
    // with the sign kept.
    EXPECT_EQ(static_cast<double>(real(DBL_MIN) / 4), 0.0);
    EXPECT_TRUE(std::signbit(static_cast<double>(real(-DBL_MIN) / 4)));
    EXPECT_EQ(static_cast<double>(zil::reciprocal(real(0.0))), INFINITY);
}

TEST(real_from_long_double, keeps_the_low_part)
{
    long double const third = 1.0L / 3.0L;
    real const r(third);
    EXPECT_EQ(static_cast<long double>(r), third);
    // The low double holds the bits the high double lacks.
    mpfr_value exact(real_bits), expected(real_bits);
    mpfr_set_ld(expected, third, MPFR_RNDZ);
    to_mpfr(exact, r);
    EXPECT_TRUE(mpfr_equal_p(exact, expected));
    real const inf(static_cast<long double>(INFINITY));
    EXPECT_TRUE(inf.is_marker());
    EXPECT_FALSE(inf.is_negative());
    real const big(LDBL_MAX);
    EXPECT_TRUE(big.is_marker());
}

TEST(real_from_int64, exact)
{
    // 2^53 + 1 needs 54 bits and would be lost on a detour through double; INT64_MIN has no
    // positive counterpart in int64_t.
    for (int64_t v : {int64_t(0), int64_t(1), int64_t(-1), int64_t(3), int64_t(1) << 62,
                      (int64_t(1) << 53) + 1, INT64_MAX, INT64_MIN, -INT64_MAX}) {
        real const r = real::from_int64(v);
        mpfr_value expected(real_bits);
        mpfr_set_sj(expected, v, MPFR_RNDZ);
        EXPECT_TRUE(equals(r, expected)) << v << " " << hex(r);
    }
    // The integer constructors round through double.
    EXPECT_TRUE(real((1LL << 53) + 1) == real(double(1LL << 53)));
}

TEST(real_to_integer, truncates_and_saturates)
{
    struct
    {
        real x;
        int i;
        long long ll;
    } const cases[] = {
        {real(2.9), 2, 2},
        {real(-2.9), -2, -2},
        {real(-0.5), 0, 0},
        {real(3e9), INT_MAX, 3000000000LL},
        {real(-3e9), INT_MIN, -3000000000LL},
        {real(1e30), INT_MAX, LLONG_MAX},
        {real(-1e30), INT_MIN, LLONG_MIN},
        {real(-9223372036854775808.0), INT_MIN, LLONG_MIN},
        {zil::reciprocal(real(0.0)), INT_MAX, LLONG_MAX},
        {zil::reciprocal(real(-0.0)), INT_MIN, LLONG_MIN},
        {real(NAN), INT_MAX, LLONG_MAX},
    };
    // Each target type saturates at its own limits: 3e9 exceeds INT_MAX but fits long long. NaN
    // takes the maximum.
    for (auto const &c : cases) {
        EXPECT_EQ(static_cast<int>(c.x), c.i) << hex(c.x);
        EXPECT_EQ(static_cast<long long>(c.x), c.ll) << hex(c.x);
    }
}
