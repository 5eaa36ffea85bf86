// Exact bits of sums, differences, products and quotients on hand-picked operands: the
// truncation edges, the subtraction borrow rule, signed zeros and the power-of-two shortcuts.
#include "real_support.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace real_test;
using zil::real;

namespace {

// 2^e × (1 + 2^-bit), or 2^e alone for bit = 0.
real scaled(long e, int bit = 0)
{
    real r = bit ? one_plus_bit(bit) : make(false, 0);
    r.m_signexp = uint32_t(long(real::bias) + e);
    return r;
}

// 1 - 2^-a - 2^-b for 0 < a < b <= 513: all fraction bits of the binade below, minus the two.
real one_minus(int a, int b = 0)
{
    mpfr_value v(2000);
    mpfr_set_ui(v, 1, MPFR_RNDZ);
    mpfr_value t(2000);
    mpfr_set_ui_2exp(t, 1, -a, MPFR_RNDZ);
    mpfr_sub(v, v, t, MPFR_RNDZ);
    if (b) {
        mpfr_set_ui_2exp(t, 1, -b, MPFR_RNDZ);
        mpfr_sub(v, v, t, MPFR_RNDZ);
    }
    // Build the real from the exact value: 513 significant bits at most by construction.
    mpfr_value check(real_bits);
    if (mpfr_set(check, v, MPFR_RNDZ) != 0) std::abort();
    mpz_t z;
    mpz_init(z);
    mpfr_exp_t const e = mpfr_get_z_2exp(z, check);
    real r;
    mpz_clrbit(z, 512);
    size_t count = 0;
    uint32_t words[16] = {};
    mpz_export(words, &count, 1, 4, 0, 0, z);
    for (size_t k = 0; k < count; ++k) r.m_mantissa[16 - count + k] = words[k];
    r.m_signexp = uint32_t(long(real::bias) + e + 512);
    mpz_clear(z);
    return r;
}

struct binary_case
{
    char const *name;
    real a, b, expected;
};

} // namespace

TEST(real_add, truncation_edges)
{
    binary_case const cases[] = {
        {"1 + 2^-511 is exact", real(1.0), scaled(-511), one_plus_bit(511)},
        {"1 + 2^-512 drops the addend", real(1.0), scaled(-512), real(1.0)},
        {"1 + 2^-600 drops the addend", real(1.0), scaled(-600), real(1.0)},
        {"carry shifts into the exponent", real(1.5), real(0.5), real(2.0)},
        {"equal exponents carry twice", real(1.5), real(1.5), real(3.0)},
        {"1.75 + 1.75", real(1.75), real(1.75), real(3.5)},
        {"carry drops the lowest bit", one_plus_bit(512), real(1.0), real(2.0)},
        {"mixed signs go to the subtractor", real(5.0), real(-3.0), real(2.0)},
        {"negative sum", real(-5.0), real(-3.0), real(-8.0)},
    };
    for (auto const &c : cases) {
        real const r = c.a + c.b;
        EXPECT_TRUE(same_bits(r, c.expected)) << c.name << ": " << hex(r);
    }
}

TEST(real_sub, borrow_rule)
{
    binary_case const cases[] = {
        // One whole word shifted out and nonzero: the borrow is taken.
        {"1 - 2^-32(1+2^-512)", real(1.0), scaled(-32, 512), one_minus(32, 512)},
        // Shift 40: the dropped word is nonzero but the 8 straddling bits are zero: no borrow.
        {"1 - 2^-40(1+2^-512)", real(1.0), scaled(-40, 512), one_minus(40)},
        {"1 - 2^-600 is 1", real(1.0), scaled(-600), real(1.0)},
        {"1 - 2^-513 is 1", real(1.0), scaled(-513), real(1.0)},
        {"1 - 2^-1 exact", real(1.0), real(0.5), real(0.5)},
        {"3 - 1 normalises", real(3.0), real(1.0), real(2.0)},
        {"1 - 3 changes sign", real(1.0), real(3.0), real(-2.0)},
        {"-1 - 2", real(-1.0), real(2.0), real(-3.0)},
        {"1 - (-2)", real(1.0), real(-2.0), real(3.0)},
    };
    for (auto const &c : cases) {
        real const r = c.a - c.b;
        EXPECT_TRUE(same_bits(r, c.expected)) << c.name << ": " << hex(r);
    }
}

TEST(real_sub, shift_41_with_all_ones_straddle_borrows)
{
    // Shift 41: the 9 bits of word 14 that fall below the result are all ones and the dropped
    // word 15 is nonzero, so the borrow is taken.
    real b = scaled(-41);
    b.m_mantissa[14] = 0x1ff;
    b.m_mantissa[15] = 1;
    real const no_borrow = real(1.0) - scaled(-41);
    real const r = real(1.0) - b;
    // One unit of the first operand's last place (2^-512) below the borrow-free difference.
    mpfr_value expected(real_bits), step(real_bits);
    to_mpfr(expected, no_borrow);
    mpfr_set_ui_2exp(step, 1, -512, MPFR_RNDZ);
    mpfr_sub(expected, expected, step, MPFR_RNDZ);
    EXPECT_TRUE(equals(r, expected)) << hex(r);
}

