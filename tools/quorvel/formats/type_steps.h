// Steps between the values of an output type: the quantum of a value's binade and its
// neighbours, in exact real arithmetic. Rounding to the type is round_to_type's.
#pragma once

#include "formats/output_type.h"
#include "formats/type_rounding.h"

#include "zil/math/real.h"

namespace rounding {

// The exponent of the last significant bit of x in the type: every value of the type in x's
// binade (or in the subnormal range) is a multiple of 2^quantum_exponent.
int quantum_exponent(zil::real const &x, output_type const &type);

bool is_representable(zil::real const &x, output_type const &type);

// The neighbour of a representable x in the type: the next value above it (up = true) or
// below it. The marker where that leaves the finite range.
zil::real neighbour(zil::real const &x, output_type const &type, bool up);

} // namespace rounding
