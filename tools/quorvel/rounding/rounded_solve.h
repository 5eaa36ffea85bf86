// The engine's minimax result turned into coefficients the output type holds exactly: the
// bridge from a solved problem to the rounding searches, with the engine's own measure of the
// weighted error as the judge of every candidate.
#pragma once

#include "minimax.h"
#include "rounded_coefficients.h"
#include "type_steps.h"

// fixed: terms whose coefficients are given, already in the format; the other powers of the
// problem (0..degree when it lists none) are chosen.
rounding::rounded_result round_minimax(minimax_problem const &problem,
                                       minimax_result const &minimax, output_type const &format,
                                       zil::polynomial<zil::real> const &fixed = {});
