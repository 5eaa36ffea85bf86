// Elementary and special functions of x in MPFR, in the form the tests' weighted-error oracles take
// them: out = f(x), rounded to out's precision.
#pragma once

#include <mpfr.h>

namespace mpfr_functions {

using function = void (*)(mpfr_ptr out, mpfr_srcptr x);

// Like the wrappers below, drops the int MPFR returns and fixes rounding to nearest, which gives
// the signature `function` asks for.
inline void sin(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sin(out, x, MPFR_RNDN);
}
inline void cos(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_cos(out, x, MPFR_RNDN);
}
inline void atan(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_atan(out, x, MPFR_RNDN);
}
inline void exp(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_exp(out, x, MPFR_RNDN);
}
inline void exp2(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_exp2(out, x, MPFR_RNDN);
}
inline void sinh(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sinh(out, x, MPFR_RNDN);
}
inline void log(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_log(out, x, MPFR_RNDN);
}
inline void log1p(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_log1p(out, x, MPFR_RNDN);
}
inline void cosh(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_cosh(out, x, MPFR_RNDN);
}
inline void sqrt(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sqrt(out, x, MPFR_RNDN);
}
inline void abs(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_abs(out, x, MPFR_RNDN);
}
inline void atanh(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_atanh(out, x, MPFR_RNDN);
}
inline void gamma(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_gamma(out, x, MPFR_RNDN);
}
// ln |gamma x|
inline void lgamma(mpfr_ptr out, mpfr_srcptr x)
{
    // MPFR insists on a place for the sign of gamma; it is not passed on.
    int sign;
    mpfr_lgamma(out, &sign, x, MPFR_RNDN);
}
inline void j0(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_j0(out, x, MPFR_RNDN);
}

// atan(exp(1 + x))
inline void atan_exp_1px(mpfr_ptr out, mpfr_srcptr x)
{
    // Works in place, as MPFR lets input and output be the same variable. x is read only here, so
    // out may even be x. Each of the three steps rounds to out's precision, so the result is not
    // correctly rounded as a single MPFR call is. x = -1 gives atan(1) = pi/4.
    mpfr_add_ui(out, x, 1, MPFR_RNDN);
    mpfr_exp(out, out, MPFR_RNDN);
    mpfr_atan(out, out, MPFR_RNDN);
}
// 1 + x^2
inline void one_plus_square(mpfr_ptr out, mpfr_srcptr x)
{
    // The square is rounded before the 1 is added.
    mpfr_sqr(out, x, MPFR_RNDN);
    mpfr_add_ui(out, out, 1, MPFR_RNDN);
}
// 1 / (1 + 25 x^2): poles at +-0.2i.
inline void runge(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sqr(out, x, MPFR_RNDN);
    mpfr_mul_ui(out, out, 25, MPFR_RNDN);
    mpfr_add_ui(out, out, 1, MPFR_RNDN);
    // The denominator is at least 1, so the division cannot fail for finite x: x = 0 gives 1 and x
    // = 0.2 gives about 1/2.
    mpfr_ui_div(out, 1, out, MPFR_RNDN);
}

} // namespace mpfr_functions
