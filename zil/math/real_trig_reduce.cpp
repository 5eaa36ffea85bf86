// The exact argument reduction of the circular functions, in MPFR: the remainder by pi/2 with
// pi computed to as many bits as the quotient demands (MPFR keeps its pi cached and grows it
// when a larger precision is asked for), so that every finite argument has its true angle.
#include "zil/math/real_trig_reduce.h"

#include <climits>
#include <gmp.h>
#include <mpfr.h>

namespace zil::detail {

namespace {

// Bits of the remainder beyond real's 513 that the loop asks for, so that the one rounding
// to a real at the end is the only one that counts.
constexpr mpfr_prec_t guard_bits = 64;
constexpr mpfr_prec_t real_bits = 513;

// real's exponents reach 2^30 either way, MPFR's default range stops just short: the range is
// widened for the reduction and restored after it (both are the calling thread's own).
class widest_exponent_range
{
  public:
    widest_exponent_range() : m_min(mpfr_get_emin()), m_max(mpfr_get_emax())
    {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
    ~widest_exponent_range()
    {
        mpfr_set_emin(m_min);
        mpfr_set_emax(m_max);
    }
    widest_exponent_range(widest_exponent_range const &) = delete;
    widest_exponent_range &operator=(widest_exponent_range const &) = delete;

  private:
    mpfr_exp_t m_min, m_max;
};

struct mpfr_number
{
    mpfr_t v;
    explicit mpfr_number(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    ~mpfr_number() { mpfr_clear(v); }
    mpfr_number(mpfr_number const &) = delete;
    mpfr_number &operator=(mpfr_number const &) = delete;
};

int64_t exponent_of(real const &x)
{
    return int64_t(x.exponent_field()) - int64_t(real::bias);
}

// x exactly, as (2^512 + fraction) 2^(e - 512).
void set_exact(mpfr_ptr out, real const &x)
{
    mpz_t z;
    mpz_init(z);
    mpz_import(z, real::words, 1, sizeof(uint32_t), 0, 0, x.m_mantissa);
    mpz_setbit(z, 32 * real::words);
    mpfr_set_z_2exp(out, z, exponent_of(x) - 32 * real::words, MPFR_RNDN);
    mpz_clear(z);
    if (x.is_negative()) mpfr_neg(out, out, MPFR_RNDN);
}

// The real nearest to v, which has at least real_bits of precision.
real nearest_real(mpfr_srcptr v)
{
    real r;
    if (mpfr_zero_p(v)) {
        r.set_zero(mpfr_signbit(v) ? real::sign_mask : 0);
        return r;
    }
    mpfr_number rounded(real_bits);
    mpfr_set(rounded.v, v, MPFR_RNDN);
    mpz_t z;
    mpz_init(z);
    // z has exactly real_bits bits, the leading one implicit in the real.
    mpfr_exp_t const e = mpfr_get_z_2exp(z, rounded.v);
    mpz_abs(z, z);
    mpz_clrbit(z, real_bits - 1);
    size_t count = 0;
    uint32_t words[real::words] = {};
    // The fraction's words, most significant first, right-aligned in the array.
    uint32_t exported[real::words] = {};
    mpz_export(exported, &count, 1, sizeof(uint32_t), 0, 0, z);
    for (size_t k = 0; k < count; ++k) words[real::words - count + k] = exported[k];
    mpz_clear(z);
    for (int k = 0; k < real::words; ++k) r.m_mantissa[k] = words[k];
    r.set_exponent(mpfr_signbit(v) ? real::sign_mask : 0,
                   int64_t(real::bias) + int64_t(e) + real_bits - 1);
    return r;
}

} // namespace

int reduce_by_half_pi(real const &x, real &r)
{
    widest_exponent_range const range;
    mpfr_number argument(real_bits);
    set_exact(argument.v, x);
    // The remainder of x by the rounded pi/2 is exact; it differs from the true one by the
    // quotient times pi/2's rounding, below 2^(e + 1 - precision). Where the remainder comes
    // out smaller than that allows for (a near multiple of pi/2), the precision grows by the
    // bits it lacked.
    int64_t const e = exponent_of(x) > 0 ? exponent_of(x) : 0;
    mpfr_prec_t extra = real_bits + 2 * guard_bits;
    for (;;) {
        mpfr_prec_t const precision = mpfr_prec_t(e) + extra;
        mpfr_number half_pi(precision), remainder(precision);
        mpfr_const_pi(half_pi.v, MPFR_RNDN);
        mpfr_div_2ui(half_pi.v, half_pi.v, 1, MPFR_RNDN);
        long quotient = 0;
        mpfr_remquo(remainder.v, &quotient, argument.v, half_pi.v, MPFR_RNDN);
        int64_t const error_exponent = e + 2 - int64_t(precision);
        int64_t const known_bits =
            mpfr_zero_p(remainder.v) ? 0 : int64_t(mpfr_get_exp(remainder.v)) - error_exponent;
        if (known_bits >= real_bits + guard_bits) {
            r = nearest_real(remainder.v);
            return int(((quotient % 4) + 4) % 4);
        }
        extra += real_bits + guard_bits - (known_bits > 0 ? known_bits : 0);
    }
}

} // namespace zil::detail
