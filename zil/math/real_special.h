// The special values of real that carry a meaning of their own, all built here on the zero and
// the marker of the representation (Real::set_zero, Real::set_marker): the infinity marker, the
// reciprocal of a zero, and the not-a-number markers of the square root and the logarithm.
#pragma once

#include "zil/math/real.h"

#include <cstdint>

namespace zil {

// The infinity marker with the given sign bit (0 or real::sign_mask): exponent field all ones,
// fraction zero. What the reciprocal of +0 gives, and the one value the layers above return for
// a value that is not a finite number (a pole, a function outside its domain, an overflow).
inline real real_marker(uint32_t sign = 0)
{
    real r{real::uninitialized_t{}};
    r.set_marker(sign);
    return r;
}

} // namespace zil

namespace zil::detail {

// The not-a-number marker of a negative square root: sign +, exponent field all ones, fraction
// word 0 = 65535. The arc sine of |x| > 1 and the sine of an argument too large to reduce
// return it too.
inline real not_a_number()
{
    real r{real::uninitialized_t{}};
    r.set_marker(0);
    r.m_mantissa[0] = 65535;
    return r;
}

// The reciprocal of a zero x, into y: the infinity marker with x's sign, fraction word 0
// cleared and the other words as x has them (a zero's words are not significant).
inline void store_reciprocal_of_zero(real &y, real const &x)
{
    y = x;
    y.m_signexp = x.sign_bit() | real::marker;
    y.m_mantissa[0] = 0;
}

// The marker of a logarithm of a non-positive x: x with sign and exponent all ones and fraction
// word 0 all ones.
inline real log_marker(real const &x)
{
    real r(x);
    r.m_signexp = 0xffffffff;
    r.m_mantissa[0] = 0xffffffff;
    return r;
}

} // namespace zil::detail
