// The functions of the language whose domain is narrower than what real's own function
// computes a value for.
#include "expression/expression_functions.h"

#include "zil/math/real_special.h"

namespace grammar {
namespace {

using zil::real;

bool is_integer(real const &a)
{
    return zil::round(a) == a;
}

} // namespace

real power(real const &a, real const &b)
{
    if (a.is_negative() && !a.is_zero() && !is_integer(b)) return zil::real_marker();
    if (a.is_zero() && b.is_negative() && !b.is_zero()) return zil::real_marker();
    return zil::pow(a, b);
}

real tangent(real const &a)
{
    // The reduced argument of a real lies at least about 2^-514 from the pole unless it lies
    // on it, so a true tangent stays far below 2^600; the quotient by a zero sine is the
    // marker, or just below it when the cosine came out a little under one.
    static real const beyond_any_tangent = zil::ldexp(zil::real_one(), 600);
    real const t = zil::tan(a);
    return zil::abs(t) > beyond_any_tangent ? zil::real_marker() : t;
}

} // namespace grammar
