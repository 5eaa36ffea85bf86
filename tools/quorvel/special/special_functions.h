// The special functions of the expression language, each computed by MPFR from the exact
// value of its argument and rounded to nearest into a real: gamma and its relatives, Bessel
// functions, the inverse hyperbolic functions, sin, cos and tan of pi x, zeta, the exponential
// integral, the dilogarithm and Airy's Ai. Outside a function's domain and at its poles the
// value is the marker, as it is beyond real's range; below the range it is a zero.
//
// Each thread that calls them keeps its own MPFR variables, set up on its first call, and
// MPFR's caches of that thread (pi, Euler's constant, Bernoulli numbers); both are freed when
// the thread ends. A call allocates nothing of its own; MPFR's functions allocate their
// temporaries.
#pragma once

#include "zil/math/real.h"

namespace special {

using zil::real;

// The orders of jn and yn: MPFR's cost for an order n grows with n and peaks near x = n^2 / 2
// (yn(50, 1100) takes 30 ms, yn(100, 5000) 0.6 s, jn(1000, 1e5) seconds).
inline constexpr int max_bessel_order = 50;
// MPFR reduces a Bessel function's argument by pi to all of its bits: at 2^1000000 a tenth of
// a second, at 2^700000000 minutes. Beyond 2^max_bessel_exponent (about 10^39456, a few
// milliseconds) they are given as the marker, as for a value there is no way to compute; so
// are jn and yn of a nonzero x below 2^-max_bessel_exponent, whose series MPFR sums as slowly
// (jn(2, 2^-10000000) takes it a second).
inline constexpr int max_bessel_exponent = 131072;
// Ai beyond this many units from 0 costs MPFR from a tenth of a second (500) to seconds (1000)
// a call; it is given there as the marker, as for a value it has no way to compute.
inline constexpr int max_airy_argument = 500;

real gamma(real const &x);
real lgamma(real const &x); // ln |gamma x|
real digamma(real const &x);
real bessel_j0(real const &x);
real bessel_j1(real const &x);
real bessel_y0(real const &x);
real bessel_y1(real const &x);
// Order n, an integer with |n| <= max_bessel_order; the marker for any other n. All six are
// the marker for |x| >= 2^max_bessel_exponent, these two for 0 < |x| < 2^-max_bessel_exponent.
real bessel_jn(real const &n, real const &x);
real bessel_yn(real const &n, real const &x);
real asinh(real const &x);
real acosh(real const &x);
real atanh(real const &x);
real sinpi(real const &x);
real cospi(real const &x);
real tanpi(real const &x);
real zeta(real const &x);
real ei(real const &x);  // the exponential integral Ei, -E1(-x) for x < 0
real li2(real const &x); // the real part of the dilogarithm
real airy_ai(real const &x);

} // namespace special
