// Dense linear systems of the exchange: Gaussian elimination with partial pivoting (an LU
// factorisation applied to one right-hand side), in place of an explicit inverse.
#pragma once

#include "matrix.h"
#include "workers.h"

#include "zil/base/array.h"
#include "zil/math/real.h"

// Solves a x = b, overwriting a and b; x is left in b. False when a pivot is zero: the
// system is singular to the working precision. With a pool, the updates of the columns right
// of each pivot are shared among its workers while they are large enough to pay for the
// hand-over; every element sees the same operations in the same order either way, so the
// solution is the same to the last bit.
bool solve_in_place(matrix &a, zil::array<zil::real> &b, worker_pool *pool = nullptr);
