// Ordering and equality of real, signed zeros and the marker included.
#include "real_support.h"

#include <gtest/gtest.h>

using namespace real_test;
using zil::real;

// Runs all six comparison operators over a table of operand pairs that stores three expected
// results and derives the other three by negation. It then writes fraction words by hand to show
// when equality and the truth test take them into account.
TEST(real_compare, ordering_table)
{
    real const marker = zil::reciprocal(real(0.0));
    struct
    {
        real a, b;
        bool less, greater, equal;
    } const cases[] = {
        {real(1.0), real(2.0), true, false, false},
        {real(-1.0), real(-2.0), false, true, false},
        {real(-1.0), real(1.0), true, false, false},
        {real(0.5), real(0.25), false, true, false},
        {one_plus_bit(512), real(1.0), false, true, false},
        {-one_plus_bit(512), real(-1.0), true, false, false},
        {real(3.0), real(3.0), false, false, true},
        // Zeros are equal, but the order sees the sign bit: +0 > -0.
        {real(0.0), real(-0.0), false, true, true},
        {real(-0.0), real(0.0), true, false, true},
        {real(-0.0), real(-0.0), false, false, true},
        {real(-0.0), real(-1.0), false, true, false},
        {real(1e300), marker, true, false, false},
        {-marker, real(-1e300), true, false, false},
    };
    for (auto const &c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << hex(c.a) << " < " << hex(c.b);
        EXPECT_EQ(c.a > c.b, c.greater) << hex(c.a) << " > " << hex(c.b);
        EXPECT_EQ(c.a == c.b, c.equal) << hex(c.a) << " == " << hex(c.b);
        EXPECT_EQ(c.a != c.b, !c.equal);
        // Negating greater is not the same as joining less and equal: +0 == -0 holds, yet +0 <= -0
        // is false because +0 > -0 is true.
        EXPECT_EQ(c.a <= c.b, !c.greater);
        EXPECT_EQ(c.a >= c.b, !c.less);
    }
}

TEST(real_compare, zero_fraction_words_do_not_matter_for_equality)
{
    real dirty;
    // A zero exponent field alone makes the value zero, so this stray word must change neither
    // equality nor truth.
    dirty.m_mantissa[7] = 0x1234;
    EXPECT_TRUE(dirty == real(0.0));
    EXPECT_TRUE(!dirty);
    EXPECT_FALSE(static_cast<bool>(dirty));
    real one_dirty = real(1.0);
    // With a nonzero exponent the fraction counts down to its last bit, here 2^-512.
    one_dirty.m_mantissa[15] = 1;
    EXPECT_FALSE(one_dirty == real(1.0));
}
