/*
 * Builds reals from chosen bits, and prints or compares them with MPFR as the exact reference.
 * to_mpfr carries a real over as an integer significand scaled by a power of two, and equals rests
 * on that conversion losing nothing. same_bits leaves MPFR out and compares the stored words.
 */
#include "real_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace real_test {

mpfr_value::mpfr_value(mpfr_prec_t prec)
{
    static bool const widened = [] {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
        return true;
    }();
    (void)widened;
    mpfr_init2(v, prec);
}

void significand(mpz_t z, real const &x)
{
    // Order 1 puts m_mantissa[0] at the most significant end; the implicit one is not stored, so
    // bit 512 is set afterwards.
    mpz_import(z, real::words, 1, sizeof(uint32_t), 0, 0, x.m_mantissa);
    mpz_setbit(z, 512);
}

void to_mpfr(mpfr_ptr out, real const &x)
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
    // The integer is 2^512 times too large: an exponent field equal to the bias and a zero
    // fraction give 2^512 * 2^-512 = 1.
    mpfr_mul_2si(out, out, long(x.exponent_field()) - long(real::bias) - 512, MPFR_RNDZ);
    if (x.is_negative()) mpfr_neg(out, out, MPFR_RNDZ);
}

real make(bool negative, long exponent, std::initializer_list<uint32_t> words)
{
    real r;
    int k = 0;
    for (uint32_t w : words) r.m_mantissa[k++] = w;
    r.m_signexp = (negative ? real::sign_mask : 0) | uint32_t(long(real::bias) + exponent);
    return r;
}

real one_plus_bit(int bit)
{
    real r = make(false, 0);
    // Bit 1 is the top bit of word 0; bit 33 gives word 1, shift 31.
    r.m_mantissa[(bit - 1) / 32] = uint32_t(1) << (31 - (bit - 1) % 32);
    return r;
}

real marker(bool negative)
{
    real r;
    r.m_signexp = (negative ? real::sign_mask : 0) | real::marker;
    return r;
}

std::string hex(real const &x)
{
    char buf[200];
    int n =
        std::snprintf(buf, sizeof buf, "%c E=%u ", x.is_negative() ? '-' : '+', x.exponent_field());
    for (uint32_t w : x.m_mantissa) n += std::snprintf(buf + n, sizeof buf - n, "%08x", w);
    return buf;
}

std::string hex(mpfr_srcptr x)
{
    char *text = nullptr;
    mpfr_asprintf(&text, "%Ra", x);
    std::string s(text);
    mpfr_free_str(text);
    return s;
}

bool same_bits(real const &a, real const &b)
{
    return a.m_signexp == b.m_signexp &&
           std::memcmp(a.m_mantissa, b.m_mantissa, sizeof a.m_mantissa) == 0;
}

bool equals(real const &x, mpfr_srcptr expected)
{
    mpfr_value actual(mpfr_get_prec(expected) > real_bits ? mpfr_get_prec(expected) : real_bits);
    to_mpfr(actual, x);
    // mpfr_equal_p takes +0 and -0 as equal, so the signs are compared separately.
    return mpfr_equal_p(actual, expected) && mpfr_signbit(actual) == mpfr_signbit(expected);
}

} // namespace real_test
