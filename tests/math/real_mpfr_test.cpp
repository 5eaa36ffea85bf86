// Differential tests of real's arithmetic against MPFR on seeded random operands: products and
// same-sign sums equal MPFR's 513-bit result rounded toward zero; differences equal the exact
// difference cut to the first operand's last place under the subtraction's borrow rule;
// reciprocals and quotients stay within a measured relative bound. The library's 64-bit-limb
// code is also checked bit for bit against the literal word-by-word definitions.
#include "real_reference.h"
#include "real_support.h"

#include <gtest/gtest.h>

using namespace real_test;
using zil::real;

namespace {

constexpr int rounds = 20000;

// A random sign, and a pair whose exponents differ by one of the awkward gaps.
struct pair_source : operand_source
{
    using operand_source::operand_source;

    real with_sign(real r, bool negative)
    {
        if (negative) r.m_signexp |= real::sign_mask;
        return r;
    }

    // a has the larger (or equal) exponent.
    void spread(real &a, real &b)
    {
        long const e = below(4001) - 2000;
        a = positive(e);
        b = positive(e - gap());
        if (below(4) == 0) near(a, b);
    }

    // b close to a (equal exponents) or to a / 2 (exponent one lower): the difference
    // cancels many leading bits.
    void near(real const &a, real &b)
    {
        b = a;
        if (below(2)) b.m_signexp -= 1;
        int const keep = below(17);
        for (int k = keep; k < real::words; ++k) b.m_mantissa[k] = word();
    }
};

// Bits of b that fall below a's last place for a shift of w words and s bits, and whether the
// subtraction's rule takes a borrow for them: only when a whole dropped word is nonzero and,
// for a shift that is not a whole number of words, the bits cut off the straddling word are
// all ones.
bool rule_borrows(real const &b, int w, int s)
{
    bool word_dropped = false;
    for (int k = real::words - w; k < real::words; ++k) word_dropped |= b.m_mantissa[k] != 0;
    if (s == 0) return word_dropped;
    if (w >= real::words) return false;
    uint32_t const mask = (uint32_t(1) << s) - 1;
    return word_dropped && (b.m_mantissa[real::words - 1 - w] & mask) == mask;
}

// What a - b gives for a >= b > 0: the exact difference cut down to a's grid, corrected where
// the rule's borrow differs from the true one, and where a 512-bit gap drops b's leading one;
// the normalisation then adds zeros at the bottom, so the value is that integer times a's
// last place.
void expected_difference(mpfr_ptr out, real const &a, real const &b)
{
    long const d = long(a.exponent_field()) - long(b.exponent_field());
    int const w = int(d / 32), s = int(d % 32);
    if (w > real::words) {
        to_mpfr(out, a);
        return;
    }
    mpfr_value av(1200), bv(1200), exact(1200);
    to_mpfr(av, a);
    to_mpfr(bv, b);
    if (mpfr_sub(exact, av, bv, MPFR_RNDZ) != 0) std::abort();
    long const last_place = long(a.exponent_field()) - long(real::bias) - 512;
    mpfr_mul_2si(exact, exact, -last_place, MPFR_RNDZ);
    mpz_t grid, mb, dropped;
    mpz_inits(grid, mb, dropped, mpz_ptr(nullptr));
    mpfr_get_z(grid, exact, MPFR_RNDD);
    significand(mb, b);
    mpz_tdiv_r_2exp(dropped, mb, d);
    if (mpz_sgn(dropped) != 0) mpz_add_ui(grid, grid, 1);
    if (w == real::words) {
        mpz_tdiv_q_2exp(mb, mb, d);
        mpz_add(grid, grid, mb);
    }
    if (rule_borrows(b, w, s)) mpz_sub_ui(grid, grid, 1);
    if (mpfr_set_z(out, grid, MPFR_RNDZ) != 0) std::abort();
    mpfr_mul_2si(out, out, last_place, MPFR_RNDZ);
    mpz_clears(grid, mb, dropped, mpz_ptr(nullptr));
}

std::string show(real const &a, real const &b, real const &r, mpfr_srcptr expected)
{
    return "\n a = " + hex(a) + "\n b = " + hex(b) + "\n got      " + hex(r) + "\n expected " +
           hex(expected);
}

} // namespace

TEST(real_add, same_sign_sums_truncate_like_mpfr)
{
    pair_source src(1);
    for (int i = 0; i < rounds; ++i) {
        real a, b;
        src.spread(a, b);
        bool const negative = src.below(2);
        mpfr_value expected;
        long const d = long(a.exponent_field()) - long(b.exponent_field());
        if (d >= 512) {
            // The addend's leading one would fall on the last place or below: dropped whole.
            to_mpfr(expected, a);
        } else {
            mpfr_value av, bv;
            to_mpfr(av, a);
            to_mpfr(bv, b);
            mpfr_add(expected, av, bv, MPFR_RNDZ);
        }
        if (negative) mpfr_neg(expected, expected, MPFR_RNDZ);
        a = src.with_sign(a, negative);
        b = src.with_sign(b, negative);
        bool const swap = src.below(2);
        real const r = swap ? b + a : a + b;
        ASSERT_TRUE(equals(r, expected)) << "round " << i << show(a, b, r, expected);
    }
}

