// Intervals of long double that hold what real computes: a cheap first look at many points,
// after which real itself is needed only where the intervals leave the answer in doubt.
#pragma once

#include "zil/math/real.h"

#include <algorithm>
#include <cmath>

// An interval of long doubles holding a value of real's arithmetic: each operation widens
// its result by 2^-60 of its size, more than the rounding of long double (2^-64) and of real
// (2^-512) together, so the interval holds the value real computes from any inputs within the
// operands' intervals. Overflow and underflow are left to the caller's exception flags.
struct enclosure
{
    long double lo = 0, hi = 0;
    enclosure() = default;
    explicit enclosure(int v) : lo(v), hi(v) {}
    enclosure(long double l, long double h) : lo(l), hi(h) {}
};

inline long double lower(long double v)
{
    return v - std::fabs(v) * 0x1p-60L;
}
inline long double upper(long double v)
{
    return v + std::fabs(v) * 0x1p-60L;
}
inline enclosure widened(long double a, long double b)
{
    return {lower(std::min(a, b)), upper(std::max(a, b))};
}
inline enclosure operator+(enclosure const &a, enclosure const &b)
{
    return {lower(a.lo + b.lo), upper(a.hi + b.hi)};
}
inline enclosure operator-(enclosure const &a, enclosure const &b)
{
    return {lower(a.lo - b.hi), upper(a.hi - b.lo)};
}
inline enclosure operator*(enclosure const &a, enclosure const &b)
{
    // Most products of a bound are of sizes; those need two of the four corners.
    if (a.lo >= 0 && b.lo >= 0) return {lower(a.lo * b.lo), upper(a.hi * b.hi)};
    long double p[4] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    return {lower(*std::min_element(p, p + 4)), upper(*std::max_element(p, p + 4))};
}
inline enclosure operator*(enclosure const &a, int k)
{
    return a * enclosure(k);
}
// k > 0.
inline enclosure operator/(enclosure const &a, int k)
{
    return {lower(a.lo / k), upper(a.hi / k)};
}
inline enclosure &operator+=(enclosure &a, enclosure const &b)
{
    return a = a + b;
}
inline enclosure fabs(enclosure const &a)
{
    if (a.lo >= 0) return a;
    if (a.hi <= 0) return {-a.hi, -a.lo};
    return {0, std::max(-a.lo, a.hi)};
}
inline enclosure max(enclosure const &a, enclosure const &b)
{
    return {std::max(a.lo, b.lo), std::max(a.hi, b.hi)};
}
inline enclosure ldexp(enclosure const &a, int n)
{
    return {std::ldexp(a.lo, n), std::ldexp(a.hi, n)};
}

// A real as an enclosure; false where long double (through double, as the conversion goes)
// would not hold it to its full precision.
inline bool enclose(zil::real const &v, enclosure *e)
{
    if (v.is_zero()) {
        *e = enclosure();
        return true;
    }
    long double d = static_cast<long double>(v);
    if (!std::isfinite(d) || std::fabs(d) < 0x1p-960L || std::fabs(d) > 0x1p1000L) return false;
    *e = widened(d, d);
    return true;
}
