// Rounding real to integers, the remainders built on it, and the factorial.
#include "zil/math/real.h"

#include <bit>
#include <cstdint>

namespace zil {

real floor(real const &x)
{
    static real const negative_zero(-0.0);
    if (x < negative_zero) return -ceil(-x);
    if (x.is_zero()) return x;
    if (x < real_one()) return real();
    // n integer bits live in the fraction; everything after them is cleared.
    int64_t n = int64_t(x.exponent_field()) - int64_t(real::bias);
    real r(x);
    for (auto &word : r.m_mantissa) {
        if (n <= 0)
            word = 0;
        else if (n < 32)
            word &= ~(0xffffffffu >> n);
        n -= 32;
    }
    return r;
}

real ceil(real const &x)
{
    static real const negative_zero(-0.0);
    if (x < negative_zero) return -floor(-x);
    real f = floor(x);
    if (x == f) return f;
    return f + real_one();
}

real round(real const &x)
{
    if (x < real_zero()) return -round(-x);
    real half(real_one());
    half.m_signexp -= 1;
    return floor(x + half);
}

real fract(real const &x)
{
    return x - floor(x);
}

real modf(real const &x, real *ip)
{
    real const magnitude = fabs(x);
    real const whole = floor(magnitude);
    *ip = copysign(whole, x);
    return copysign(magnitude - whole, x);
}

real remainder(real const &x, real const &y)
{
    if (y.is_zero()) return real();
    if (x.is_zero()) return x;
    return x - round(x / y) * y;
}

real factorial(unsigned n)
{
    // Odd factors gather in a 32-bit word and reach the real only when the word would
    // overflow; the factors two become one exponent shift at the end.
    real r(real_one());
    uint32_t a = 1;
    int64_t twos = 0;
    for (unsigned i = 2; i <= n && i != 0; ++i) {
        int const k = std::countr_zero(i);
        uint32_t const odd = i >> k;
        twos += k;
        if ((a * odd) / odd != a) {
            r = r * real(a);
            a = 1;
        }
        a *= odd;
    }
    r = r * real(a);
    return ldexp(r, int(twos > INT32_MAX ? INT32_MAX : twos));
}

} // namespace zil
