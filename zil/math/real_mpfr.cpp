// Exact conversions between real and MPFR through the significand as an integer.
#include "zil/math/real_mpfr.h"

#include <cstdio>
#include <gmp.h>
#include <memory>

namespace zil::detail {

void release_caches_at_thread_exit()
{
    struct release
    {
        ~release() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
    };
    thread_local release at_exit;
    (void)at_exit;
}

void set_mpfr(mpfr_ptr out, real const &x)
{
    if (x.is_zero()) {
        mpfr_set_zero(out, x.is_negative() ? -1 : 1);
        return;
    }
    // (2^512 + fraction) 2^(e - 512).
    mpz_t z;
    mpz_init(z);
    mpz_import(z, real::words, 1, sizeof(uint32_t), 0, 0, x.m_mantissa);
    mpz_setbit(z, 32 * real::words);
    mpfr_set_z_2exp(out, z, long(x.exponent_field()) - long(real::bias) - 32 * real::words,
                    MPFR_RNDN);
    mpz_clear(z);
    if (x.is_negative()) mpfr_neg(out, out, MPFR_RNDN);
}

real nearest_real(mpfr_srcptr v)
{
    real r;
    uint32_t const sign = mpfr_signbit(v) ? real::sign_mask : 0;
    if (mpfr_zero_p(v)) {
        r.set_zero(sign);
        return r;
    }
    mpfr_t rounded;
    mpfr_init2(rounded, real_bits);
    mpfr_set(rounded, v, MPFR_RNDN);
    mpz_t z;
    mpz_init(z);
    // |z| has exactly real_bits bits; the leading one is implicit in the real.
    mpfr_exp_t const e = mpfr_get_z_2exp(z, rounded);
    mpfr_clear(rounded);
    mpz_abs(z, z);
    mpz_clrbit(z, real_bits - 1);
    // The fraction's words, most significant first, right-aligned.
    uint32_t exported[real::words] = {};
    size_t count = 0;
    mpz_export(exported, &count, 1, sizeof(uint32_t), 0, 0, z);
    mpz_clear(z);
    for (int k = 0; k < real::words; ++k)
        r.m_mantissa[k] =
            k < real::words - int(count) ? 0 : exported[k - (real::words - int(count))];
    r.set_exponent(sign, int64_t(real::bias) + int64_t(e) + real_bits - 1);
    return r;
}

void write_mpfr_text(mpfr_srcptr v, char *out, int digits)
{
    char *p = out;
    if (mpfr_signbit(v)) *p++ = '-';
    int const n = digits < 1 ? 1 : digits;
    mpfr_exp_t exponent = 0;
    std::unique_ptr<char[]> const text(new char[size_t(n) + 3]);
    mpfr_get_str(text.get(), &exponent, 10, size_t(n), v, MPFR_RNDN);
    // text holds n digits of 0.d1 d2 ... times 10^exponent, after the sign.
    char const *d = text[0] == '-' ? text.get() + 1 : text.get();
    *p++ = d[0];
    *p++ = '.';
    for (int i = 1; i < n; ++i) *p++ = d[i];
    while (p[-1] == '0' && p[-2] != '.') --p;
    long const e = long(exponent) - 1;
    if (e != 0) p += std::sprintf(p, "e%c%li", e < 0 ? '-' : '+', e < 0 ? -e : e);
    *p = 0;
}

} // namespace zil::detail
