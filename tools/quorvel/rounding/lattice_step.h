// The lattice step of the rounded coefficients: the integer combination of given vectors that
// comes closest to a target vector, in the Euclidean norm, through fplll's LLL reduction and
// its exact closest-vector enumeration.
#pragma once

#include <vector>
#include "zil/math/real.h"

namespace rounding {

// basis: k linearly independent vectors of one dimension m >= k; target: m values. The
// vectors are scaled by 1/resolution and rounded to integers for fplll, so resolution is the
// size below which differences between lattice points do not matter. On success the integer
// coefficients of the closest vector, one per basis vector, go to `coordinates`, and when
// `reduced` is given, the LLL-reduced basis as integer combinations of the vectors given:
// short vectors, the combinations of the basis that change the lattice point least.
bool closest_lattice_vector(std::vector<std::vector<zil::real>> const &basis,
                            std::vector<zil::real> const &target, zil::real const &resolution,
                            std::vector<zil::real> &coordinates,
                            std::vector<std::vector<zil::real>> *reduced = nullptr);

} // namespace rounding
