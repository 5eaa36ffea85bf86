// Exact conversions between real and MPFR through the limbs of the significand.
#include "zil/math/real_mpfr.h"

#include "zil/base/assert.h"

#include <cstdio>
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

// A real's significand 1.f0 f1 ... f15 (32-bit words, f0 first) is MPFR's 0.1 f0 f1 ... f15
// over nine limbs, the most significant last: each limb takes the bit left over from the word
// before it, then two words less their last bit. The lowest limb keeps one bit.
void view_as_mpfr(mpfr_ptr out, mp_limb_t (&limbs)[real_limbs], real const &x)
{
    zil_assert(!x.is_marker());
    if (x.is_zero()) {
        mpfr_custom_init_set(out, x.is_negative() ? -MPFR_ZERO_KIND : MPFR_ZERO_KIND, 0, real_bits,
                             limbs);
        return;
    }
    uint32_t const *f = x.m_mantissa;
    uint64_t left_over = 1; // the implicit one
    for (int k = 0; k < real::words / 2; k++) {
        limbs[real_limbs - 1 - k] =
            left_over << 63 | uint64_t(f[2 * k]) << 31 | uint64_t(f[2 * k + 1]) >> 1;
        left_over = f[2 * k + 1] & 1;
    }
    limbs[0] = left_over << 63;
    mpfr_exp_t const e = mpfr_exp_t(x.exponent_field()) - mpfr_exp_t(real::bias) + 1;
    mpfr_custom_init_set(out, x.is_negative() ? -MPFR_REGULAR_KIND : MPFR_REGULAR_KIND, e,
                         real_bits, limbs);
}

void set_mpfr(mpfr_ptr out, real const &x)
{
    mp_limb_t limbs[real_limbs];
    mpfr_t view;
    view_as_mpfr(view, limbs, x);
    mpfr_set(out, view, MPFR_RNDN); // exact: out has at least real_bits bits
}

real from_mpfr(mpfr_srcptr v)
{
    zil_assert(mpfr_get_prec(v) == real_bits);
    real r;
    uint32_t const sign = mpfr_signbit(v) ? real::sign_mask : 0;
    if (mpfr_nan_p(v) || mpfr_inf_p(v)) {
        r.set_marker(mpfr_nan_p(v) ? 0 : sign);
        return r;
    }
    if (mpfr_zero_p(v)) {
        r.set_zero(sign);
        return r;
    }
    auto const *limbs = static_cast<mp_limb_t const *>(mpfr_custom_get_significand(v));
    for (int k = 0; k < real::words / 2; k++) {
        mp_limb_t const limb = limbs[real_limbs - 1 - k];
        r.m_mantissa[2 * k] = uint32_t(limb >> 31);
        r.m_mantissa[2 * k + 1] = uint32_t(limb << 1) | uint32_t(limbs[real_limbs - 2 - k] >> 63);
    }
    // Saturates to the marker above real's range and to a zero below it.
    r.set_exponent(sign, int64_t(mpfr_get_exp(v)) - 1 + int64_t(real::bias));
    return r;
}

real nearest_real(mpfr_srcptr v)
{
    if (mpfr_get_prec(v) == real_bits) return from_mpfr(v);
    mp_limb_t limbs[real_limbs];
    mpfr_t rounded;
    mpfr_custom_init(limbs, real_bits);
    mpfr_custom_init_set(rounded, MPFR_ZERO_KIND, 0, real_bits, limbs);
    mpfr_set(rounded, v, MPFR_RNDN);
    return from_mpfr(rounded);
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
