// Circular functions, their inverses and the hyperbolic functions of real.
#pragma once

#include "zil/math/real.h"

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

} // namespace zil
