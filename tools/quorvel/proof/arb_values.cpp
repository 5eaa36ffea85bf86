// Conversions between real's words and Arb's floats. A real is (-1)^s (2^512 + F) 2^(E - bias
// - 512) with F the 512 fraction bits held in sixteen words, the most significant first.
#include "proof/arb_values.h"

#include <flint/fmpz.h>

namespace proof {
namespace {

using zil::real;

constexpr int fraction_bits = 32 * real::words;
// The leading 1 is implicit in the stored words, hence one bit more than the fraction.
constexpr int significand_bits = fraction_bits + 1;

} // namespace

// Past the last stored coefficient this points at one shared zero ball, so callers can read any k
// from 0 up without checking the length.
arb_srcptr series::at(slong k) const
{
    static arb_struct const zero_ball = [] {
        arb_struct b;
        arb_init(&b);
        return b;
    }();
    return k < length() ? arb_poly_get_coeff_ptr(get(), k) : &zero_ball;
}

// Exact, with no rounding; a marker returns false and leaves `out` untouched.
bool to_arf(arf_ptr out, real const &x)
{
    if (x.is_marker()) return false;
    if (x.is_zero()) {
        arf_zero(out);
        return true;
    }
    fmpz_t significand, exponent;
    // Starts from the implicit leading 1; each pass shifts the next word in below it.
    fmpz_init_set_ui(significand, 1);
    for (int i = 0; i < real::words; i++) {
        fmpz_mul_2exp(significand, significand, 32);
        fmpz_add_ui(significand, significand, x.m_mantissa[i]);
    }
    if (x.is_negative()) fmpz_neg(significand, significand);
    // For x = 1 the field equals the bias, giving 2^512 * 2^-512.
    fmpz_init_set_si(exponent, int64_t(x.exponent_field()) - int64_t(real::bias) - fraction_bits);
    arf_set_fmpz_2exp(out, significand, exponent);
    fmpz_clear(significand);
    fmpz_clear(exponent);
    return true;
}

// The radius stays zero because the midpoint is exact. A marker leaves the zero ball behind, so
// the result must be checked.
bool to_ball(arb_ptr out, real const &x)
{
    arb_zero(out);
    return to_arf(arb_midref(out), x);
}

real to_real(arf_srcptr v, arf_rnd_t direction)
{
    real r;
    if (arf_is_zero(v)) return r;
    if (!arf_is_finite(v)) {
        r.set_marker(arf_sgn(v) < 0 ? real::sign_mask : 0);
        return r;
    }
    arf_value rounded;
    // Rounding comes before the range test, since a carry can raise the exponent.
    arf_set_round(rounded, v, significand_bits, direction);
    fmpz_t man, exp;
    fmpz_init(man);
    fmpz_init(exp);
    arf_get_fmpz_2exp(man, exp, rounded);
    uint32_t const sign = fmpz_sgn(man) < 0 ? real::sign_mask : 0;
    fmpz_abs(man, man);
    // man * 2^exp with man odd: widen man to exactly 513 bits.
    slong const shift = significand_bits - slong(fmpz_bits(man));
    // For v = 1, man = 1 is shifted by 512 and the field ends up as the bias.
    fmpz_mul_2exp(man, man, ulong(shift));
    fmpz_sub_ui(exp, exp, ulong(shift));
    fmpz_add_ui(exp, exp, fraction_bits + real::bias);
    if (fmpz_cmp_si(exp, 1) < 0 || fmpz_cmp_si(exp, real::max_exponent) > 0) {
        // Out of range, a positive field can only be too large; zero or less is too small.
        bool const above = fmpz_sgn(exp) > 0;
        fmpz_clear(man);
        fmpz_clear(exp);
        if (above)
            r.set_marker(sign);
        else
            r.set_zero(sign);
        return r;
    }
    fmpz_t word;
    fmpz_init(word);
    // Takes the lowest word first; the leading 1 is left in man and dropped.
    for (int i = real::words - 1; i >= 0; i--) {
        fmpz_fdiv_r_2exp(word, man, 32);
        r.m_mantissa[i] = uint32_t(fmpz_get_ui(word));
        fmpz_fdiv_q_2exp(man, man, 32);
    }
    r.set_exponent(sign, fmpz_get_si(exp));
    fmpz_clear(word);
    fmpz_clear(man);
    fmpz_clear(exp);
    return r;
}

// The bound already fits 513 bits, so to_real does not round it again.
real abs_upper(arb_srcptr b)
{
    arf_value bound;
    arb_get_abs_ubound_arf(bound, b, significand_bits);
    return to_real(bound, ARF_RND_CEIL);
}

real abs_lower(arb_srcptr b)
{
    arf_value bound;
    arb_get_abs_lbound_arf(bound, b, significand_bits);
    return to_real(bound, ARF_RND_FLOOR);
}

// The thread_local is constructed on a thread's first call, so each thread needing the cleanup
// must call this itself; repeats add nothing.
void release_caches_at_thread_exit()
{
    struct release
    {
        ~release() { flint_cleanup(); }
    };
    thread_local release at_exit;
    (void)at_exit;
}

} // namespace proof
