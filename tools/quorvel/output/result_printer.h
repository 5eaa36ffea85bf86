// Writes a polynomial on standard output: as the final C function in one of the printed forms, or
// as the one-line expression shown after each iteration with --progress.
#pragma once

#include "output_type.h"
#include "printed_forms.h"

#include "zil/base/array.h"
#include "zil/base/string.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"

// weight is null when no weight function was given; the texts are echoed as typed.
void print_c_code(zil::polynomial<zil::real> const &p, output_type const &type, const char *func,
                  const char *weight, const char *xmin, const char *xmax);

// The final function in p's form, with the report lines as a second comment after the header.
void print_c_function(printed_polynomial const &p, const char *func, const char *weight,
                      const char *xmin, const char *xmax, zil::array<zil::String> const &report);

// c0+c1*x+c2*x**2... with `digits` significant digits, then a newline and a flush.
void print_progress(zil::polynomial<zil::real> const &p, int digits);
