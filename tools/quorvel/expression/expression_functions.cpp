// The functions of the language whose domain is narrower than what real's own function
// computes a value for.
#include "expression/expression_functions.h"

namespace grammar {
namespace {

using zil::real;

bool is_integer(real const &a)
{
    return zil::round(a) == a;
}

} // namespace

real not_finite()
{
    real r;
    r.m_signexp = real::marker;
    return r;
}

real power(real const &a, real const &b)
{
    if (a.is_negative() && !a.is_zero() && !is_integer(b)) return not_finite();
    if (a.is_zero() && b.is_negative() && !b.is_zero()) return not_finite();
    return zil::pow(a, b);
}

real tangent(real const &a)
{
    // The reduced argument of a real lies at least about 2^-514 from the pole unless it lies
    // on it, so a true tangent stays far below 2^600; the quotient by a zero sine is the
    // marker, or just below it when the cosine came out a little under one.
    static real const beyond_any_tangent = zil::ldexp(zil::real_one(), 600);
    real const t = zil::tan(a);
    return zil::abs(t) > beyond_any_tangent ? not_finite() : t;
}

} // namespace grammar
