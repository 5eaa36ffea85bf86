// The printed form of a polynomial in chosen terms: which powers appear and whether Horner's
// rule runs in x or, for only odd or only even powers, in z = x * x.
#pragma once

#include "output_type.h"

#include "zil/base/array.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

struct term_layout
{
    zil::array<int> powers; // ascending; every other coefficient of the polynomial is zero
    zil::array<int> fixed;  // those of `powers` whose coefficients were fixed, ascending
    bool in_z = false;      // every power odd, or every one even
};

// Like print_c_code, with only the layout's terms: a coefficient 1 of the lowest term is never
// multiplied (return x + x * z * u), and the header names the terms.
void print_c_code_in_terms(zil::polynomial<zil::real> const &p, term_layout const &layout,
                           output_type const &type, const char *func, const char *weight,
                           const char *xmin, const char *xmax);
