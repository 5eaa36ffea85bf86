// The grids of the engine's scans: Chebyshev points in t in [-1, 1], how many for a degree,
// how many of their peaks a scan refines, and the map from t back to x.
#pragma once

#include "engine/problem.h"

#include "zil/base/array.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

// The degree the problem asks for: what its grids are made for.
int top_power(minimax_problem const &problem);

// The number of intervals of the scans' grid for a polynomial of degree n.
int scan_grid_count(int n);

// How many of the sampled peaks of an error over `samples` + 1 points a scan refines: all
// that a resolved function can have (a wave needs three samples or more to a period), and for
// a polynomial of degree n no fewer than a near-best error's n + 2 and some to spare.
int peak_limit(int samples, int n);

// The sample points of the engine's scans in t: n + 1 Chebyshev points of the second kind,
// cos(pi i / n) in ascending order, exactly symmetric, with -1, 1 and (n even) 0 exact.
zil::array<zil::real> chebyshev_grid(int n);

// p(t) as a polynomial in x, for t = (x - center) / half on [xmin, xmax].
zil::polynomial<zil::real> polynomial_in_x(zil::polynomial<zil::real> const &p,
                                           zil::real const &xmin, zil::real const &xmax);
