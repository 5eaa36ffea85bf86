// The small exact operations on real's sign and exponent, and the ordering helpers.
#include "zil/math/real.h"

#include <cstdint>

namespace zil {

real fabs(real const &x)
{
    real r(x);
    r.m_signexp &= ~real::sign_mask;
    return r;
}

real abs(real const &x)
{
    return fabs(x);
}

real min(real const &a, real const &b)
{
    return a < b ? a : b;
}

real max(real const &a, real const &b)
{
    return a > b ? a : b;
}

real clamp(real const &x, real const &lo, real const &hi)
{
    // With lo above hi, an x below lo gives lo, because this test runs first.
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

real copysign(real const &x, real const &y)
{
    real r(x);
    r.m_signexp = (x.m_signexp & ~real::sign_mask) | y.sign_bit();
    return r;
}

real ldexp(real const &x, int n)
{
    // A zero must keep its exponent field, since adding n to it would make a nonzero value.
    if (x.is_zero() || n == 0) return x;
    real r(x);
    // The 64-bit sum cannot overflow for any n; set_exponent saturates what leaves the range.
    r.set_exponent(x.sign_bit(), int64_t(x.exponent_field()) + n);
    return r;
}

real frexp(real const &x, int *e)
{
    if (x.is_zero()) {
        *e = 0;
        return x;
    }
    real r(x);
    // Field bias - 1 puts the magnitude in [1/2, 1): 8 has field bias + 3, giving 0.5 and *e = 4.
    r.m_signexp = x.sign_bit() | (real::bias - 1);
    *e = int(int64_t(x.exponent_field()) - int64_t(real::bias - 1));
    return r;
}

} // namespace zil
