// The binary floating-point formats coefficients are printed in, and the exact rounding of a
// 512-bit real to one of them.
#pragma once

#include "zil/math/real.h"

namespace rounding {

// An IEEE-style binary format: `precision` significant bits, normal exponents emin..emax
// (a normal value is m * 2^e with 2^(precision-1) <= m < 2^precision), gradual underflow below.
struct binary_format
{
    int precision;
    int emin;
    int emax;
};

inline constexpr binary_format binary32{24, -126, 127};
inline constexpr binary_format binary64{53, -1022, 1023};
// The x87 extended format of long double: an explicit integer bit, 64 bits in all.
inline constexpr binary_format x87_extended{64, -16382, 16383};

// The exponent of the last significant bit of x in the format: every representable number of
// x's binade (or of the subnormal range) is a multiple of 2^quantum_exponent.
int quantum_exponent(zil::real const &x, binary_format const &format);

// x rounded to the nearest value of the format, ties to even. A result beyond the largest
// finite value comes back as real's marker.
zil::real round_to_format(zil::real const &x, binary_format const &format);

bool is_representable(zil::real const &x, binary_format const &format);

// The neighbour of a representable x in the format: the next value above it (up = true) or
// below it. The marker where that leaves the finite range.
zil::real neighbour(zil::real const &x, binary_format const &format, bool up);

} // namespace rounding
