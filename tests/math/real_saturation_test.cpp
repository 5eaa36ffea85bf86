// Exponents that leave the range: products, quotients, ldexp, the integer operators and the
// carry of a sum saturate to the marker or to a signed zero instead of wrapping.
#include "real_support.h"

#include <climits>
#include <gtest/gtest.h>

using namespace real_test;
using zil::real;

namespace {

// All fraction bits set under the top finite exponent, so one step up in the exponent field
// reaches the marker.
real largest(bool negative)
{
    real r;
    for (auto &w : r.m_mantissa) w = 0xffffffffu;
    r.m_signexp = (negative ? real::sign_mask : 0) | real::max_exponent;
    return r;
}

// Exponent field 1 with a zero fraction, the value 2^(1 - bias). Halving it leads to field 0,
// which is zero.
real smallest(bool negative)
{
    return make(negative, 1 - long(real::bias));
}

// The fraction must be cleared too: operands from largest() are all ones, and leftover bits would
// make the marker differ from the one division by zero gives.
void expect_marker(real const &r, bool negative, char const *what)
{
    EXPECT_EQ(r.exponent_field(), real::marker) << what << ": " << hex(r);
    EXPECT_EQ(r.is_negative(), negative) << what;
    for (uint32_t w : r.m_mantissa) EXPECT_EQ(w, 0u) << what;
}

void expect_zero(real const &r, bool negative, char const *what)
{
    EXPECT_TRUE(r.is_zero()) << what << ": " << hex(r);
    EXPECT_EQ(r.is_negative(), negative) << what;
}

} // namespace

TEST(real_saturation, overflow_gives_the_marker)
{
    real const big = largest(false);
    expect_marker(big * big, false, "max * max");
    expect_marker(big * -big, true, "max * -max");
    // Equal exponents with full fractions carry once, which raises the field by just one, from
    // max_exponent to the marker.
    expect_marker(big + big, false, "max + max");
    expect_marker(-big - big, true, "-max - max");
    expect_marker(big * 2, false, "max * 2");
    expect_marker(big * 3, false, "max * 3");
    expect_marker(big / smallest(false), false, "max / min");
    // The field of 1.0 is the bias, and adding INT_MAX to it does not fit in an int, so the sum
    // has to be formed in a wider type before it is clamped.
    expect_marker(zil::ldexp(real(1.0), INT_MAX), false, "ldexp(1, INT_MAX)");
    expect_marker(zil::ldexp(-big, 1), true, "ldexp(-max, 1)");
    expect_marker(real(1.0) / real(0.0), false, "1 / 0");
    expect_marker(real(-3.0) / real(0.0), true, "-3 / 0");
}

TEST(real_saturation, underflow_gives_a_signed_zero)
{
    real const tiny = smallest(false);
    expect_zero(tiny * tiny, false, "min * min");
    expect_zero(tiny * -tiny, true, "min * -min");
    // One halving is enough, as there are no subnormals below field 1.
    expect_zero(tiny / 2, false, "min / 2");
    expect_zero(-tiny / 3, true, "-min / 3");
    expect_zero(tiny / largest(false), false, "min / max");
    expect_zero(zil::ldexp(-real(1.0), INT_MIN), true, "ldexp(-1, INT_MIN)");
    expect_zero(zil::reciprocal(largest(true)), true, "1 / -max");
    // A difference whose normalisation would go below the smallest exponent.
    real const a = one_plus_bit(1);
    // Both get field 1, which makes them 1.5 and 1.0 times 2^(1 - bias). Their difference, 0.5
    // times that, needs a shift by one and so field 0.
    real x = a, y = real(1.0);
    x.m_signexp = y.m_signexp = 1;
    expect_zero(x - y, false, "normalisation below the range");
}

TEST(real_saturation, in_range_edges_are_untouched)
{
    real const big = largest(false);
    EXPECT_TRUE(same_bits(zil::ldexp(big, 0), big));
    EXPECT_EQ((big * real(0.5)).exponent_field(), real::max_exponent - 1);
    EXPECT_EQ((smallest(false) * 2).exponent_field(), 2u);
    EXPECT_TRUE(same_bits(zil::ldexp(smallest(false), 0), smallest(false)));
    // The reciprocal of 2^(1 - bias) is 2^(bias - 1), still finite, so the smallest value inverts
    // without saturating.
    EXPECT_TRUE(same_bits(zil::reciprocal(smallest(false)), zil::ldexp(real(1.0), real::bias - 1)));
    // The marker operand counts as the number its bits encode: halving it is finite.
    real const marker = zil::reciprocal(real(0.0));
    // The marker has a zero fraction, so it reads as a power of two one binade above max_exponent;
    // halving by product and by integer division must agree.
    real const half = marker * real(0.5);
    EXPECT_EQ(half.exponent_field(), real::max_exponent);
    EXPECT_TRUE(same_bits(marker / 2, half));
}
