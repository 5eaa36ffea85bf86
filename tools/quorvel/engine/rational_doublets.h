// Near-cancelling pole-zero pairs of a rational function p / q (Froissart doublets): a zero of
// q, real or complex, with a zero of p close beside it and so small a residue that the pole
// hardly changes p / q on the range. Such a pair is no part of a best approximation: the
// function is, to within the pair's effect, one of a lower type, and printing it would put a
// pole beside a zero that rounding can tear apart.
#pragma once

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

struct complex_root
{
    zil::real re, im;
};

// Every complex zero of s (degree 1 or more), by the Aberth-Ehrlich iteration in the working
// precision on s in u = x / unit, so that the coefficients the iteration meets are of one
// size; the zeros in x.
zil::array<complex_root> polynomial_zeros(zil::polynomial<zil::real> const &s,
                                          zil::real const &unit);

struct doublet
{
    bool found = false;
    complex_root pole, zero;
    zil::real residue;  // |p(pole) / q'(pole)|
    zil::real distance; // |pole - zero|
};

// A pole of p / q with a zero of p within 2^-20 of the pole's size (at least the range's)
// from it, where the pole lies on [xmin, xmax] or its effect there, its residue over its
// distance from the range, is below `level` * 2^-20: a pair the fit does not need. Of several,
// the one of the smallest effect (a pole on the range first). found is false where there is
// none.
doublet find_doublet(zil::polynomial<zil::real> const &p, zil::polynomial<zil::real> const &q,
                     zil::real const &xmin, zil::real const &xmax, zil::real const &level);

// "x = 0.1234 + 0.5678i" and the like, `digits` significant digits.
zil::String root_text(complex_root const &z, int digits);
// "a near-cancelling pole-zero pair, the pole at x = ... and the zero at x = ... (residue ...):
// a Froissart doublet", for the messages and notes.
zil::String doublet_text(doublet const &d);
