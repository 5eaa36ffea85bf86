// The body of a printed function as statements every back end can write: the first
// assignment of a local, a later one, and the result. Each form becomes straight-line code
// in these three, so no language needs arrays or loops for it:
//   horner     u = c_n; u = u * x + c_k ...; result u * x + c_0
//   shifted    y = x - m; then Horner's rule in y
//   chebyshev  t = (x - m) * s; Clenshaw's recurrence b_k = (a_k + 2t b_(k+1)) - b_(k+2) with
//              b_(k+1) and b_(k+2) held in u and v by turns; result (a_0 + t b_1) - b_2
//   terms      only chosen powers, Horner's rule in x or z = x * x (term_layout.h)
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
    enum kind_t { declare, assign, give } kind;
    zil::String name;  // empty for give
    zil::String value; // the expression
};

// literal gives the text of a value of the type in the target language, suffix included.
using literal_writer = std::function<zil::String(zil::real const &)>;

zil::array<form_statement> form_statements(printed_polynomial const &p,
                                           literal_writer const &literal);

// Whether the statements read x at all (a constant does not).
bool form_uses_x(printed_polynomial const &p);
