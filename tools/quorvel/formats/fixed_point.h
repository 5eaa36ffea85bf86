// Fixed-point formats Qm.n: integers of m + n bits (16 or 32) standing for value * 2^-n, m of
// the bits the sign and the integer part, so that Q1.15 holds [-1, 1 - 2^-15].
#pragma once

#include "formats/output_type.h"

#include "zil/math/real.h"

struct fixed_format
{
    int integer_bits = 0;  // m, the sign included
    int fraction_bits = 0; // n

    bool present() const { return integer_bits > 0; }
    int total() const { return integer_bits + fraction_bits; }
    // 2^-n, the step between two values.
    zil::real quantum() const;
    // The smallest and largest values, -2^(m-1) and 2^(m-1) - 2^-n.
    zil::real lowest() const;
    zil::real highest() const;
};

// The format as a binary floating type whose every value is subnormal: m + n bits of
// precision below a smallest normal of 2^(m-1), so that its values are the multiples of 2^-n of
// magnitude below 2^(m-1) (the format's values but its lowest, -2^(m-1)). Rounding to it, its
// neighbours and its quanta are then those of the format, which lets the searches for
// representable coefficients choose integers.
output_type as_binary_type(fixed_format const &format);

// "1.15", "2.30", "1.31": m >= 1 and m + n 16 or 32; false for anything else.
bool read_fixed_format(const char *text, fixed_format *format);

// The multiple of 2^-n nearest x, ties away from zero; the marker beyond the format's values.
zil::real round_to_fixed(zil::real const &x, fixed_format const &format);
