// In-place forms of real's arithmetic for the Newton steps and the series loops, which write
// their results into existing values. The kernels store a result's words one limb at a time; a
// copy of that real made right after (an assignment, or a returned local other than the one
// named result the caller's place receives) reads the words back in wider loads, which wait
// until those stores have left the core. So the loops compute in place, and the functions of
// real build one named result.
//
// Also the differences of the Newton steps of the reciprocal and the square root, 2 - p and
// 3 - p for a product p near one. For p in [0.5, 2) the subtraction's rule takes no borrow for
// the one or two bits of p that fall below the constant's grid, so the difference is the
// constant less p cut to that grid: one pass over the fraction. Other p take the general
// difference.
#pragma once

#include "zil/math/real.h"

namespace zil::detail {

// r = a + b; r may be a or b.
void add(real &r, real const &a, real const &b);

// r = a * b; r may be a or b.
void multiply(real &r, real const &a, real const &b);

// r = a * a, with the bits of multiply(r, a, a); r may be a.
void square(real &r, real const &a);

// r = a * b with the integer operator's bits; r may be a.
void multiply(real &r, real const &a, int b);

// The fraction g and the exponent field (returned) of real_two() - p for a positive p in
// [0.5, 2) (exponent field bias - 1 or bias) given by its fraction limbs f; g is not f.
uint32_t two_minus_limbs(uint64_t *g, uint64_t const *f, uint32_t field);

// r = real_two() - p, with the bits of the general difference; r is not p.
void two_minus(real &r, real const &p);

// The same for real_three() - p.
uint32_t three_minus_limbs(uint64_t *g, uint64_t const *f, uint32_t field);

// r = real_three() - p, with the bits of the general difference; r is not p.
void three_minus(real &r, real const &p);

// The steps y = y (3 - (y y) x) / 2 of the square root from the estimate y of 1 / sqrt(x)
// (a fraction of at most 23 bits), then y x: sqrt(x) with the bits of those steps on
// detail::square, multiply and three_minus. x is positive with a field inside 5..max - 5.
void sqrt_steps(real &y, real const &x);

} // namespace zil::detail
