// Helpers shared by the series of real's elementary functions: quotients by small integers and
// by factorials through tables of reciprocals, each entry computed once (real_series.cpp), and
// exponent steps that saturate. A quotient of real is the product with the divisor's reciprocal, so
// a cached reciprocal gives the same bits as the division it replaces.
#pragma once

#include "zil/math/real.h"

#include <cstdint>

namespace zil::detail {

// x / real(j), the reciprocal of j taken from a table when j is small.
real div_by(real const &x, int j);
// The same into r, which may be x.
void div_by(real &r, real const &x, int j);

// x / factorial(n), the reciprocal of n! taken from a table when n is small.
real div_by_factorial(real const &x, unsigned n);

// x with k added to its exponent; a zero stays as it is, a result beyond the range saturates
// to the marker with x's sign, one below it to a zero with x's sign.
inline real scaled(real x, int64_t k)
{
    if (!x.is_zero()) x.set_exponent(x.sign_bit(), int64_t(x.exponent_field()) + k);
    return x;
}

} // namespace zil::detail
