// The body of a printed function as statements every back end can write: the first
// assignment of a local, a later one, and the result. Each form becomes straight-line code
// in these three, so no language needs arrays or loops for it:
//   horner     u = c_n; u = u * x + c_k ...; result u * x + c_0
//   shifted    y = x - m; then Horner's rule in y
//   chebyshev  t = (x - m) * s; Clenshaw's recurrence b_k = (a_k + 2t b_(k+1)) - b_(k+2) with
//              b_(k+1) and b_(k+2) held in u and v by turns; result (a_0 + t b_1) - b_2
//   terms      only chosen powers, Horner's rule in x or z = x * x (term_layout.h)
//   estrin     a0 = c0 + c1 * x, a2 = c2 + c3 * x, ...; x2 = x * x; a0 = a0 + a2 * x2, ...;
//              x4 = x2 * x2 ...: entry a_i of a level holds the pairs from c_i up, and the last
//              level's sum is the result
// With fma each product and the sum that takes it are one fused multiply-add.
// Double-double steps of Horner's rule (from the highest double-double coefficient down) keep
// u as uh + ul and add the coefficient ch + cl:
//   p = uh * x; pe = fma(uh, x, -p); pe = fma(ul, x, pe)      the product, p + pe
//   s = p + ch; bb = s - p; e = (p - (s - bb)) + (ch - bb)     the exact sum s + e
//   e = e + (pe + cl); uh = s + e; ul = e - (uh - s)          the low parts, renormalised
// and the result is the pair (uh, ul), or uh + ul.
// The rounding model of eval_bound (printed_forms.h) follows these expressions operation by
// operation; the steps left out because they do nothing (x - 0, * 1, 0 +) are exact, so the
// bound counts a rounding they never make.
#pragma once

#include "output/printed_forms.h"

#include "zil/base/array.h"
#include "zil/base/string.h"

#include <functional>

struct form_statement
{
    // give_pair returns the double-double (name, value): two locals, hi and lo.
    enum kind_t { declare, assign, give, give_pair } kind;
    zil::String name;  // empty for give
    zil::String value; // the expression
};

// literal gives the text of a value of the type in the target language, suffix included.
using literal_writer = std::function<zil::String(zil::real const &)>;
// fused gives the text of a * b + c rounded once, from the texts of a, b and c; a is always a
// local or x, never a literal, so that a method call on it (Rust's mul_add) needs no type.
using fused_writer =
    std::function<zil::String(zil::String const &a, zil::String const &b, zil::String const &c)>;

// fused is needed only where p.fma holds.
zil::array<form_statement> form_statements(printed_polynomial const &p,
                                           literal_writer const &literal,
                                           fused_writer const &fused = fused_writer());

// One side of a quotient by Estrin's scheme without fma, so that two sides share one body:
// its entries named from `prefix` (p0, p2 ...), the powers x2, x4 ... declared only above
// *declared, the highest already declared by a side before it (0 for none), which is raised
// to this side's; its value is the last statement, a give.
zil::array<form_statement> estrin_side(printed_polynomial const &p, const char *prefix,
                                       int *declared, literal_writer const &literal);

// The longest chain of dependent operations in the statements (each product, sum, difference
// and fused multiply-add one step; a literal, x and the negation of a literal none): the
// latency of the printed function in operations.
int form_depth(printed_polynomial const &p);
// What the printed function evaluates, as its header names it: "Estrin's scheme with fma".
zil::String scheme_name(printed_polynomial const &p);

// Whether the statements read x at all (a constant does not).
bool form_uses_x(printed_polynomial const &p);
