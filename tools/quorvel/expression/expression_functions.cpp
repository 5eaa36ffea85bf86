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
    // Every finite argument is reduced exactly, so no real lies on a pole: the tangent of a
    // real is always a finite number, however close to a pole (tan(pi/2) of the stored pi is
    // about -2.57e153), and only a marker argument gives the marker.
    return zil::tan(a);
}

} // namespace grammar
