// Intervals of floating-point numbers that hold what real computes: a cheap first look at many
// points, after which real itself is needed only where the intervals leave the answer in
// doubt. Two widths: intervals of double for most bounds, whose SSE arithmetic costs a fraction
// of x87's, and of long double where a recurrence widens its intervals by a large factor
// (Clenshaw's, about (1 + sqrt 2)^n, at high degree), which double's margins would leave too
// wide to decide.
#pragma once

#include "zil/math/real.h"

#include <algorithm>
#include <cmath>

// An interval of F holding a value of real's arithmetic: each operation widens its result by
// a margin of more than F's rounding and real's (2^-512) together, so the interval holds the
// value real computes from any inputs within the operands' intervals. Overflow is left to the
// caller's exception flags.
template <class F> struct basic_enclosure
{
    F lo = 0, hi = 0;
    basic_enclosure() = default;
    explicit basic_enclosure(int v) : lo(v), hi(v) {}
    basic_enclosure(F l, F h) : lo(l), hi(h) {}
};

using enclosure = basic_enclosure<double>;
using wide_enclosure = basic_enclosure<long double>;

// The margin of a result: eight times F's rounding of its size (the subtraction that applies
// it rounds too), and besides a tiny absolute term, which holds a result that underflowed
// (points a rounding away from 0 square below double's range): underflow is then no failure,
// and the caller tests only for overflow, invalid operations and division by zero.
inline double margin(double v)
{
    return std::fabs(v) * 0x1p-50 + 0x1p-1000;
}
inline long double margin(long double v)
{
    return std::fabs(v) * 0x1p-60L + 0x1p-16000L;
}
template <class F> F lower(F v)
{
    return v - margin(v);
}
template <class F> F upper(F v)
{
    return v + margin(v);
}
template <class F> basic_enclosure<F> widened(F a, F b)
{
    return {lower(std::min(a, b)), upper(std::max(a, b))};
}
template <class F>
basic_enclosure<F> operator+(basic_enclosure<F> const &a, basic_enclosure<F> const &b)
{
    return {lower(a.lo + b.lo), upper(a.hi + b.hi)};
}
template <class F>
basic_enclosure<F> operator-(basic_enclosure<F> const &a, basic_enclosure<F> const &b)
{
    return {lower(a.lo - b.hi), upper(a.hi - b.lo)};
}
template <class F>
basic_enclosure<F> operator*(basic_enclosure<F> const &a, basic_enclosure<F> const &b)
{
    // Most products of a bound are of sizes; those need two of the four corners.
    if (a.lo >= 0 && b.lo >= 0) return {lower(a.lo * b.lo), upper(a.hi * b.hi)};
    F const p0 = a.lo * b.lo, p1 = a.lo * b.hi, p2 = a.hi * b.lo, p3 = a.hi * b.hi;
    return {lower(std::min(std::min(p0, p1), std::min(p2, p3))),
            upper(std::max(std::max(p0, p1), std::max(p2, p3)))};
}
template <class F> basic_enclosure<F> operator*(basic_enclosure<F> const &a, int k)
{
    return a * basic_enclosure<F>(k);
}
// k > 0.
template <class F> basic_enclosure<F> operator/(basic_enclosure<F> const &a, int k)
{
    return {lower(a.lo / k), upper(a.hi / k)};
}
template <class F>
basic_enclosure<F> &operator+=(basic_enclosure<F> &a, basic_enclosure<F> const &b)
{
    return a = a + b;
}
template <class F> basic_enclosure<F> fabs(basic_enclosure<F> const &a)
{
    if (a.lo >= 0) return a;
    if (a.hi <= 0) return {-a.hi, -a.lo};
    return {0, std::max(-a.lo, a.hi)};
}
template <class F> basic_enclosure<F> max(basic_enclosure<F> const &a, basic_enclosure<F> const &b)
{
    return {std::max(a.lo, b.lo), std::max(a.hi, b.hi)};
}
// A product by a power of two rounds exactly as ldexp does (once, and only below the normal
// range) and costs a multiplication rather than a call.
template <class F> basic_enclosure<F> ldexp(basic_enclosure<F> const &a, int n)
{
    F const scale = std::ldexp(F(1), n);
    if (scale == 0 || !std::isfinite(scale)) return {std::ldexp(a.lo, n), std::ldexp(a.hi, n)};
    return {a.lo * scale, a.hi * scale};
}

