#include "engine/function_limits.h"

#include "zil/math/real_math.h"

using zil::real;

// Values of 2^(2^28) and beyond come from arithmetic on the marker (half of it is an ordinary
// number to real): no computation on finite inputs of any sane size reaches them.
bool beyond_any_value(real const &v)
{
    return v.exponent_field() >= real::bias + (1u << 28);
}

namespace {

// Distances from the point, as powers of two of the range's width. Richardson's step on each
// pair cancels the term linear in the distance; what is left is of the order of the square of
// the distance plus the rounding of 512 bits divided by the distance, both far below 2^-160.
constexpr int near_shift = 100;
constexpr int far_shift = 70;
// A limit approached only like h log h (x log x at 0) is still far from its value there: where
// the first pair disagrees, a second pair far deeper is asked. The rounding a 0 / 0 leaves
// grows there, but those limits agree in the first pair already.
constexpr int deep_near_shift = 400;
constexpr int deep_far_shift = 300;
// Two estimates agree when they differ by less than this fraction of their size (or of the
// function's size nearby, for a limit of zero).
constexpr int agreement_shift = 120;

// The estimate along one side (direction +1 or -1) from one pair of distances, or the marker.
real pair_limit(real_function const &f, real const &x, real const &width, int direction,
                real const &scale, int far, int near)
{
    real estimates[2];
    int shifts[2] = {far, near};
    for (int k = 0; k < 2; k++) {
        real h = zil::ldexp(width, -shifts[k]);
        if (direction < 0) h = -h;
        real v1 = f.value(x + h);
        real v2 = f.value(x + h / 2);
        if (v1.is_marker() || v2.is_marker() || beyond_any_value(v1) || beyond_any_value(v2))
            return not_finite();
        estimates[k] = v2 * 2 - v1;
    }
    real size = zil::max(zil::max(zil::fabs(estimates[0]), zil::fabs(estimates[1])), scale);
    if (zil::fabs(estimates[0] - estimates[1]) > zil::ldexp(size, -agreement_shift))
        return not_finite();
    return estimates[1];
}

// The limit along one side (direction +1 or -1), or the marker.
real side_limit(real_function const &f, real const &x, real const &width, int direction,
                real const &scale)
{
    real v = pair_limit(f, x, width, direction, scale, far_shift, near_shift);
    if (!v.is_marker()) return v;
    return pair_limit(f, x, width, direction, scale, deep_far_shift, deep_near_shift);
}

} // namespace

// The limit of f at x from inside [lo, hi], the marker when there is none; `scale` receives
// the size of f a little way off.
real limit_at(real_function const &f, real const &x, real const &lo, real const &hi, real &scale)
{
    real width = hi - lo;
    // The size of f a little way off, for a limit that is zero.
    scale = real();
    real probe = x - lo > hi - x ? x - zil::ldexp(width, -4) : x + zil::ldexp(width, -4);
    real near = f.value(probe);
    if (!near.is_marker()) scale = zil::fabs(near);
    bool left = x > lo, right = x < hi;
    // The distances above are of the width; from an end of the range far nearer 0 than them
    // they reach past 0, and a function not finite between the end and 0 (sqrt(x) at -1e-300
    // on [-1e-300, 1]) seems to have a limit there. A point at a small part of the end's own
    // distance from 0 lies between: where f is not finite there, it has no limit at the end.
    // (Inside the range, where both sides count, a 0 / 0 of cancellation beside 0, as of
    // (1 - cos x) / (1 - cos x) at 1e-152, is no such gap.)
    bool const near_zero = (x == lo || x == hi) && zil::fabs(x) < zil::ldexp(width, -far_shift);
    real const close = zil::ldexp(zil::fabs(x), -near_shift);
    for (int side = -1; near_zero && !close.is_zero() && side <= 1; side += 2) {
        if (!(side < 0 ? left : right)) continue;
        real const v = f.value(side < 0 ? x - close : x + close);
        if (v.is_marker() || beyond_any_value(v)) return not_finite();
    }
    real from_left, from_right;
    if (left) {
        from_left = side_limit(f, x, width, -1, scale);
        if (from_left.is_marker()) return from_left;
    }
    if (right) {
        from_right = side_limit(f, x, width, 1, scale);
        if (from_right.is_marker()) return from_right;
    }
    if (!(left && right)) return left ? from_left : from_right;
    // A jump: the two sides disagree.
    real size = zil::max(zil::max(zil::fabs(from_left), zil::fabs(from_right)), scale);
    if (zil::fabs(from_left - from_right) > zil::ldexp(size, -agreement_shift)) return not_finite();
    return (from_left + from_right) / 2;
}

real finite_value(real_function const &f, real const &x, real const &lo, real const &hi)
{
    real v = f.value(x);
    if (!v.is_marker() && !v.is_zero() && !beyond_any_value(v)) [[likely]]
        return v;
    if (beyond_any_value(v)) v = not_finite();
    real scale;
    real limit = limit_at(f, x, lo, hi, scale);
    if (v.is_marker()) return limit;
    // An exact zero where the values around tend to something else is 0 / 0 taken as zero by
    // an arithmetic without a not-a-number (sin(x)/x at 0): the limit is the value.
    if (limit.is_marker() || zil::fabs(limit) <= zil::ldexp(scale, -100)) return v;
    return limit;
}
