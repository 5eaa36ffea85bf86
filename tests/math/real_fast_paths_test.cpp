// The shortcuts of real's arithmetic against the literal word-by-word operations they replace:
// the one-pass product by a short operand or a small integer, and the Newton steps of the
// reciprocal and the square root. Every result must have the same bits.
#include "real_reference.h"
#include "real_support.h"
#include "zil/math/real_exp_log.h"
#include "zil/math/real_in_place.h"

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

namespace {

// Products p of the Newton steps: within 2^-k of 1 from either side for every k, anywhere in
// [0.5, 2), and outside it (the general difference).
std::vector<real> near_one(uint64_t seed)
{
    operand_source src(seed);
    std::vector<real> out;
    for (int k = 1; k <= 520; ++k) {
        for (int side = 0; side < 4; ++side) {
            real p = make(false, side < 2 ? 0 : -1);
            for (auto &w : p.m_mantissa) w = side % 2 ? src.word() : uint32_t(src.bits());
            // Clear (above 1) or set (below 1) the fraction's first k bits.
            for (int bit = 0; bit < k && bit < 512; ++bit) {
                uint32_t const mask = uint32_t(1) << (31 - bit % 32);
                if (side < 2)
                    p.m_mantissa[bit / 32] &= ~mask;
                else
                    p.m_mantissa[bit / 32] |= mask;
            }
            out.push_back(p);
        }
    }
    for (real const &a : operands(14, 300)) out.push_back(a);
    for (int e : {-1, 0}) {
        out.push_back(make(false, e));
        real ones = make(false, e);
        for (auto &w : ones.m_mantissa) w = 0xffffffffu;
        out.push_back(ones);
        for (uint32_t last : {1u, 2u, 3u}) {
            real r = make(false, e);
            r.m_mantissa[15] = last;
            out.push_back(r);
        }
    }
    for (double d : {1.5, 1.75, 2.0, 2.5, 3.0, 0.25, -1.0}) out.push_back(real(d));
    return out;
}

} // namespace

TEST(real_newton, two_and_three_minus_p_take_the_bits_of_the_difference)
{
    real r;
    for (real const &p : near_one(15)) {
        zil::detail::two_minus(r, p);
        ASSERT_TRUE(same_bits(r, literal::sub(real(2.0), p))) << hex(p);
        zil::detail::three_minus(r, p);
        ASSERT_TRUE(same_bits(r, literal::sub(real(3.0), p))) << hex(p);
    }
}

namespace {

// The square root exactly as defined, on the literal operations, with the library's estimate.
// The biased exponent of the estimate y = e 2^-h for x = c 2^(2h) is real's bias, plus e's own
// exponent once float's bias 127 is taken off, less h; h is (field + 1) / 2 less half of real's
// bias rounded up. All but the two fields is this offset.
constexpr int64_t estimate_exponent_offset = int64_t(real::bias) + (real::bias + 1) / 2 - 127;

real literal_sqrt(real const &x)
{
    if (x.is_zero() || x.is_negative()) return zil::sqrt(x);
    uint32_t const field = x.exponent_field();
    float const c =
        std::bit_cast<float>(uint32_t(127 + ((field & 1) ? 0 : 1)) << 23 | x.m_mantissa[0] >> 9);
    float const d = 1.0f / std::sqrt(c);
    float const e = (c * d * d - 3.0f) * (d * -0.5f);
    real y;
    y.m_mantissa[0] = (std::bit_cast<uint32_t>(e) & 0x7fffff) << 9;
    y.set_exponent(0, int64_t(std::bit_cast<uint32_t>(e) >> 23 & 0xff) - (int64_t(field) + 1) / 2 +
                          estimate_exponent_offset);
    real const three(3.0);
    for (int i = 0; i < 5; ++i) {
        y = literal::mul(y, literal::sub(three, literal::mul(literal::mul(y, y), x)));
        if (!y.is_zero()) y.set_exponent(y.sign_bit(), int64_t(y.exponent_field()) - 1);
    }
    return literal::mul(y, x);
}

} // namespace

TEST(real_newton, reciprocal_and_square_root_match_the_literal_steps)
{
    // Dense and short operands, near powers of two (where the estimate is exact or the first
    // product lands just above 1) and at the ends of the range.
    std::vector<real> values = operands(16, 3000);
    for (real p : near_one(17)) {
        values.push_back(p);
        p.m_signexp += 37;
        values.push_back(p);
    }
    for (real const &x : values) {
        ASSERT_TRUE(same_bits(zil::reciprocal(x), literal::reciprocal(x))) << hex(x);
        real const a = zil::fabs(x);
        ASSERT_TRUE(same_bits(zil::sqrt(a), literal_sqrt(a))) << hex(a);
    }
}
