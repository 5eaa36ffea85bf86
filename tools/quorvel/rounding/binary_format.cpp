// Rounding to a binary format: the value scaled so that the format's last bit is the units
// bit, rounded to an integer with ties to even, and scaled back. Every step is exact in real,
// whose 512 bits hold any value of the formats many times over.
#include "binary_format.h"

#include "zil/math/real_math.h"

using zil::real;

namespace rounding {

namespace {

// floor(log2 |x|) for a non-zero x.
int binade(real const &x)
{
    int e = 0;
    zil::frexp(x, &e);
    return e - 1;
}

real nearest_integer_ties_even(real const &s)
{
    real const whole = zil::floor(s);
    real const rest = s - whole;
    real const half(0.5);
    if (rest < half) return whole;
    if (rest > half) return whole + zil::real_one();
    real const halved = zil::ldexp(whole, -1);
    bool const even = zil::floor(halved) == halved;
    return even ? whole : whole + zil::real_one();
}

real largest_finite(binary_format const &format)
{
    // (2 - 2^(1 - precision)) * 2^emax
    real const m = zil::real_two() - zil::ldexp(zil::real_one(), 1 - format.precision);
    return zil::ldexp(m, format.emax);
}

real marker_like(real const &x)
{
    real r;
    r.set_exponent(x.sign_bit(), int64_t(real::marker));
    return r;
}

} // namespace

int quantum_exponent(real const &x, binary_format const &format)
{
    int const lowest = format.emin - format.precision + 1;
    if (x.is_zero()) return lowest;
    int const q = binade(x) - format.precision + 1;
    return q < lowest ? lowest : q;
}

real round_to_format(real const &x, binary_format const &format)
{
    if (x.is_zero() || x.is_marker()) return x;
    int const q = quantum_exponent(x, format);
    real const r = zil::ldexp(nearest_integer_ties_even(zil::ldexp(x, -q)), q);
    if (zil::fabs(r) > largest_finite(format)) return marker_like(x);
    // A value that rounds to zero keeps its sign, as the hardware's would.
    if (r.is_zero()) return zil::copysign(real(), x);
    return r;
}

bool is_representable(real const &x, binary_format const &format)
{
    return !x.is_marker() && round_to_format(x, format) == x;
}

real neighbour(real const &x, binary_format const &format, bool up)
{
    int const lowest = format.emin - format.precision + 1;
    if (x.is_zero()) return zil::ldexp(up ? zil::real_one() : -zil::real_one(), lowest);
    // Away from zero the step is the quantum of x; towards zero it is the quantum of the
    // value below |x|, half as large when |x| is the first value of its binade.
    bool const away = up != x.is_negative();
    int q = quantum_exponent(x, format);
    if (!away && q > lowest && zil::fabs(x) == zil::ldexp(zil::real_one(), binade(x))) q--;
    real const step = zil::ldexp(zil::real_one(), q);
    real const r = up ? x + step : x - step;
    if (zil::fabs(r) > largest_finite(format)) return marker_like(x);
    return r;
}

} // namespace rounding
