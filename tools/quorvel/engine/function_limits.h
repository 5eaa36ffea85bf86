// Values of f and g where a solve needs them. A function that is not finite at a point may
// still have a finite limit there from inside the range, as sin(x)/x at 0: the value used is
// then that limit, formed from nearby points inside the range and accepted only where the
// estimates from two distances (and from both sides, inside the range) agree to far below
// any output tolerance. Poles, jumps and log at 0 have no such limit and stay not finite.
#pragma once

#include "engine/problem.h"

#include "zil/math/real_special.h"

// A value that is not finite, as the engine hands it on: real's marker.
inline zil::real not_finite()
{
    return zil::real_marker();
}

// True for a value that only arithmetic on the marker reaches (1e165 - 10/0).
bool beyond_any_value(zil::real const &v);

// f(x), or its limit at x from inside [lo, hi]; the marker when neither is finite. An exact
// zero whose neighbours tend to a value clearly away from zero is taken as that limit too: it
// is what an arithmetic without not-a-number makes of 0 / 0.
zil::real finite_value(real_function const &f, zil::real const &x, zil::real const &lo,
                       zil::real const &hi);

// The limit alone: the marker where it does not exist, with the size of f a little way off
// in `scale`.
zil::real limit_at(real_function const &f, zil::real const &x, zil::real const &lo,
                   zil::real const &hi, zil::real &scale);
