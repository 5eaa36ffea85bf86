// The machine type the result is printed in: its C name, the significant digits the solver's
// tolerance follows, and the binary format its literals are rounded to.
#pragma once

struct output_type
{
    const char *name;
    // Significant digits of the type as the solver's tolerance and the progress lines use them.
    int digits;
    // Bits of the significand, the leading one included.
    int precision;
    // The binary exponents of the normal numbers: 2^min_exponent is the smallest, and the
    // largest lies just below 2^(max_exponent + 1).
    int min_exponent;
    int max_exponent;
    // Significant decimal digits that take every value of the type to text and back.
    int literal_digits;
};

inline constexpr output_type float_output{"float", 8, 24, -126, 127, 9};
inline constexpr output_type double_output{"double", 17, 53, -1022, 1023, 17};
// IEEE binary16, C's _Float16: 11 bits, normal numbers from 2^-14, the largest 65504.
inline constexpr output_type half_output{"_Float16", 5, 11, -14, 15, 5};
// The x87 80-bit extended format of long double on x86.
inline constexpr output_type long_double_output{"long double", 20, 64, -16382, 16383, 21};
