// Searches for representable coefficients on a residual grid: the walk over neighbouring
// representable values, and the rounding of one coefficient after another with the others
// re-solved between the steps.
#pragma once

#include "rounding/residual_grid.h"
#include "formats/type_steps.h"

namespace rounding {

// Free coefficients and their residuals on a grid, with the largest residual.
struct candidate
{
    std::vector<zil::real> c;
    std::vector<double> r;
    double peak = 0;
};

candidate make_candidate(residual_grid const &grid, std::vector<zil::real> const &c);

// A direction of the walk: an exact change of the coefficients and, in double, its effect on
// every residual of the grid.
struct direction
{
    std::vector<zil::real> delta;
    std::vector<double> effect;
};

direction make_direction(residual_grid const &grid, std::vector<zil::real> const &delta);

// Moves along one direction by one or two steps, or along two directions by one step each,
// always taking the move that lowers the largest residual most while every coefficient stays
// representable, until no move lowers it.
void neighbour_walk(residual_grid const &grid, output_type const &format,
                    std::vector<direction> const &directions, candidate &x);

// Rounds the coefficients one at a time in the given order, both representable neighbours of
// each kept as branches and the free rest re-solved on the grid after each choice; the
// `width` branches with the smallest re-solved error survive each step. The start holds the
// continuous coefficients (those with movable[j] false are already final).
candidate round_in_order(residual_grid const &grid, output_type const &format,
                         std::vector<int> const &order, std::vector<bool> const &movable,
                         candidate const &start, int width);

// Branch and bound over the coefficients in the given order, on the grid: each coefficient
// takes the representable values, outward from its optimum with the later ones free, whose
// re-solved peak stays below the best found, the most promising first, until `budget`
// re-solves are spent. Starts from `best` (the best polynomial known) and returns the best
// found; `floor` bounds every peak from below (the minimax error).
candidate bounded_rounding(residual_grid const &grid, output_type const &format,
                           std::vector<int> const &order, std::vector<bool> const &movable,
                           std::vector<double> const &sensitivity, candidate const &start,
                           candidate const &best, double floor, int budget);

// The continuous optimum of the coefficients with free[j] true, the others held: the
// coefficients move by the best correction on the grid, levelled to `tolerance`. False where
// it cannot be found.
bool resolve_free(residual_grid const &grid, std::vector<bool> const &free, candidate &x,
                  double tolerance = 1e-9);

} // namespace rounding
