// The shortcuts of real's arithmetic against the literal word-by-word operations they replace:
// the one-pass product by a short operand or a small integer, and the Newton steps of the
// reciprocal and the square root. Every result must have the same bits.
#include "real_reference.h"
#include "real_support.h"

#include <bit>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace real_test;
using zil::real;

namespace {

// Values of every fraction shape, including the ends of the exponent range and the marker.
std::vector<real> operands(uint64_t seed, int count)
{
    operand_source src(seed);
    std::vector<real> out;
    for (int i = 0; i < count; ++i) {
        long const e = i % 16 == 0 ? (src.below(2) ? 1073741823L - src.below(40)
                                                   : -1073741822L + src.below(40))
                                   : long(src.below(201)) - 100;
        real r = src.positive(e);
        if (src.below(2)) r.m_signexp |= real::sign_mask;
        out.push_back(r);
    }
    real marker;
    marker.m_signexp = real::marker;
    marker.m_mantissa[0] = 65535;
    out.push_back(marker);
    out.push_back(real(0.0));
    out.push_back(real(-0.0));
    return out;
}

// The integers the series multiply by: every one up to a few thousand, the sine's
// (n + 1)(n + 2), the arc sine's 2 g j and g g, and the edges of int.
std::vector<int> small_integers()
{
    std::vector<int> out;
    for (int b = -300; b <= 5000; ++b) out.push_back(b);
    for (int n = 1; n < 800; n += 2) out.push_back((n + 1) * (n + 2));
    for (int g = 1; g < 400; ++g) {
        out.push_back(2 * g * (2 * g - 1));
        out.push_back(g * g);
    }
    for (int k = 12; k < 31; ++k) {
        out.push_back((1 << k) - 1);
        out.push_back((1 << k) + 1);
        out.push_back(-(1 << k) - 1);
    }
    out.insert(out.end(), {INT_MAX, INT_MIN, INT_MIN + 1, 1 << 30, -(1 << 30), 0x55555555});
    return out;
}

// a × b as the operator defines it: an exponent change for a positive power of two (which
// differs from the product only for the marker, whose fraction the product would clear), else
// the full product with real(b).
real expected_mul_int(real const &a, int b)
{
    if (a.is_zero() || b <= 0 || (b & (b - 1)) != 0) return literal::mul(a, real(b));
    real r = a;
    int const k = std::countr_zero(unsigned(b));
    if (k > 0) r.set_exponent(a.sign_bit(), int64_t(a.exponent_field()) + k);
    return r;
}

} // namespace

TEST(real_mul_int, bits_of_the_full_product_with_the_converted_integer)
{
    std::vector<real> const values = operands(11, 60);
    for (int b : small_integers()) {
        for (real const &a : values) {
            real const expected = expected_mul_int(a, b);
            ASSERT_TRUE(same_bits(a * b, expected))
                << "b = " << b << "\n a = " << hex(a) << "\n got      " << hex(a * b)
                << "\n expected " << hex(expected);
        }
    }
}

TEST(real_mul, short_operands_take_the_bits_of_the_full_product)
{
    // Fractions of 62 bits or fewer take the one-pass product; 63 and 64 bits do not. Both
    // orders, against dense and short partners.
    operand_source src(12);
    std::vector<real> const partners = operands(13, 200);
    for (int i = 0; i < 4000; ++i) {
        int const bits = 1 + src.below(66);
        uint64_t const top = bits >= 64 ? src.bits() : src.bits() << (64 - bits);
        real s = make(src.below(2), long(src.below(61)) - 30);
        s.m_mantissa[0] = uint32_t(top >> 32);
        s.m_mantissa[1] = uint32_t(top);
        real const &a = partners[size_t(i) % partners.size()];
        ASSERT_TRUE(same_bits(a * s, literal::mul(a, s))) << hex(a) << "\n" << hex(s);
        ASSERT_TRUE(same_bits(s * a, literal::mul(s, a))) << hex(a) << "\n" << hex(s);
        ASSERT_TRUE(same_bits(s * s, literal::mul(s, s))) << hex(s);
    }
}
