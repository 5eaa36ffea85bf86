#include "special/real_mpfr.h"

#include "zil/base/assert.h"

namespace special {

using zil::real;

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

namespace {

// MPFR's exponent of the smallest and of the largest real (0.1... 2^e): 2^(1 - bias) and
// just below 2^(max_exponent - bias + 1); two binades of slack on either side.
constexpr mpfr_exp_t lowest_exponent = 2 - mpfr_exp_t(real::bias) - 2;
constexpr mpfr_exp_t highest_exponent =
    mpfr_exp_t(real::max_exponent) - mpfr_exp_t(real::bias) + 1 + 2;

} // namespace

exponent_range::exponent_range() : m_emin(mpfr_get_emin()), m_emax(mpfr_get_emax())
{
    mpfr_set_emin(lowest_exponent);
    mpfr_set_emax(highest_exponent);
}

exponent_range::~exponent_range()
{
    mpfr_set_emin(m_emin);
    mpfr_set_emax(m_emax);
}

} // namespace special
