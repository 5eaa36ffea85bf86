// The C type the result is printed in: its name, its significant digits and the end of each
// coefficient line.
#pragma once

struct output_type
{
    const char *name;
    int digits;
    const char *line_end;
};

inline constexpr output_type float_output{"float", 8, "f;\n"};
inline constexpr output_type double_output{"double", 17, ";\n"};
inline constexpr output_type long_double_output{"long double", 20, "l;\n"};
