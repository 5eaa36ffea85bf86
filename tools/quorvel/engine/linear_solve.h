// Dense linear systems of the exchange: Gaussian elimination with partial pivoting (an LU
// factorisation applied to one right-hand side), in place of an explicit inverse.
#pragma once

#include "engine/matrix.h"
#include "engine/workers.h"

#include "zil/base/array.h"
#include "zil/math/real.h"

// Solves a x = b, overwriting a and b; x is left in b. False when a pivot is zero: the
// system is singular to the working precision. With a pool, the updates of the columns right
// of each pivot are shared among its workers while they are large enough to pay for the
// hand-over; every element sees the same operations in the same order either way, so the
// solution is the same to the last bit.
bool solve_in_place(matrix &a, zil::array<zil::real> &b, worker_pool *pool = nullptr);

// The levelled system of the exchange in the Chebyshev basis, w_j (sum_i c_i T_i(t_j)) -
// (-1)^j level = w_j f_j for j = 0 .. n + 1, solved in O(n^2) through interpolation rather
// than by elimination: the level makes the n + 1st divided difference of f_j + (-1)^j level /
// w_j vanish, and the polynomial interpolates those values. Needs ascending points and
// positive weights; false otherwise, or when the checks of its own rounding fail, and the
// caller then solves the system by elimination. c receives c_0 .. c_n. With a pool, many
// points are shared among its workers, with the same result.
bool solve_levelled_chebyshev(zil::array<zil::real> const &t, zil::array<zil::real> const &f,
                              zil::array<zil::real> const &w, zil::array<zil::real> &c,
                              zil::real &level, worker_pool *pool = nullptr);
