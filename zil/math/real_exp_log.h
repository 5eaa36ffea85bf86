// Roots, powers, exponentials and logarithms of real.
#pragma once

#include "zil/math/real.h"

namespace zil {

real sqrt(real const &x);
real cbrt(real const &x);
real exp(real const &x);
real exp2(real const &x);
real log(real const &x);
real log2(real const &x);
real log10(real const &x);
real pow(real const &x, real const &y);
// e^x - y by the Taylor series, for small x. exp and exp2 pass y = 0, the hyperbolic functions
// y = 1 (e^x - 1 without cancellation). y stays a real, as in real's documented interface: it
// enters once, as the series' first term 1 - y, and costs nothing per term.
real exp_minus(real const &x, real const &y);
// exp_minus(x, y) into plus and exp_minus(-x, y) into minus, sharing the powers of x; plus and
// minus are neither x nor y.
void exp_minus_pair(real const &x, real const &y, real &plus, real &minus);
// exp(x) into plus and exp(-x) into minus, with their bits: one reduction is the negation of
// the other, so their series share the powers. plus and minus are not x.
void exp_pair(real const &x, real &plus, real &minus);
// ln x by the inverse hyperbolic tangent series, for x in [1, 2).
real log_near_one(real const &x);

} // namespace zil
