// The printed form of a polynomial in chosen terms: which powers appear and whether Horner's
// rule runs in x or, for only odd or only even powers, in z = x * x.
#pragma once

#include "output_type.h"
#include "printed_function.h"
#include "printed_language.h"

#include "zil/base/array.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <cstdio>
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

// The layout's terms whose coefficients in p are not zero, the fixed ones among them.
term_layout printed_terms(term_layout const &layout, zil::polynomial<zil::real> const &p);

// The last header line of a result in chosen terms, in place of result_header's degree line:
// "with a polynomial of degree 7 in the terms x, x^3, x^5, x^7, with x fixed."
zil::String terms_header_line(term_layout const &layout);

// Like print_function, with the body in the layout's terms.
void print_function_in_terms(FILE *out, printed_function const &f, term_layout const &layout,
                             target_language const &target);
