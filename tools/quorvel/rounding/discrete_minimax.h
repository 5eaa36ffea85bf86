// The best corrections of some coefficients on a grid: given residuals r_i and columns a_ij
// (the effect of one unit of correction j at point i), the d that minimises
// max_i |r_i + sum_j d_j a_ij|, by the exchange algorithm on the grid's points. The columns
// are the basis of a polynomial's free terms, scaled to one unit in the last place of each
// coefficient, so the d come out in units in the last place.
#pragma once

#include <vector>

namespace rounding {

struct correction
{
    bool ok = false;
    std::vector<double> d;
    double level = 0; // the largest |r + a d| over the grid
};

// columns[j] holds a_ij for every grid point i; the points are in ascending order. Fails
// (ok = false) where the columns are not a Haar system on the grid, for example odd powers
// on an interval symmetric about 0.
// The exchange stops once the largest error is within `tolerance` (relative) of the level.
correction best_correction(std::vector<double> const &r,
                           std::vector<std::vector<double>> const &columns,
                           double tolerance = 1e-9);

// The same with the effects of a point side by side: a_ij at effects[i * k + j].
correction best_correction(std::vector<double> const &r, std::vector<double> const &effects, int k,
                           double tolerance);

} // namespace rounding
