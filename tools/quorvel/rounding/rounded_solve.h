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
    // The weighted error is even about 0 (a symmetric range, f and the terms odd or even).
    bool even_error = false;
};

rounding::rounded_result round_minimax(minimax_problem const &problem,
                                       minimax_result const &minimax, output_type const &format,
                                       rounding_terms const &terms = {});
