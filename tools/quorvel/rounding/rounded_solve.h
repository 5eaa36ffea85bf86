// The engine's minimax result turned into coefficients the output type holds exactly: the
// bridge from a solved problem to the rounding searches, with the engine's own measure of the
// weighted error as the judge of every candidate.
#pragma once

#include "engine/minimax.h"
#include "rounding/rounded_coefficients.h"
#include "formats/type_steps.h"

// Which coefficients are chosen: by default every power of the problem (0..degree when it
// lists none).
struct rounding_terms
{
    zil::array<int> free_powers;      // empty: the problem's powers
    zil::polynomial<zil::real> fixed; // given coefficients, already in the type
    // Free powers printed in double-double, re-solved around the others rather than searched.
    zil::array<int> continuous_powers;
    // The weighted error is even about 0 (a symmetric range, f and the terms odd or even).
    bool even_error = false;
};

// The zeros of the weight that a result prints as factors (x - r)^k, the quotient's
// coefficients in its literals, so that the printed function vanishes there as f does: those
// where the minimax polynomial itself vanishes to the zero's order (under a weight that
// vanishes where f does not, exp(x) under x - 0.5, p meets f(a) there and no factor divides
// it), at points other than 0 (where the literals meet them as exact zeros) that the type
// holds exactly.
struct carried_factors
{
    zil::array<zil::real> zeros;
    zil::array<int> orders;
};
carried_factors printed_factors(minimax_result const &result, output_type const &type);

// Where the result prints factors, the coefficients chosen are those of the quotient; the
// polynomial returned is the factors times it, expanded.
rounding::rounded_result round_minimax(minimax_problem const &problem,
                                       minimax_result const &minimax, output_type const &format,
                                       rounding_terms const &terms = {});
