// The measurement of a polynomial's weighted error over a problem's range (see
// error_measure.cpp): dense sampling on the problem's grid and the points packed around the
// weight's dips, then local refinement of the sampled peaks, in 512 bits.
#pragma once

#include "engine/problem.h"
#include "engine/workers.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"

// The global maximum of |p - f| / |g| sampled on chebyshev_grid(count) mapped to the range (on
// the workers of `pool` when given). `grid`, when given, holds f and g at those points (a
// solve's samples, whose packed points count even where its grid is another); `hints`, when
// given, say where the peaks are expected (the exchange's refined peaks of the same
// polynomial, or those of a polynomial close to p); `record`, when given and no grid is,
// receives f and g at those points as a grid for the next measurement of the same f and g.
error_peak measure_error(zil::polynomial<zil::real> const &p, minimax_problem const &problem,
                         worker_pool *pool, int count, sampled_values const *grid,
                         peak_hints const *hints = nullptr, sampled_values *record = nullptr);
