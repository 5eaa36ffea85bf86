// Dense linear systems of the exchange: Gaussian elimination with partial pivoting (an LU
// factorisation applied to one right-hand side), in place of an explicit inverse.
#pragma once

#include "matrix.h"

#include "zil/base/array.h"
#include "zil/math/real.h"

// Solves a x = b, overwriting a and b; x is left in b. False when a pivot is zero: the
// system is singular to the working precision.
bool solve_in_place(matrix &a, zil::array<zil::real> &b);
