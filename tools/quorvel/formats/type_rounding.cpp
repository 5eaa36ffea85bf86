// Rounding to float, double and x87 long double in real's own arithmetic. The value is cut at
// the type's last bit in one step, never through a decimal text (which would round twice).
#include "formats/type_rounding.h"

#include "zil/math/real_special.h"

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

zil::String literal_text(real const &value, output_type const &type)
{
    char buffer[96];
    static_assert(sizeof buffer >= 21 + 42, "write_text needs digits + 42 characters");
    value.write_text(buffer, type.literal_digits);
    return zil::String(buffer);
}
