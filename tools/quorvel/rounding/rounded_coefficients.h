// Coefficients that survive rounding: from the minimax coefficients of a problem, a set of
// coefficients exactly representable in a binary format whose polynomial, exactly as it
// stands, has a small weighted error -- usually much smaller than that of the minimax
// coefficients rounded one by one.
#pragma once

#include "rounding/residual_grid.h"
#include "formats/type_steps.h"

#include "zil/base/string.h"

namespace rounding {

struct rounding_problem
{
    real_map f;
    real_map g; // empty: absolute error
    zil::real xmin, xmax;
    std::vector<int> powers;          // the free powers, ascending
    zil::polynomial<zil::real> fixed; // terms whose coefficients are given (representable)
    // The factors (x - r)^k that multiply the free terms, empty for none: the free powers are
    // then those of the quotient, whose coefficients are the ones printed and chosen.
    zil::polynomial<zil::real> factor;
    std::vector<zil::real> minimax;   // the minimax coefficient of each free power
    zil::real minimax_error;          // its maximum weighted error
    std::vector<zil::real> hints;     // points worth sampling, such as the minimax reference
    // The weighted error of every candidate is even about 0 (xmin = -xmax, f and the free and
    // fixed powers all odd or all even, |g| even): [0, xmax] tells all.
    bool even_error = false;
    output_type format = double_output;
    // Per free power (empty: none), whether it is printed in double-double: its 2^-106 is as
    // fine as continuous beside the others, so it is re-solved around them, not searched.
    std::vector<bool> continuous;
};

// The global maximum of the weighted error of a polynomial over the interval.
struct measured_error
{
    bool ok = false;
    zil::String message;
    zil::real value;
    zil::real x;
    std::vector<zil::real> peaks; // the local maxima of the error, the largest among them
};
using error_measure = std::function<measured_error(zil::polynomial<zil::real> const &)>;

struct rounded_result
{
    bool ok = false;
    zil::String message;
    zil::polynomial<zil::real> p; // the fixed terms and the chosen free coefficients
    zil::real error;              // its weighted error, as measured
    // The same measure for the minimax coefficients rounded to nearest one by one.
    zil::real plain_error;
    // No polynomial of the search measured better than those: p is theirs.
    bool plain = false;
};

rounded_result round_coefficients(rounding_problem const &problem, error_measure const &measure);

} // namespace rounding
