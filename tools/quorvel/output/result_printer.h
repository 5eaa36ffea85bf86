// Writes results on a stream the caller gives: the final function in its printed form in the
// chosen language, or the one-line expression shown after each iteration with --progress.
#pragma once

#include "output/printed_function.h"
#include "output/printed_language.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <cstdio>

// The header comment, the report comment if any, then the function evaluating f.form, or
// f.coefficients by Horner's rule where f names no form. A zero coefficient below the top one
// adds nothing to its Horner step.
void print_function(FILE *out, printed_function const &f, target_language const &target);

// c0+c1*x+c2*x**2... with `digits` significant digits, then a newline and a flush.
void print_progress(FILE *out, zil::polynomial<zil::real> const &p, int digits);
// A rational solve's estimate on one line as (p)/(q), each written as print_progress writes
// a polynomial: a text that reads back as an expression.
void print_rational_progress(FILE *out, zil::polynomial<zil::real> const &p,
                             zil::polynomial<zil::real> const &q, int digits);
