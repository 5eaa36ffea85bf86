// The printed function in fixed point Qm.n, for C and Rust: x, the coefficients and the result
// are integers standing for value * 2^-n; Horner's rule runs in an integer twice as wide (the
// product of two values fits it), each product is rounded back to 2^-n by adding half a step
// and shifting right by n, and a sum that could leave the format saturates:
//   int32_t u = c_n; u = ((u * x + 16384) >> 15) + c_k; ... return (int16_t)u;
#pragma once

#include "output/printed_function.h"
#include "output/printed_language.h"

#include "zil/base/string.h"
#include "zil/math/real.h"

#include <cstdio>

// The step of the first power (from the top) where Horner's rule, run exactly, reaches beyond
// the format somewhere on the range, with the value; power -1 where it never does.
struct fixed_overflow
{
    int power = -1;
    zil::real value;
};

// Where Horner's rule over p's coefficients, run exactly at samples of [xmin, xmax], first
// leaves [lowest, highest] (from the top), with the largest value there: the overflow of a
// format with few integer bits (fixed point, binary16).
fixed_overflow horner_beyond(printed_polynomial const &p, zil::real const &lowest,
                             zil::real const &highest, zil::real const &xmin,
                             zil::real const &xmax);

// Makes p a fixed-point form in `format` on [xmin, xmax]: its coefficients are already
// multiples of 2^-n. Marks the steps whose sums could leave the format (by a bound over the
// range) as saturating, and returns where the exact values themselves do.
fixed_overflow make_fixed(printed_polynomial *p, fixed_format const &format, zil::real const &xmin,
                          zil::real const &xmax);

// The coefficients rounded to the format's multiples of 2^-n in place (zeros at the top
// dropped); the first that lies beyond the format, or power -1.
unfit_coefficient round_to_fixed_format(zil::polynomial<zil::real> *coefficients,
                                        fixed_format const &format);

// "Q1.15".
zil::String fixed_name(fixed_format const &format);

// The signature and body of f in the language (C or Rust) after its comments.
void print_fixed(FILE *out, printed_function const &f, printed_polynomial const &p, language kind);
