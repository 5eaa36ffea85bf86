// A script for Gappa, the prover of floating-point code: the printed code's operations in the
// output type with round-to-nearest (Gappa's `rnd=` rounds each operation of its line), the
// same steps in exact arithmetic, and the goal that for every x of the type in the range the
// two differ by at most the claimed bound (and, where a relative bound is claimed, by at most
// that fraction of the exact value). Gappa proves the goal or names the part it could not.
#pragma once

#include "proof/evaluation_error.h"
#include "proof/exact_polynomial.h"

#include "formats/output_type.h"

#include "zil/math/real.h"

#include <string>

namespace proof {

// Every number is written exactly, as m b e for m 2^e. `splits` is the number of pieces Gappa
// is told to cut the range into, for bounds as tight as the ball analysis's.
std::string gappa_script(exact_polynomial const &p, output_type const &type, zil::real const &xmin,
                         zil::real const &xmax, evaluation_bound const &claim, int splits = 128);

} // namespace proof