TEST(real_sub, cancellation_gives_signed_zero)
{
    real const plus = real(5.0) - real(5.0);
    real const minus = real(-5.0) - real(-5.0);
    EXPECT_TRUE(plus.is_zero());
    EXPECT_FALSE(plus.is_negative());
    EXPECT_TRUE(minus.is_zero());
    EXPECT_TRUE(minus.is_negative());
    EXPECT_TRUE(plus == minus);
    real const lowest = one_plus_bit(512) - real(1.0);
    EXPECT_TRUE(same_bits(lowest, scaled(-512))) << hex(lowest);
}

TEST(real_mul, exact_bits)
{
    binary_case const cases[] = {
        {"(1+2^-512)^2 truncates 2^-1024", one_plus_bit(512), one_plus_bit(512), one_plus_bit(511)},
        {"1.5 × 1.5 = 2.25", real(1.5), real(1.5), real(2.25)},
        {"1.75 × 1.75 carries with a one on top", real(1.75), real(1.75), real(3.0625)},
        {"-3 × 7", real(-3.0), real(7.0), real(-21.0)},
        {"-3 × -7", real(-3.0), real(-7.0), real(21.0)},
    };
    for (auto const &c : cases) {
        real const r = c.a * c.b;
        EXPECT_TRUE(same_bits(r, c.expected)) << c.name << ": " << hex(r);
    }
}

TEST(real_mul, carry_from_the_lowest_columns)
{
    // Fractions near all ones put the product's low half just above zero while its lowest
    // columns are large: the carry those columns pass up decides the last bit. Expected
    // values from MPFR, 513 bits toward zero.
    auto near_ones = [](uint32_t last_word) {
        real r(1.0);
        for (auto &w : r.m_mantissa) w = 0xffffffffu;
        r.m_mantissa[15] = last_word;
        return r;
    };
    real const pairs[][2] = {
        {near_ones(0xffffffffu), near_ones(0xfffffffeu)},
        {near_ones(0xffffffffu), near_ones(0xfffffff0u)},
        {near_ones(0xfffffffdu), near_ones(0xfffffffbu)},
        {one_plus_bit(512), near_ones(0xffffffffu)},
    };
    for (auto const &p : pairs) {
        mpfr_value a, b, expected;
        to_mpfr(a, p[0]);
        to_mpfr(b, p[1]);
        mpfr_mul(expected, a, b, MPFR_RNDZ);
        real const r = p[0] * p[1];
        EXPECT_TRUE(equals(r, expected)) << hex(r) << "\n" << hex(expected);
    }
}

TEST(real_mul, signed_zero_products)
{
    for (double x : {3.0, -3.0})
        for (double z : {0.0, -0.0}) {
            bool const negative = std::signbit(x) != std::signbit(z);
            for (real const &r : {real(x) * real(z), real(z) * real(x)}) {
                EXPECT_TRUE(r.is_zero()) << x << " " << z;
                EXPECT_EQ(r.is_negative(), negative) << x << " " << z;
            }
        }
}

TEST(real_mul_int, power_of_two_is_an_exponent_change)
{
    real const x = one_plus_bit(512);
    real const r = x * 8;
    EXPECT_EQ(r.exponent_field(), real::bias + 3);
    EXPECT_EQ(std::memcmp(r.m_mantissa, x.m_mantissa, sizeof x.m_mantissa), 0);
    EXPECT_TRUE(same_bits(x / 8, scaled(-3, 512)));
    EXPECT_TRUE(same_bits(real(7.0) * 3, real(21.0)));
    EXPECT_TRUE(same_bits(real(7.0) * -2, real(-14.0)));
    EXPECT_TRUE(same_bits(real(21.0) / 7, real(21.0) * zil::reciprocal(real(7.0))));
    real const z = real(-0.0) * 4;
    EXPECT_TRUE(z.is_zero() && z.is_negative());
}

TEST(real_reciprocal, exact_and_marker_cases)
{
    EXPECT_TRUE(same_bits(zil::reciprocal(real(4.0)), real(0.25)));
    EXPECT_TRUE(same_bits(zil::reciprocal(real(-0.5)), real(-2.0)));
    real const inf = zil::reciprocal(real(0.0));
    EXPECT_EQ(inf.m_signexp, real::marker);
    EXPECT_EQ(inf.m_mantissa[0], 0u);
    EXPECT_EQ(zil::reciprocal(real(-0.0)).m_signexp, real::sign_mask | real::marker);
    real const q = real(1.0) / real(0.0);
    EXPECT_EQ(q.exponent_field(), real::marker);
    EXPECT_FALSE(q.is_negative());
}

// The compound operators compute in place: the same bits as the binary operators, also when
// the operand is the value itself.
TEST(real_compound, in_place_bits_are_the_operators)
{
    operand_source source(20261224);
    for (int i = 0; i < 2000; i++) {
        real a = source.positive(source.below(40) - 20), b = source.positive(-source.gap());
        if (source.below(2)) a = -a;
        if (source.below(2)) b = -b;
        for (bool self : {false, true}) {
            real sum = a, difference = a, product = a, quotient = a;
            // The operand is b, or the value itself.
            sum += self ? sum : b;
            difference -= self ? difference : b;
            product *= self ? product : b;
            quotient /= self ? quotient : b;
            real const &y = self ? a : b;
            EXPECT_TRUE(same_bits(sum, a + y)) << i << self;
            EXPECT_TRUE(same_bits(difference, a - y)) << i << self;
            EXPECT_TRUE(same_bits(product, a * y)) << i << self;
            EXPECT_TRUE(same_bits(quotient, a / y)) << i << self;
        }
    }
}