// Four enclosures side by side, each lane computed by exactly the operations of one alone, so
// each lane's result is bit for bit what one alone gives. A chain of enclosure operations is
// a chain of dependent roundings that leaves the processor waiting on each; four independent
// chains interleave and fill that time.
template <class F> struct enclosure_lanes
{
    static constexpr int count = 4;
    basic_enclosure<F> lane[count];
    enclosure_lanes() = default;
    explicit enclosure_lanes(int v)
    {
        for (basic_enclosure<F> &e : lane) e = basic_enclosure<F>(v);
    }
    explicit enclosure_lanes(basic_enclosure<F> const &v)
    {
        for (basic_enclosure<F> &e : lane) e = v;
    }
};

template <class F, class Op>
enclosure_lanes<F> each_lane(enclosure_lanes<F> const &a, enclosure_lanes<F> const &b, Op op)
{
    enclosure_lanes<F> r;
    for (int j = 0; j < enclosure_lanes<F>::count; j++) r.lane[j] = op(a.lane[j], b.lane[j]);
    return r;
}
template <class F>
enclosure_lanes<F> operator+(enclosure_lanes<F> const &a, enclosure_lanes<F> const &b)
{
    return each_lane(a, b, [](auto const &x, auto const &y) { return x + y; });
}
template <class F>
enclosure_lanes<F> operator-(enclosure_lanes<F> const &a, enclosure_lanes<F> const &b)
{
    return each_lane(a, b, [](auto const &x, auto const &y) { return x - y; });
}
template <class F>
enclosure_lanes<F> operator*(enclosure_lanes<F> const &a, enclosure_lanes<F> const &b)
{
    return each_lane(a, b, [](auto const &x, auto const &y) { return x * y; });
}
template <class F> enclosure_lanes<F> operator*(enclosure_lanes<F> const &a, int k)
{
    return each_lane(a, a, [k](auto const &x, auto const &) { return x * k; });
}
template <class F> enclosure_lanes<F> operator/(enclosure_lanes<F> const &a, int k)
{
    return each_lane(a, a, [k](auto const &x, auto const &) { return x / k; });
}
template <class F>
enclosure_lanes<F> &operator+=(enclosure_lanes<F> &a, enclosure_lanes<F> const &b)
{
    return a = a + b;
}
template <class F> enclosure_lanes<F> fabs(enclosure_lanes<F> const &a)
{
    return each_lane(a, a, [](auto const &x, auto const &) { return fabs(x); });
}
template <class F> enclosure_lanes<F> max(enclosure_lanes<F> const &a, enclosure_lanes<F> const &b)
{
    return each_lane(a, b, [](auto const &x, auto const &y) { return max(x, y); });
}
template <class F> enclosure_lanes<F> ldexp(enclosure_lanes<F> const &a, int n)
{
    return each_lane(a, a, [n](auto const &x, auto const &) { return ldexp(x, n); });
}

// A real as an enclosure (its conversion rounds once, within the margin); false outside
// double's normal range, with room for the arithmetic of the bounds.
template <class F> bool enclose(zil::real const &v, basic_enclosure<F> *e)
{
    if (v.is_zero()) {
        *e = basic_enclosure<F>();
        return true;
    }
    F d = static_cast<F>(v);
    if (!std::isfinite(d) || std::fabs(d) < F(0x1p-960) || std::fabs(d) > F(0x1p1000)) return false;
    *e = widened(d, d);
    return true;
}
