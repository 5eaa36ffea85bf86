// The reduction of a circular function's argument by pi/2 for the arguments the 512-bit
// constants cannot reduce: the huge ones, where the quotient by pi needs as many bits of pi as
// the argument's exponent, and those near a multiple of pi/2, where the remainder cancels
// below the constant's last bit.
#pragma once

#include "zil/math/real.h"

namespace zil::detail {

// x = r + n pi/2 (mod 2 pi) with |r| <= pi/4, r rounded to the nearest real and within half a
// unit of its last bit of the exact remainder (a zero if below real's range); returns n mod 4.
// Works in MPFR at a precision of x's exponent plus about 600 bits, raised while the
// remainder cancels: milliseconds for exponents in the thousands, a second near 2^1000000,
// minutes at the top of real's range. For finite x only; -1 for an x beyond the limit of
// set_trig_reduction_limit.
int reduce_by_half_pi(real const &x, real &r);

} // namespace zil::detail
