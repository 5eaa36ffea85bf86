// The exact conversion between real and MPFR, against the tests' own conversion through an
// integer: the view over limbs and set_mpfr give every real's value, from_mpfr gives it back
// bit for bit, and nearest_real rounds a wider value to nearest with ties to even, saturating
// where real's range ends.
#include "real_support.h"
#include "zil/math/real_mpfr.h"

#include <gtest/gtest.h>

#include <iterator>

using real_test::highest_exponent;
using real_test::lowest_exponent;
using real_test::mpfr_value;
using real_test::same_bits;
using zil::real;

TEST(real_mpfr, reals_convert_exactly_both_ways)
{
    real_test::operand_source operands(28);
    const long exponents[] = {lowest_exponent,      lowest_exponent + 1, -513, -1, 0, 1, 512,
                              highest_exponent - 1, highest_exponent};
    mpfr_value expected, wide(700);
    for (int i = 0; i < 3000; i++) {
        long const e =
            i % 3 ? exponents[i % std::size(exponents)] : long(operands.below(4000)) - 2000;
        real x = operands.positive(e);
        if (operands.below(2)) x = -x;
        if (i == 0) x = real();
        if (i == 1) x = -real();
        mp_limb_t limbs[zil::detail::real_limbs];
        mpfr_t view;
        zil::detail::view_as_mpfr(view, limbs, x);
        real_test::to_mpfr(expected, x);
        ASSERT_TRUE(mpfr_equal_p(view, expected) && mpfr_signbit(view) == mpfr_signbit(expected))
            << real_test::hex(x);
        zil::detail::set_mpfr(wide, x);
        ASSERT_TRUE(mpfr_equal_p(wide, expected) && mpfr_signbit(wide) == mpfr_signbit(expected))
            << real_test::hex(x);
        for (real const &back : {zil::detail::from_mpfr(view), zil::detail::nearest_real(wide)})
            ASSERT_TRUE(same_bits(back, x))
                << real_test::hex(x) << " came back " << real_test::hex(back);
    }
}

TEST(real_mpfr, what_real_cannot_hold_becomes_the_marker_or_a_zero)
{
    for (mpfr_prec_t const bits : {zil::detail::real_bits, mpfr_prec_t(700)}) {
        mpfr_value v(bits);
        mpfr_set_nan(v);
        EXPECT_TRUE(zil::detail::nearest_real(v).is_marker());
        mpfr_set_inf(v, -1);
        real const infinity = zil::detail::nearest_real(v);
        EXPECT_TRUE(infinity.is_marker() && infinity.is_negative());
        // 2^(highest_exponent + 1) is just beyond the largest real, 2^(lowest_exponent - 1) just
        // below the smallest.
        mpfr_set_si_2exp(v, 1, highest_exponent + 1, MPFR_RNDN);
        EXPECT_TRUE(zil::detail::nearest_real(v).is_marker());
        mpfr_set_si_2exp(v, 1, highest_exponent, MPFR_RNDN);
        EXPECT_FALSE(zil::detail::nearest_real(v).is_marker());
        mpfr_set_si_2exp(v, -1, lowest_exponent - 1, MPFR_RNDN);
        real const tiny = zil::detail::nearest_real(v);
        EXPECT_TRUE(tiny.is_zero() && tiny.is_negative());
        mpfr_set_si_2exp(v, -1, lowest_exponent, MPFR_RNDN);
        EXPECT_FALSE(zil::detail::nearest_real(v).is_zero());
    }
}

// x plus a quarter, a half or three quarters of its last place, at 600 bits: the half goes to
// the even neighbour, which for an all-ones fraction is the next binade's first real.
TEST(real_mpfr, nearest_real_rounds_ties_to_even)
{
    real_test::operand_source operands(29);
    mpfr_value ulp, wide(600), expected;
    for (int i = 0; i < 400; i++) {
        real x = operands.positive(long(operands.below(4000)) - 2000);
        if (i % 4 == 0)
            for (uint32_t &w : x.m_mantissa) w = ~uint32_t(0);
        if (i % 8 == 1) x.m_mantissa[real::words - 1] |= 1;
        if (operands.below(2)) x = -x;
        long const last_place = long(x.exponent_field()) - long(real::bias) - 512;
        bool const odd = x.m_mantissa[real::words - 1] & 1;
        for (int quarters = 1; quarters <= 3; quarters++) {
            real_test::to_mpfr(wide, x);
            mpfr_set_si_2exp(ulp, x.is_negative() ? -quarters : quarters, last_place - 2,
                             MPFR_RNDN);
            mpfr_add(wide, wide, ulp, MPFR_RNDN); // exact at 600 bits
            bool const up = quarters == 3 || (quarters == 2 && odd);
            real_test::to_mpfr(expected, x);
            mpfr_set_si_2exp(ulp, x.is_negative() ? -1 : 1, last_place, MPFR_RNDN);
            if (up) mpfr_add(expected, expected, ulp, MPFR_RNDN); // exact: one more place
            real const r = zil::detail::nearest_real(wide);
            ASSERT_TRUE(real_test::equals(r, expected))
                << real_test::hex(x) << " + " << quarters << "/4 gave " << real_test::hex(r);
        }
    }
}
