// The lattice step of the rounded coefficients: an integer combination of given vectors close
// to a target vector in the Euclidean norm, by fplll's LLL reduction and Babai's nearest plane
// on the reduced basis. It is the closest one whenever the target lies within half the
// shortest Gram-Schmidt vector of a lattice point; otherwise within the nearest plane's
// bound, which the searches after it improve on.
#pragma once

#include "zil/math/real.h"
#include <vector>

namespace rounding {

// basis: k linearly independent vectors of one dimension m >= k; target: m values. The
// vectors are scaled by 1/resolution and rounded to integers for fplll, so resolution is the
// size below which differences between lattice points do not matter. On success the integer
// coefficients of the vector found, one per basis vector, go to `coordinates`, and when
// `reduced` is given, the LLL-reduced basis as integer combinations of the vectors given:
// short vectors, the combinations of the basis that change the lattice point least.
bool nearby_lattice_vector(std::vector<std::vector<zil::real>> const &basis,
                           std::vector<zil::real> const &target, zil::real const &resolution,
                           std::vector<zil::real> &coordinates,
                           std::vector<std::vector<zil::real>> *reduced = nullptr);

} // namespace rounding
