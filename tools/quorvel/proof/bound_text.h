// Decimal text of a proven bound, rounded outwards: an upper bound prints at or above its value,
// a lower bound at or below, so the printed figure is still a bound.
#pragma once

#include "zil/math/real.h"

#include <string>

namespace proof {

enum class rounding { up, down };

// `digits` significant digits in the form 3.90656e-4 (no exponent for 1 <= |x| < 10: "2.5");
// "inf" for the marker.
std::string bound_text(zil::real const &x, int digits, rounding direction);

} // namespace proof
