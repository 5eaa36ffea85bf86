// Test support for real, shared by the test programs: exact conversion to MPFR, literal bit
// patterns, bit-for-bit comparison, readable dumps and a seeded generator of awkward operands.
#pragma once

#include "zil/math/real.h"

#include <cstdint>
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
    explicit mpfr_value(mpfr_prec_t prec = real_bits);
    ~mpfr_value() { mpfr_clear(v); }
    mpfr_value(mpfr_value const &) = delete;
    mpfr_value &operator=(mpfr_value const &) = delete;
    operator mpfr_ptr() { return v; }
    operator mpfr_srcptr() const { return v; }
};

// The 513-bit significand 2^512 + F of a nonzero real as an integer.
void significand(mpz_t z, real const &x);

// x exactly, including the marker read as the number its bits encode; zeros keep their sign.
void to_mpfr(mpfr_ptr out, real const &x);

// Unbiased exponents of the smallest and the largest real.
constexpr long lowest_exponent = 1 - long(real::bias);
constexpr long highest_exponent = long(real::max_exponent) - long(real::bias);

// Builds a real from its sign, unbiased exponent and fraction words.
real make(bool negative, long exponent, std::initializer_list<uint32_t> words = {});

// 1 + 2^-bit for bit in 1..512.
real one_plus_bit(int bit);

// The infinity / not-a-number marker with the given sign and a zero fraction.
real marker(bool negative = false);

std::string hex(real const &x);
std::string hex(mpfr_srcptr x);

// Identical bits: sign-exponent word and all fraction words.
bool same_bits(real const &a, real const &b);

// x equals the MPFR value exactly, sign of zero included.
bool equals(real const &x, mpfr_srcptr expected);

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
