// Writes a polynomial in x on standard output: as the final C function in Horner form, or as
// the one-line expression shown after each iteration with --progress.
#pragma once

#include "output_type.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"

// weight is null when no weight function was given; the texts are echoed as typed.
void print_c_code(zil::polynomial<zil::real> const &p, output_type const &type, const char *func,
                  const char *weight, const char *xmin, const char *xmax);

// The opening lines of the header: the function, the weight if any, the interval.
void print_problem_lines(const char *func, const char *weight, const char *xmin, const char *xmax);

// c0+c1*x+c2*x**2... with `digits` significant digits, then a newline and a flush.
void print_progress(zil::polynomial<zil::real> const &p, int digits);
