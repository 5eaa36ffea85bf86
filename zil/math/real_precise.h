// The pieces shared by the functions that stay within a few units of 2^-512 (expm1, log1p,
// erf, erfc): ln 2 in two parts, so that k ln 2 carries no error of the constant; the
// reduction of an exponential's argument with it; and the power series summed in Horner form
// from the last term, where each truncation is damped by the powers of the small argument
// that follow it (a sum from the first term accumulates one unit per term, about a hundred).
#pragma once

#include "zil/math/real.h"

#include <cstdint>

namespace zil::detail {

// ln 2 = ln2_high() + ln2_low() to about 2^-990; the high part has 480 significant bits, so
// k ln2_high() is exact for |k| < 2^32.
real const &ln2_high();
real const &ln2_low();
// 2 / sqrt(pi) rounded to the nearest real.
real const &two_over_sqrt_pi();

// e^r - 1 for |r| < ln 2.
real expm1_series(real const &r);

// r = x - k ln 2 with r of the sign of x and |r| < ln 2; requires |x| < 2^31. Since
// x - k ln2_high() is exact, r carries one truncation.
real reduce_by_ln2(real const &x, int64_t &k);

// e^x for |x| < 2^31 as 2^k (1 + q), q = e^r - 1 in (-1/2, 1).
real exp_parts(real const &x, int64_t &k);

// e^x for |x| < 2^31, the exponent saturating.
real exp_precise(real const &x);

// 2 atanh(z) = ln((1 + z) / (1 - z)) for |z| <= 1/3.
real two_atanh_series(real const &z);

// ln x for x > 0.
real log_precise(real const &x);

// log2 of a bound on |x|: its unbiased exponent plus one; x is not zero.
double log2_bound(real const &x);

} // namespace zil::detail
