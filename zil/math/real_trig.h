// Circular functions, their inverses and the hyperbolic functions of real.
#pragma once

#include "zil/math/real.h"

#include <cstdint>

namespace zil {

real sin(real const &x);
real cos(real const &x);
real tan(real const &x);
real asin(real const &x);
real acos(real const &x);
real atan(real const &x);
real atan2(real const &y, real const &x);
real sinh(real const &x);
real cosh(real const &x);
real tanh(real const &x);
real degrees(real const &x);
real radians(real const &x);

// sin, cos and tan reduce an argument of exponent e with pi to about e bits: a tenth of a
// second at 2^1000000, seconds at 2^(2^24), minutes near the top of the range. A program that
// cannot wait so long (a fuzzer with a time limit for each input) sets the largest exponent
// it reduces, for every thread; the three functions of a larger argument are then the
// not-a-number marker. There is no limit unless one is set.
void set_trig_reduction_limit(int64_t largest_exponent);

} // namespace zil
