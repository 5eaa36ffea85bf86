// Neighbours in a binary format: one quantum away, or half of one when stepping below the
// first value of a binade.
#include "formats/type_steps.h"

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

real largest_finite(output_type const &type)
{
    // (2 - 2^(1 - precision)) * 2^max_exponent
    real const m = zil::real_two() - zil::ldexp(zil::real_one(), 1 - type.precision);
    return zil::ldexp(m, type.max_exponent);
}

real marker_like(real const &x)
{
    real r;
    r.set_exponent(x.sign_bit(), int64_t(real::marker));
    return r;
}

} // namespace

int quantum_exponent(real const &x, output_type const &type)
{
    int const lowest = type.min_exponent - type.precision + 1;
    if (x.is_zero()) return lowest;
    int const q = binade(x) - type.precision + 1;
    return q < lowest ? lowest : q;
}

bool is_representable(real const &x, output_type const &type)
{
    return !x.is_marker() && round_to_type(x, type) == x;
}

real neighbour(real const &x, output_type const &type, bool up)
{
    int const lowest = type.min_exponent - type.precision + 1;
    if (x.is_zero()) return zil::ldexp(up ? zil::real_one() : -zil::real_one(), lowest);
    // Away from zero the step is the quantum of x; towards zero it is the quantum of the
    // value below |x|, half as large when |x| is the first value of its binade.
    bool const away = up != x.is_negative();
    int q = quantum_exponent(x, type);
    if (!away && q > lowest && zil::fabs(x) == zil::ldexp(zil::real_one(), binade(x))) q--;
    real const step = zil::ldexp(zil::real_one(), q);
    real const r = up ? x + step : x - step;
    if (zil::fabs(r) > largest_finite(type)) return marker_like(x);
    return r;
}

} // namespace rounding
