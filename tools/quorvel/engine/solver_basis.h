// The Chebyshev basis of the solver's linear systems: filling the basis columns of a matrix,
// applying an inverse to the right-hand side, and turning basis coefficients into a polynomial.
#pragma once

#include "matrix.h"

#include "zil/base/array.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

namespace solver_basis {

// Column i = 0..n of m, row j: T_i(points[j]), by Horner's rule on T_i's coefficients.
void fill_chebyshev_columns(matrix &m, zil::array<zil::real> const &points, int n);

// The first `count` entries of inv * rhs, each sum formed from zero with j ascending.
zil::array<zil::real> solve(matrix const &inv, zil::array<zil::real> const &rhs, int count);

// The sum of c[i] * T_i, added term by term to the zero polynomial.
zil::polynomial<zil::real> combine_chebyshev(zil::array<zil::real> const &c);

} // namespace solver_basis
