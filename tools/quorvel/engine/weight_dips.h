// The weight's dips: samples of |g| far below the largest that may touch zero between the
// samples. One classification serves the first look (which makes the zeros among them factors
// of the polynomial) and the measurement of a polynomial on samples of its own (which packs
// points around the rest); a dip that is no zero gets points packed around it, since the
// weighted error's lobes there are as narrow as the dip. Costs: a Brent search of the bottom
// per dip, a few evaluations for a corner, and the packed points' values, on the workers.
#pragma once

#include "engine/problem.h"
#include "engine/search.h"
#include "engine/workers.h"

#include "zil/base/array.h"
#include "zil/math/real.h"

// A dip of |g| to a small value that is no zero, with the samples beside it.
struct weight_dip
{
    zil::real x, lo, hi;
};

// What sample i of the weight's samples shows.
struct dip_look
{
    bool dips = false;   // a dip, with its bottom and neighbours in `dip`
    bool failed = false; // g is not finite at bottom.x
    // The bottom is below the rounding of the weight's size: a zero, unless the values there
    // level out rather than fall towards a point.
    bool below = false;
    // g meets zero at a corner of the bottom (abs(x) where no sample falls on 0), at corner.
    bool corner = false;
    search::point bottom;
    weight_dip dip;
    zil::real corner_x;
};

// Sample i of |g| (grid.g, scale its largest), with no zero on it and no change of sign beside
// it (that zero is the change's): a dip or not, and where it bottoms out.
dip_look classify_dip(minimax_problem const &problem, sampled_values const &grid, int64_t i,
                      zil::real const &scale);

// Around each dip, points at distances falling by sqrt 2 from the nearest sample inwards, for
// as long as |g| still falls towards the dip and three steps beyond; the `extra` points join
// them. Into grid.near_x with f and g there; false, with the point, where one is not finite.
bool pack_close_points(minimax_problem const &problem, worker_pool *pool,
                       zil::array<weight_dip> const &dips, zil::array<zil::real> const &extra,
                       sampled_values &grid, zil::real &bad);
