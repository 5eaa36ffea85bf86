// A 512-bit value rounded once, correctly, to the binary format of an output type, and the
// decimal literal that stands for the rounded value.
#pragma once

#include "formats/output_type.h"

#include "zil/base/string.h"
#include "zil/math/real.h"

// The value of the type nearest to x (ties to even), subnormals included: exact in real.
// Beyond the type's largest finite number the result is the marker.
zil::real round_to_type(zil::real const &x, output_type const &type);

// 2^-precision: the largest relative error of one rounding to nearest in the type.
zil::real unit_roundoff(output_type const &type);
// 2^min_exponent, the type's smallest normal number.
zil::real smallest_normal(output_type const &type);

// Whether a and b are the same bits: unlike ==, 0 and -0 differ (their literals do).
bool same_bits(zil::real const &a, zil::real const &b);

// The literal's digits without any suffix: `literal_digits` significant digits of a value of
// the type (as round_to_type gives it), which read back to exactly that value.
zil::String literal_text(zil::real const &value, output_type const &type);
