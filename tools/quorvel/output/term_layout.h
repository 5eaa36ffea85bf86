// The printed form of a polynomial in chosen terms: which powers appear and whether Horner's
// rule runs in x or, for only odd or only even powers, in z = x * x.
#pragma once

#include "output_type.h"

#include "zil/base/array.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <functional>
#include <string>
#include <vector>

struct term_layout
{
    zil::array<int> powers; // ascending; every other coefficient of the polynomial is zero
    zil::array<int> fixed;  // those of `powers` whose coefficients were fixed, ascending
    bool in_z = false;      // every power odd, or every one even
};

// One statement of the function's body, in no language yet: a first assignment of a local of
// the output type, a later one, or the result. Values are written with x, the locals, * + and
// the literals of a literal_writer.
struct body_statement
{
    enum kind_t { declare, assign, give } kind;
    std::string name;
    std::string value;
};
using literal_writer = std::function<std::string(zil::real const &)>;

// Horner's rule over the layout's terms: with powers P_0 < ... < P_m and v = x or z = x * x,
// x^P_0 (a_0 + v^k_1 (a_1 + ...)) from a_m down; x^P_0 and a coefficient 1 of the lowest or the
// top term are never multiplied (x + x * z * u, u = z + c).
std::vector<body_statement> body_in_terms(zil::polynomial<zil::real> const &p,
                                          term_layout const &layout, literal_writer const &literal);

// Like print_c_code, with only the layout's terms: a coefficient 1 of the lowest term is never
// multiplied (return x + x * z * u), and the header names the terms.
void print_c_code_in_terms(zil::polynomial<zil::real> const &p, term_layout const &layout,
                           output_type const &type, const char *func, const char *weight,
                           const char *xmin, const char *xmax);
