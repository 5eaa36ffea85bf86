// A polynomial exactly as printed: its coefficients are the values the compiler makes of the
// printed literals, in the basis of the printed form, with the printed centre, scale and
// factors. The proofs take it as one mathematical function; only the evaluation error depends
// on how the form computes it.
#pragma once

#include "proof/arb_values.h"

#include "zil/base/array.h"
#include "zil/math/real.h"

namespace proof {

enum class polynomial_basis {
    power,     // sum c_k x^k
    shifted,   // sum c_k (x - centre)^k
    chebyshev, // sum c_k T_k(t), t = (x - centre) * scale
};

struct exact_polynomial
{
    polynomial_basis basis = polynomial_basis::power;
    zil::array<zil::real> coefficients; // increasing, in the basis's variable
    zil::real centre = 0;
    zil::real scale = 1;
    // Factors (x - roots[i])^root_orders[i] the value is multiplied by.
    zil::array<zil::real> roots;
    zil::array<int> root_orders;
    // In the power basis: the printed code runs Horner's rule in z = x * x over the even
    // coefficients, or over the odd ones and then multiplies by x (the others are zero). The
    // polynomial is the same; only its evaluation error differs.
    bool in_square = false;

    int degree() const;
    // The series of the polynomial at the ball x to `terms` terms; false for a coefficient that
    // is not a number.
    bool eval_series(series &out, arb_srcptr x, slong terms, slong prec) const;
};

} // namespace proof
