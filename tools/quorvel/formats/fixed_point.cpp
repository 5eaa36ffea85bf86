/*
 * Reads a fixed-point format, derives its step and limits from the two bit counts, and rounds by
 * scaling to an integer and back.
 */
#include "formats/fixed_point.h"

#include "zil/math/real_special.h"

#include <cctype>

using zil::real;

real fixed_format::quantum() const
{
    return zil::ldexp(zil::real_one(), -fraction_bits);
}

real fixed_format::lowest() const
{
    return -zil::ldexp(zil::real_one(), integer_bits - 1);
}

real fixed_format::highest() const
{
    return zil::ldexp(zil::real_one(), integer_bits - 1) - quantum();
}

output_type as_binary_type(fixed_format const &format)
{
    int const m = format.integer_bits;
    return output_type{"fixed point", 17, format.total(), m - 1, m - 2, 17};
}

bool read_fixed_format(const char *text, fixed_format *format)
{
    int parts[2] = {0, 0}, digits[2] = {0, 0}, at = 0;
    for (; *text; text++) {
        if (*text == '.' && at == 0) {
            at = 1;
            continue;
        }
        // A second point fails here as a non-digit, and two digits at most keep each part below
        // 100.
        if (!isdigit(static_cast<unsigned char>(*text)) || digits[at] >= 2) return false;
        parts[at] = parts[at] * 10 + (*text - '0');
        digits[at]++;
    }
    if (at != 1 || !digits[0] || !digits[1] || parts[0] < 1) return false;
    int const total = parts[0] + parts[1];
    if (total != 16 && total != 32) return false;
    format->integer_bits = parts[0];
    format->fraction_bits = parts[1];
    return true;
}

real round_to_fixed(real const &x, fixed_format const &format)
{
    real const scaled = zil::ldexp(x, format.fraction_bits);
    real const half = real(1) / real(2);
    // Negative values round by magnitude: a scaled -2.5 gives -3, where floor(-2.5 + 0.5) would
    // give -2.
    real const whole = x.is_negative() ? -zil::floor(-scaled + half) : zil::floor(scaled + half);
    real const value = zil::ldexp(whole, -format.fraction_bits);
    // Tested after rounding, which can itself leave the range: in Q1.15, 1 - 2^-17 scales to
    // 32767.75 and rounds to 32768, which is 1, above the highest value.
    if (value < format.lowest() || value > format.highest()) return zil::real_marker();
    return value;
}
