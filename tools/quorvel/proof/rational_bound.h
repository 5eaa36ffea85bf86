// The proofs of a printed rational function p / q that its polynomials' proofs do not give:
// that q keeps away from zero over the range, with how far (a lower bound of |q|) and how large
// and how small |p / q| gets; and from those and each side's evaluation bound, a bound of the
// error of evaluating the printed code, Horner's rule per side and then the quotient, each step
// rounded to nearest in the type.
#pragma once

#include "proof/certificate.h"
#include "proof/evaluation_error.h"
#include "proof/exact_polynomial.h"

#include "formats/output_type.h"

#include "zil/math/real.h"

#include <string>

namespace proof {

struct quotient_bounds
{
    bool certified = false;
    zil::real q_lower;  // 0 < q_lower <= |q(x)| over the range
    zil::real upper;    // |p(x) / q(x)| <= upper
    zil::real lower;    // lower <= |p(x) / q(x)|; 0 where p may vanish
    std::string reason; // when not certified: why,
    zil::real where;    // and where
};

// Ball evaluations of p and q on cells of the range, each cell halved while its ball of q holds
// zero, down to cells of 2^-60 of the range, within a budget of cells.
quotient_bounds bound_quotient(exact_polynomial const &p, exact_polynomial const &q,
                               zil::real const &xmin, zil::real const &xmax, long precision = 256,
                               int cell_budget = 20000);

// |computed - p / q| for every x of the range. With each side within E of its exact value,
// |p~ / q~ - p / q| <= (E_p + |p / q| E_q) / (|q| - E_q), and the quotient's rounding adds u of
// its size and half the subnormal step.
evaluation_bound certify_quotient_evaluation(exact_polynomial const &p, exact_polynomial const &q,
                                             quotient_bounds const &bounds, output_type const &type,
                                             zil::real const &xmin, zil::real const &xmax);

// Both proofs of p / q. `scaled` is the problem of p against f q with the weight g q (q alone
// for the absolute error): over a range where q has no zero, |(p - f q) / (g q)| is the error
// |(p / q - f) / g| itself. Where q is not proven free of zeros, nothing is certified.
certificate certify_rational(certify_problem const &scaled, exact_polynomial const &q,
                             output_type const &type, bool relative,
                             certify_settings const &settings = {});

} // namespace proof
