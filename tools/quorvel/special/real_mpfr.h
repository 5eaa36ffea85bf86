// real and MPFR's numbers, both ways without a loss: a real read as an mpfr_t over limbs the
// caller owns (no allocation), and a 513-bit mpfr_t written back as a real. MPFR's exponent
// range is narrower than real's by one binade at the top, so calls run inside an
// exponent_range that holds every real and a little more.
#pragma once

#include "zil/math/real.h"

#include <gmp.h>
#include <mpfr.h>

namespace special {

static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == 8,
              "the packing of a real's 32-bit words assumes GMP's 64-bit limbs");

// The implicit one and the 512 bits of the fraction.
constexpr mpfr_prec_t real_bits = 513;
constexpr int real_limbs = zil::real::words / 2 + 1;

// Sets `out` to x exactly, its significand in `limbs`. `out` is MPFR's custom form: it must
// not be cleared, and it is valid while `limbs` is. x must not be the marker.
void view_as_mpfr(mpfr_ptr out, mp_limb_t (&limbs)[real_limbs], zil::real const &x);

// The value of v, of precision real_bits, as a real: NaN and the infinities become the
// marker, a value above real's range too, and one below it a zero of its sign.
zil::real from_mpfr(mpfr_srcptr v);

// MPFR's exponent range, for its lifetime, just wider than real's: every real is an MPFR
// number, and a result MPFR rounds into the range says by its exponent which side of real's
// it falls (the range MPFR had is restored on exit). Kept this close rather than at MPFR's
// extremes, where internal results could overflow the machine exponent.
class exponent_range
{
  public:
    exponent_range();
    ~exponent_range();
    exponent_range(exponent_range const &) = delete;
    exponent_range &operator=(exponent_range const &) = delete;

  private:
    mpfr_exp_t m_emin, m_emax;
};

} // namespace special
