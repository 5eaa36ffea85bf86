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

// How literals are written: decimal, or C99's hexadecimal floating constants, which state the
// bits themselves.
enum class literal_style { decimal, hex };

// The literal without any suffix for a value of the type (as round_to_type gives it), which
// reads back to exactly that value: the fewest significant digits that do (at most
// `literal_digits`), or the exact hexadecimal form.
zil::String literal_text(zil::real const &value, output_type const &type,
                         literal_style style = literal_style::decimal);

// The exact value as a C hexadecimal floating constant, 0x1.<hex digits>p<e> with the fewest
// digits; "inf" or "-inf" for the marker.
zil::String hex_text(zil::real const &v);
