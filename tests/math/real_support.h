// Test support for real: exact conversion to MPFR, literal bit patterns, readable dumps and a
// seeded generator of awkward operands.
#pragma once

#include "zil/math/real.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gmp.h>
#include <initializer_list>
#include <iterator>
#include <mpfr.h>
#include <random>
#include <string>

namespace real_test {

using zil::real;

// Precision that holds every real exactly: the implicit one and 512 fraction bits.
constexpr mpfr_prec_t real_bits = 513;

// An mpfr_t that frees itself; the exponent range is widened once so that every real fits.
struct mpfr_value
{
    mpfr_t v;
    explicit mpfr_value(mpfr_prec_t prec = real_bits)
    {
        static bool const widened = [] {
            mpfr_set_emin(mpfr_get_emin_min());
            mpfr_set_emax(mpfr_get_emax_max());
            return true;
        }();
        (void)widened;
        mpfr_init2(v, prec);
    }
    ~mpfr_value() { mpfr_clear(v); }
    mpfr_value(mpfr_value const &) = delete;
    mpfr_value &operator=(mpfr_value const &) = delete;
    operator mpfr_ptr() { return v; }
    operator mpfr_srcptr() const { return v; }
};

// The 513-bit significand 2^512 + F of a nonzero real as an integer.
inline void significand(mpz_t z, real const &x)
{
    mpz_import(z, real::words, 1, sizeof(uint32_t), 0, 0, x.m_mantissa);
    mpz_setbit(z, 512);
}

// x exactly, including the marker read as the number its bits encode; zeros keep their sign.
inline void to_mpfr(mpfr_ptr out, real const &x)
{
    if (x.is_zero()) {
        mpfr_set_zero(out, x.is_negative() ? -1 : 1);
        return;
    }
    mpz_t z;
    mpz_init(z);
    significand(z, x);
    int const exact = mpfr_set_z(out, z, MPFR_RNDZ);
    mpz_clear(z);
    if (exact != 0) std::abort(); // the target is too narrow for a real
    mpfr_mul_2si(out, out, long(x.exponent_field()) - long(real::bias) - 512, MPFR_RNDZ);
    if (x.is_negative()) mpfr_neg(out, out, MPFR_RNDZ);
}

// Builds a real from its sign, unbiased exponent and fraction words.
inline real make(bool negative, long exponent, std::initializer_list<uint32_t> words = {})
{
    real r;
    int k = 0;
    for (uint32_t w : words) r.m_mantissa[k++] = w;
    r.m_signexp = (negative ? real::sign_mask : 0) | uint32_t(long(real::bias) + exponent);
    return r;
}

// 1 + 2^-bit for bit in 1..512.
inline real one_plus_bit(int bit)
{
    real r = make(false, 0);
    r.m_mantissa[(bit - 1) / 32] = uint32_t(1) << (31 - (bit - 1) % 32);
    return r;
}

inline std::string hex(real const &x)
{
    char buf[200];
    int n =
        std::snprintf(buf, sizeof buf, "%c E=%u ", x.is_negative() ? '-' : '+', x.exponent_field());
    for (uint32_t w : x.m_mantissa) n += std::snprintf(buf + n, sizeof buf - n, "%08x", w);
    return buf;
}

inline std::string hex(mpfr_srcptr x)
{
    char *text = nullptr;
    mpfr_asprintf(&text, "%Ra", x);
    std::string s(text);
    mpfr_free_str(text);
    return s;
}

// Identical bits: sign-exponent word and all fraction words.
inline bool same_bits(real const &a, real const &b)
{
    return a.m_signexp == b.m_signexp &&
           std::memcmp(a.m_mantissa, b.m_mantissa, sizeof a.m_mantissa) == 0;
}

// x equals the MPFR value exactly, sign of zero included.
inline bool equals(real const &x, mpfr_srcptr expected)
{
    mpfr_value actual(mpfr_get_prec(expected) > real_bits ? mpfr_get_prec(expected) : real_bits);
    to_mpfr(actual, x);
    return mpfr_equal_p(actual, expected) && mpfr_signbit(actual) == mpfr_signbit(expected);
}

// Operands with nasty fractions and exponents spread around a centre.
class operand_source
{
  public:
    explicit operand_source(uint64_t seed) : m_random(seed) {}

    uint64_t bits() { return m_random(); }
    int below(int n) { return int(m_random() % uint64_t(n)); }

    uint32_t word()
    {
        switch (below(8)) {
        case 0:
            return 0;
        case 1:
            return 0xffffffffu;
        case 2:
            return uint32_t(1) << below(32);
        case 3:
            return ~(uint32_t(1) << below(32));
        default:
            return uint32_t(bits());
        }
    }

    // A fraction drawn from one of several shapes.
    void fill(real &r)
    {
        switch (below(7)) {
        case 6: // all ones but for the last word
            for (auto &w : r.m_mantissa) w = 0xffffffffu;
            r.m_mantissa[real::words - 1] = ~uint32_t(below(64));
            break;
        case 0: // an exact power of two
            for (auto &w : r.m_mantissa) w = 0;
            break;
        case 1: // all ones
            for (auto &w : r.m_mantissa) w = 0xffffffffu;
            break;
        case 2: // short: a few top words, as small integers and estimates have
        {
            int const n = 1 + below(3);
            for (int k = 0; k < real::words; ++k) r.m_mantissa[k] = k < n ? word() : 0;
            break;
        }
        default:
            for (auto &w : r.m_mantissa) w = word();
        }
    }

    real positive(long exponent)
    {
        real r;
        fill(r);
        r.m_signexp = uint32_t(long(real::bias) + exponent);
        return r;
    }

    // An exponent gap with weight on the word and fraction edges.
    long gap()
    {
        static constexpr long edges[] = {0,   1,   2,   31,  32,  33,  40,  63,  64,
                                         65,  95,  96,  97,  480, 500, 510, 511, 512,
                                         513, 514, 520, 543, 544, 545, 600};
        if (below(2) == 0) return edges[below(int(std::size(edges)))];
        return below(560);
    }

  private:
    std::mt19937_64 m_random;
};

} // namespace real_test
