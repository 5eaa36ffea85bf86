// Exact conversions between real and MPFR, for the few operations that hand a real to MPFR
// (the exact reduction of huge trigonometric arguments, the correctly rounded decimal digits).
#pragma once

#include "zil/math/real.h"

#include <mpfr.h>

namespace zil::detail {

// A real's 513 bits.
constexpr mpfr_prec_t real_bits = 32 * real::words + 1;

// real's exponents reach 2^30, MPFR's default range stops just short: a conversion of the top
// binade, and a reduction at the huge precisions, widen the range and restore it after (both
// bounds are the calling thread's own).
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

// MPFR keeps the constants it computes (pi) in caches of each thread, which a thread's end does
// not free; called on a thread that uses them, this frees them when the thread ends (a worker
// of the engine, or the main thread at exit).
void release_caches_at_thread_exit();

// out = x exactly, for a finite x and an out of at least real_bits bits, inside a
// widest_exponent_range.
void set_mpfr(mpfr_ptr out, real const &x);

// The real nearest to v (ties to even), a zero below real's range.
real nearest_real(mpfr_srcptr v);

// v, a regular number, with `digits` significant digits rounded to nearest (ties to even), in
// Real::write_text's form; `out` holds at least max(digits, 1) + 42 characters.
void write_mpfr_text(mpfr_srcptr v, char *out, int digits);

} // namespace zil::detail
