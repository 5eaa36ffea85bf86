// The printed form of a polynomial in chosen terms: which powers appear and whether Horner's
// rule runs in x or, for only odd or only even powers, in z = x * x. The form is the `terms`
// one of printed_forms.h; its statements (form_statements.h) come from here.
#pragma once

#include "output/form_statements.h"
#include "formats/output_type.h"
#include "output/printed_forms.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

struct term_layout
{
    zil::array<int> powers; // ascending; every other coefficient of the polynomial is zero
    zil::array<int> fixed;  // those of `powers` whose coefficients were fixed, ascending
    bool in_z = false;      // every power odd, or every one even
};

// The layout's terms whose coefficients in p are not zero, the fixed ones among them.
term_layout printed_terms(term_layout const &layout, zil::polynomial<zil::real> const &p);

// The last header line of a result in chosen terms, in place of result_header's degree line:
// "with a polynomial of degree 7 in the terms x, x^3, x^5, x^7, with x fixed."
zil::String terms_header_line(term_layout const &layout);

// p in the terms form: its coefficients as the Horner form takes them (the nearest values of
// the type, rounding noise as exact zeros), the powers those of the layout that stay nonzero.
// `rounded` as for make_printed.
printed_polynomial make_printed_in_terms(zil::polynomial<zil::real> const &p,
                                         term_layout const &layout, output_type const &type,
                                         zil::real const &xmin, zil::real const &xmax,
                                         zil::polynomial<zil::real> const *rounded = nullptr);
// The same without the literals' digits, as make_bounded (printed_forms.h).
printed_polynomial make_bounded_in_terms(zil::polynomial<zil::real> const &p,
                                         term_layout const &layout, output_type const &type,
                                         zil::real const &xmin, zil::real const &xmax,
                                         zil::polynomial<zil::real> const *rounded = nullptr);

// Horner's rule over the form's terms: with powers P_0 < ... < P_m and v = x or z = x * x,
// x^P_0 (a_0 + v^k_1 (a_1 + ...)) from a_m down; x^P_0 and a coefficient 1 of the lowest or the
// top term are never multiplied (x + x * z * u, u = z + c). With fma each step of Horner's
// rule is one fused multiply-add (the last product of a gap's v * v ... fused with the sum),
// and a lowest coefficient 1 is added by one too, then multiplied by x^P_0.
zil::array<form_statement> terms_statements(printed_polynomial const &p,
                                            literal_writer const &literal,
                                            fused_writer const &fused);
