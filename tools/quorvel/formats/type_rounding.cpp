// Rounding to float, double and x87 long double in real's own arithmetic. The value is cut at
// the type's last bit in one step, never through a decimal text (which would round twice).
#include "formats/type_rounding.h"

#include "zil/math/real_special.h"

#include <charconv>
#include <cstring>

using zil::real;

namespace {

bool is_odd(real const &n)
{
    return !zil::fract(zil::ldexp(n, -1)).is_zero();
}

// The binary exponent e of |x| = 1.f * 2^e.
int binary_exponent(real const &x)
{
    return int(int64_t(x.exponent_field()) - int64_t(real::bias));
}

// write_text's one-digit form ("1.", "5.e-1") with the 0 after the point that every
// literal of the output has ("1.0", "5.0e-1").
zil::String with_fraction(const char *text)
{
    zil::String out;
    for (const char *c = text; *c; c++) {
        out += *c;
        if (*c == '.' && !(c[1] >= '0' && c[1] <= '9')) out += '0';
    }
    return out;
}

// Significant digits of a scientific text: those before the exponent.
int mantissa_digits(char const *begin, char const *end)
{
    int count = 0;
    for (char const *c = begin; c < end && *c != 'e'; c++) count += *c >= '0' && *c <= '9';
    return count;
}

template <class F> int fewest_digits_of(real const &value)
{
    F const v = static_cast<F>(static_cast<double>(value));
    if (!same_bits(real(static_cast<double>(v)), value)) return 1;
    char text[64];
    std::to_chars_result const r =
        std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
    return r.ec == std::errc() ? mantissa_digits(text, r.ptr) : 1;
}

// A length below which no decimal at all reads back to the value, so neither does the
// nearest: for float and double the digits of the C library's shortest text that reads back.
// It is the shortest in characters, which is also the shortest in digits: an exponent's text
// grows a digit only at 1e100 and 1e-100, and beside those the decimal of fewest digits is
// 1e100 or 1e-99 itself. Each length tried reads a text into real at 512 bits, the printing's
// largest cost: a double's literal takes one read in place of up to 16.
int fewest_possible_digits(real const &value, output_type const &type)
{
    if (value.is_zero() || value.is_marker()) return 1;
    auto is = [&](output_type const &t) {
        return type.precision == t.precision && type.min_exponent == t.min_exponent &&
               type.max_exponent == t.max_exponent;
    };
    int digits = 1;
    if (is(double_output))
        digits = fewest_digits_of<double>(value);
    else if (is(float_output))
        digits = fewest_digits_of<float>(value);
    return digits;
}

} // namespace

real round_to_type(real const &x, output_type const &type)
{
    if (x.is_zero() || x.is_marker()) return x;
    int const e = binary_exponent(x);
    // Far outside the type either way; this also keeps the scaling below inside int.
    if (e > type.max_exponent + 1) return zil::real_marker(x.sign_bit());
    if (e < type.min_exponent - type.precision - 1) return zil::copysign(real(), x);

    // Below the normal range the last bit stays at the subnormals' fixed position.
    int const last_bit = (e < type.min_exponent ? type.min_exponent : e) - (type.precision - 1);
    real const scaled = zil::ldexp(zil::fabs(x), -last_bit);
    real units = zil::floor(scaled);
    real const rest = scaled - units;
    real const one_half = real(0.5);
    if (rest > one_half || (rest == one_half && is_odd(units))) units = units + zil::real_one();
    if (units.is_zero()) return zil::copysign(real(), x);
    real const rounded = zil::ldexp(units, last_bit);
    if (binary_exponent(rounded) > type.max_exponent) return zil::real_marker(x.sign_bit());
    return zil::copysign(rounded, x);
}

real unit_roundoff(output_type const &type)
{
    return zil::ldexp(zil::real_one(), -type.precision);
}

real smallest_normal(output_type const &type)
{
    return zil::ldexp(zil::real_one(), type.min_exponent);
}

bool same_bits(real const &a, real const &b)
{
    return a.m_signexp == b.m_signexp &&
           std::memcmp(a.m_mantissa, b.m_mantissa, sizeof a.m_mantissa) == 0;
}

zil::String literal_text(real const &value, output_type const &type, literal_style style)
{
    if (style == literal_style::hex) return hex_text(value);
    char buffer[96];
    static_assert(sizeof buffer >= 21 + 42, "write_text needs digits + 42 characters");
    // The nearest text of each length in turn, read back as a compiler reads it: the value of
    // the type nearest to the decimal. Reading into real first rounds twice, but a decimal of
    // at most 21 digits that is not itself a midpoint of the type lies far more than 2^-512
    // from every one.
    for (int digits = fewest_possible_digits(value, type); digits < type.literal_digits;
         digits++) {
        value.write_text(buffer, digits);
        if (same_bits(round_to_type(real(buffer), type), value)) return with_fraction(buffer);
    }
    value.write_text(buffer, type.literal_digits);
    return with_fraction(buffer);
}

zil::String hex_text(real const &v)
{
    if (v.is_marker()) return v.is_negative() ? "-inf" : "inf";
    if (v.is_zero()) return v.is_negative() ? "-0x0p+0" : "0x0p+0";
    int e;
    real fraction = fabs(frexp(v, &e)) * 2 - real(1); // |v| = (1 + fraction) 2^(e - 1)
    zil::String text = v.is_negative() ? "-0x1" : "0x1";
    if (fraction) {
        text += '.';
        // 512 bits hold at most 128 hex digits; a value of the type needs at most 16.
        for (int i = 0; i < 128 && fraction; i++) {
            fraction *= 16;
            int digit = static_cast<int>(floor(fraction));
            fraction -= real(digit);
            text += "0123456789abcdef"[digit];
        }
    }
    return text + zil::String::format("p%+d", e - 1);
}