TEST(real_sub, differences_follow_the_borrow_rule)
{
    pair_source src(2);
    for (int i = 0; i < rounds; ++i) {
        real a, b;
        src.spread(a, b);
        bool const swap = src.below(2);
        real const &x = swap ? b : a;
        real const &y = swap ? a : b;
        mpfr_value expected;
        if (x < y) {
            expected_difference(expected, y, x);
            mpfr_neg(expected, expected, MPFR_RNDZ);
        } else {
            expected_difference(expected, x, y);
        }
        real const r = x - y;
        ASSERT_TRUE(equals(r, expected)) << "round " << i << show(x, y, r, expected);
        // The same magnitudes through the other sign dispatches.
        real const r2 = -y + x;
        // An exact cancellation comes back negated from the first operand's side: -0.
        ASSERT_TRUE(r.is_zero() ? r2.is_zero() && r2.is_negative() : same_bits(r, r2))
            << "round " << i;
        mpfr_neg(expected, expected, MPFR_RNDZ);
        real const r3 = (-x) - (-y);
        ASSERT_TRUE(equals(r3, expected)) << "round " << i << show(-x, -y, r3, expected);
    }
}

TEST(real_mul, products_truncate_like_mpfr)
{
    pair_source src(3);
    for (int i = 0; i < rounds; ++i) {
        real const a = src.with_sign(src.positive(src.below(4001) - 2000), src.below(2));
        real const b = src.with_sign(src.positive(src.below(4001) - 2000), src.below(2));
        mpfr_value av, bv, expected;
        to_mpfr(av, a);
        to_mpfr(bv, b);
        mpfr_mul(expected, av, bv, MPFR_RNDZ);
        real const r = a * b;
        ASSERT_TRUE(equals(r, expected)) << "round " << i << show(a, b, r, expected);
    }
}

// Largest relative error of reciprocal and of a quotient, in units of 2^-512, over random
// operands. Measured: reciprocal at most 2.0 (2^-511), quotient at most 3.0.
TEST(real_reciprocal, within_measured_bound_of_mpfr)
{
    pair_source src(4);
    double worst_reciprocal = 0, worst_quotient = 0;
    for (int i = 0; i < rounds / 4; ++i) {
        real const a = src.with_sign(src.positive(src.below(2001) - 1000), src.below(2));
        real const b = src.with_sign(src.positive(src.below(2001) - 1000), src.below(2));
        mpfr_value av(1200), bv(1200), exact(1200), got(1200), err(1200);
        to_mpfr(av, a);
        to_mpfr(bv, b);
        auto relative = [&](real const &r) {
            to_mpfr(got, r);
            mpfr_sub(err, got, exact, MPFR_RNDN);
            mpfr_div(err, err, exact, MPFR_RNDN);
            mpfr_mul_2si(err, err, 512, MPFR_RNDN);
            return std::fabs(mpfr_get_d(err, MPFR_RNDN));
        };
        mpfr_ui_div(exact, 1, bv, MPFR_RNDN);
        double const er = relative(zil::reciprocal(b));
        mpfr_div(exact, av, bv, MPFR_RNDN);
        double const eq = relative(a / b);
        worst_reciprocal = std::max(worst_reciprocal, er);
        worst_quotient = std::max(worst_quotient, eq);
        ASSERT_LE(er, 4.0) << "round " << i << "\n b = " << hex(b);
        ASSERT_LE(eq, 6.0) << "round " << i << "\n a = " << hex(a) << "\n b = " << hex(b);
    }
    RecordProperty("worst_reciprocal_ulps", std::to_string(worst_reciprocal));
    RecordProperty("worst_quotient_ulps", std::to_string(worst_quotient));
    std::printf("worst relative error / 2^-512: reciprocal %.3f, quotient %.3f\n", worst_reciprocal,
                worst_quotient);
}

TEST(real_fast_vs_literal, bit_identical)
{
    pair_source src(5);
    for (int i = 0; i < rounds; ++i) {
        real a, b;
        src.spread(a, b);
        a = src.with_sign(a, src.below(2));
        b = src.with_sign(b, src.below(2));
        if (src.below(2)) std::swap(a, b);
        std::string const where =
            "round " + std::to_string(i) + "\n a = " + hex(a) + "\n b = " + hex(b);
        ASSERT_TRUE(same_bits(a + b, literal::add(a, b))) << where;
        ASSERT_TRUE(same_bits(a - b, literal::sub(a, b))) << where;
        ASSERT_TRUE(same_bits(a * b, literal::mul(a, b))) << where;
        if (i % 8 == 0) {
            ASSERT_TRUE(same_bits(zil::reciprocal(b), literal::reciprocal(b))) << where;
        }
    }
}
