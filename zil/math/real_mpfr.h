// Exact conversions between real and MPFR, for the operations that hand a real to MPFR (the
// special functions, the exact reduction of huge trigonometric arguments, the correctly
// rounded decimal digits). A real is read as an mpfr_t over limbs the caller owns, without an
// allocation, and an mpfr_t is written back as a real.
#pragma once

#include "zil/math/real.h"

#include <gmp.h>
#include <mpfr.h>

namespace zil::detail {

static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == 8,
              "the packing of a real's 32-bit words assumes GMP's 64-bit limbs");

// A real's 513 bits: the implicit one and the fraction.
constexpr mpfr_prec_t real_bits = 32 * real::words + 1;
constexpr int real_limbs = real::words / 2 + 1;

// real's exponents reach 2^30 and MPFR's default range stops just short, so every conversion
// runs inside one of two guards, each restoring the calling thread's range on exit. They
// differ because their callers do: the calculator's digits evaluate its program again in MPFR,
// where intermediate values may leave real's range, and the reduction of huge trigonometric
// arguments works at precisions far above a real's; both take MPFR's whole range so that
// nothing there saturates. The special functions round straight to 513 bits, and there a range
// just wider than real's makes MPFR report overflow and underflow itself (its own exponent
// arithmetic cannot overflow, as it could near the extremes) while a result's exponent still
// says which side of real's range it falls.
class exponent_range_guard
{
  public:
    exponent_range_guard(mpfr_exp_t emin, mpfr_exp_t emax)
        : m_min(mpfr_get_emin()), m_max(mpfr_get_emax())
    {
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
    }
    ~exponent_range_guard()
    {
        mpfr_set_emin(m_min);
        mpfr_set_emax(m_max);
    }
    exponent_range_guard(exponent_range_guard const &) = delete;
    exponent_range_guard &operator=(exponent_range_guard const &) = delete;

  private:
    mpfr_exp_t m_min, m_max;
};

class widest_exponent_range : exponent_range_guard
{
  public:
    widest_exponent_range() : exponent_range_guard(mpfr_get_emin_min(), mpfr_get_emax_max()) {}
};

class real_exponent_range : exponent_range_guard
{
  public:
    // MPFR's exponent of the smallest and of the largest real (0.1... 2^e): 2^(1 - bias) and
    // just below 2^(max_exponent - bias + 1); two binades of slack on either side.
    static constexpr mpfr_exp_t lowest = 2 - mpfr_exp_t(real::bias) - 2;
    static constexpr mpfr_exp_t highest =
        mpfr_exp_t(real::max_exponent) - mpfr_exp_t(real::bias) + 1 + 2;

    real_exponent_range() : exponent_range_guard(lowest, highest) {}
};

struct mpfr_number
{
    mpfr_t v;
    explicit mpfr_number(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    ~mpfr_number() { mpfr_clear(v); }
    mpfr_number(mpfr_number const &) = delete;
    mpfr_number &operator=(mpfr_number const &) = delete;
};

// MPFR keeps the constants it computes (pi) in caches of each thread, which a thread's end does
// not free; called on a thread that uses them, this frees them when the thread ends (a worker
// of the engine, or the main thread at exit).
void release_caches_at_thread_exit();

// Sets `out` to x exactly, its significand in `limbs`. `out` is MPFR's custom form: it must
// not be cleared, and it is valid while `limbs` is. x must not be the marker.
void view_as_mpfr(mpfr_ptr out, mp_limb_t (&limbs)[real_limbs], real const &x);

// out = x exactly, for a finite x and an out of at least real_bits bits, inside one of the
// exponent range guards.
void set_mpfr(mpfr_ptr out, real const &x);

// The value of v, of precision real_bits, as a real: NaN and the infinities become the
// marker, a value above real's range too, and one below it a zero of its sign.
real from_mpfr(mpfr_srcptr v);

// The real nearest to v, of any precision (ties to even), as from_mpfr says beyond real's
// range.
real nearest_real(mpfr_srcptr v);

// v, a regular number, with `digits` significant digits rounded to nearest (ties to even), in
// Real::write_text's form; `out` holds at least max(digits, 1) + 42 characters.
void write_mpfr_text(mpfr_srcptr v, char *out, int digits);

} // namespace zil::detail
