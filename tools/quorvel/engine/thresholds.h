// The engine's floors below which a value is rounding rather than a figure, each named once
// with what it bounds. They are powers of two of the size a value is formed from (a function's
// largest sample, the range's largest |x|, a polynomial's size), chosen well inside the 512
// bits of real so that a few hundred operations of rounding stay below them.
#pragma once

#include "zil/math/real.h"

namespace thresholds {

// 2^-400 of a size: a value this small beside it is its rounding. It bounds the zeros of a
// weight (|g| at most this is zero), the quotients of rounding beside a carried root, the
// noise of the first look's differences, the points snapped to 0 or to a natural place, and
// the errors a verification does not measure more finely.
constexpr int rounding_bits = 400;
// 2^-440 of |F W|: a weighted error this small is nothing but the rounding of 512 bits (f is
// matched exactly); also the tolerance of the test of f's and g's symmetry.
constexpr int noise_bits = 440;
// 2^-480 of the range's size: a point of x this close to 0 is 0 (the rounding of the mapping
// from t), and no point is packed closer to a dip of the weight than this.
constexpr int zero_point_bits = 480;
// The share of the levelled error by which a verified error may exceed it: the conversion to
// powers of x, and f's own rounding next to a zero the polynomial carries (1 - cos x at 1e-60
// has about 60 good digits).
constexpr int verification_share = 1000;

// 2^-400 of `size`: what is rounding beside it.
inline zil::real rounding_of(zil::real const &size)
{
    return zil::ldexp(size, -rounding_bits);
}

// The largest error a result of the levelled error `level` may show and still be verified,
// where `size` is what the rounding of the result is relative to: the level and a thousandth,
// and the rounding of that size beyond which an exact fit's errors are not measured.
inline zil::real verification_allowance(zil::real const &level, zil::real const &size)
{
    return level + level / verification_share + rounding_of(size);
}

} // namespace thresholds
