// round_to_type against MPFR's own rounding to float, double and long double (round to
// nearest, ties to even, subnormals, overflow to infinity): exact ties and the edges of each
// format by hand, then random 512-bit values over each format's whole exponent range.
#include "formats/type_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mpfr.h>
#include <random>

using zil::real;

namespace {

// MPFR's nearest value of the type, as an MPFR number (infinite beyond the range).
void mpfr_nearest(mpfr_t out, real const &x, output_type const &type)
{
    char hex[160];
    x.write_hex_text(hex);
    mpfr_t m;
    mpfr_init2(m, 600);
    mpfr_set_str(m, hex, 0, MPFR_RNDN);
    if (type.precision == 24)
        mpfr_set_flt(out, mpfr_get_flt(m, MPFR_RNDN), MPFR_RNDN);
    else if (type.precision == 53)
        mpfr_set_d(out, mpfr_get_d(m, MPFR_RNDN), MPFR_RNDN);
    else
        mpfr_set_ld(out, mpfr_get_ld(m, MPFR_RNDN), MPFR_RNDN);
    mpfr_clear(m);
}

::testing::AssertionResult rounds_like_mpfr(real const &x, output_type const &type)
{
    mpfr_t expected, got;
    mpfr_init2(expected, 600);
    mpfr_init2(got, 600);
    mpfr_nearest(expected, x, type);
    real const r = round_to_type(x, type);
    bool same;
    if (r.is_marker()) {
        same = mpfr_inf_p(expected) && (mpfr_sgn(expected) < 0) == r.is_negative();
    } else {
        char hex[160];
        r.write_hex_text(hex);
        mpfr_set_str(got, hex, 0, MPFR_RNDN);
        if (r.is_zero()) mpfr_set_zero(got, r.is_negative() ? -1 : 1);
        same = mpfr_equal_p(expected, got) && mpfr_signbit(expected) == mpfr_signbit(got);
    }
    char in[160];
    x.write_hex_text(in);
    mpfr_clear(expected);
    mpfr_clear(got);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << type.name << " of " << in;
}

real power_of_two(int e)
{
    return zil::ldexp(real(1), e);
}

const output_type types[] = {float_output, double_output, long_double_output};

} // namespace

TEST(round_to_type, ties_and_edges)
{
    for (output_type const &t : types) {
        int const p = t.precision;
        real const ulp_of_one = power_of_two(1 - p);
        real const tiny = power_of_two(t.min_exponent - p + 1); // the smallest subnormal
        real const top = (real(2) - ulp_of_one) * power_of_two(t.max_exponent);
        real const edge_cases[] = {
            real(1) + ulp_of_one / 2,                      // tie, to the even 1
            real(1) + ulp_of_one * 3 / 2,                  // tie, to the even 1 + 2 ulp
            real(1) + ulp_of_one / 2 + power_of_two(-400), // just above the tie
            -(real(1) + ulp_of_one / 2),
            tiny / 2, // tie with zero: to zero
            tiny / 2 + power_of_two(t.min_exponent - p - 300),
            tiny * 3 / 2,                            // subnormal tie: to 2 tiny
            power_of_two(t.min_exponent) - tiny / 2, // rounds up to the smallest normal
            power_of_two(t.min_exponent) - tiny / 2 - power_of_two(t.min_exponent - 400),
            top,
            top + top * ulp_of_one / 4,             // still the largest finite
            top + power_of_two(t.max_exponent - p), // tie beyond it: infinity
            power_of_two(t.max_exponent + 5),
            power_of_two(t.min_exponent - p - 5),
            real(),
            -real(),
        };
        for (real const &x : edge_cases) EXPECT_TRUE(rounds_like_mpfr(x, t));
    }
}

TEST(round_to_type, random_values_over_the_whole_range)
{
    std::mt19937_64 random(20261224);
    for (output_type const &t : types) {
        std::uniform_int_distribution<int> exponent(t.min_exponent - t.precision - 3,
                                                    t.max_exponent + 2);
        for (int i = 0; i < 3000; i++) {
            real x = power_of_two(exponent(random));
            for (auto &word : x.m_mantissa) word = uint32_t(random());
            // Sometimes a value with few bits, whose rounding falls on a tie or an exact value.
            if (i % 4 == 0)
                for (int w = 2; w < real::words; w++) x.m_mantissa[w] = 0;
            if (i % 2) x = -x;
            EXPECT_TRUE(rounds_like_mpfr(x, t));
        }
    }
}

TEST(round_to_type, literal_text_reads_back)
{
    // The literal of a rounded value holds the type's round-trip digits at most.
    real const third = real(1) / real(3);
    EXPECT_STREQ(literal_text(round_to_type(third, float_output), float_output).c_str(),
                 "3.33333343e-1");
    EXPECT_STREQ(literal_text(round_to_type(third, double_output), double_output).c_str(),
                 "3.3333333333333331e-1");
    EXPECT_STREQ(literal_text(round_to_type(third, long_double_output), long_double_output).c_str(),
                 "3.33333333333333333342e-1");
    EXPECT_STREQ(literal_text(real(0.5), double_output).c_str(), "5.0e-1");
}
