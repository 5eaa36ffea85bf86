// The decimal digits of a real rounded correctly: the exact binary value rounded to the nearest
// text of the chosen number of significant digits, ties to an even last digit. Its form is
// that of Real::write_text, whose digits come from a scaled copy with a rounding term just
// below half a unit and may miss the nearest text when the digits after the last one lie
// within a thousandth of a unit above one half.
#pragma once

#include "zil/math/real.h"

namespace zil {

// `out` holds at least max(digits, 1) + 42 characters.
void write_nearest_text(real const &x, char *out, int digits);

} // namespace zil
