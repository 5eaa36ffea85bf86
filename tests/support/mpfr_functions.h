// Elementary functions of x in MPFR, in the form the tests' weighted-error oracles take them:
// out = f(x), rounded to out's precision.
#pragma once

#include <mpfr.h>

namespace mpfr_functions {

using function = void (*)(mpfr_ptr out, mpfr_srcptr x);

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

} // namespace mpfr_functions
