// A proven bound of |computed(x) - p(x)| for every x in [xmin, xmax], where computed is the
// printed code run in the output type with round-to-nearest at each operation and p the same
// polynomial in exact arithmetic. A running error analysis in ball arithmetic: each value of the
// code carries an enclosure of its exact value over a piece of the range and a bound of how far
// the computed one may be from it; an operation adds its own rounding, at most 2^-precision of
// its result's size plus half the subnormal step. The bound holds whether or not the compiler
// contracts a product and a sum into a fused multiply-add, at any of them: the fused step's
// single rounding is bounded by the separate steps' two.
#pragma once

#include "proof/exact_polynomial.h"

#include "formats/output_type.h"

#include "zil/math/real.h"

#include <string>

namespace proof {

struct evaluation_bound
{
    bool certified = false;
    zil::real absolute; // max |computed - p|
    // max |computed - p| / |p| and the same in units in the last place of p(x); the marker
    // where p may vanish in the range.
    zil::real relative;
    zil::real ulps;
    std::string reason; // when not certified
};

// The coefficients, centre, scale and roots of p are values of the type, as the compiler
// reads the printed literals. The range is cut into `pieces` equal pieces, and those of the
// largest bounds halved again down to 2^-14 of the range.
evaluation_bound certify_evaluation(exact_polynomial const &p, output_type const &type,
                                    zil::real const &xmin, zil::real const &xmax, int pieces = 32);

} // namespace proof
