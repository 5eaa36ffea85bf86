// The run of a rational type (-d M/N): the powers of p and q from the options, the solve on the
// engine, p and q rounded to the type with q's constant coefficient exactly 1, the error of the
// function as printed with the bound of its evaluation, and the code or the JSON document.
#pragma once

#include "engine/minimax.h"
#include "run/run_result.h"
#include "run/run_settings.h"

// `problem` holds the range, f and g as the ordinary run read them.
run_result approximate_rational(minimax_engine &engine, minimax_problem const &problem,
                                run_settings const &settings, solve_observer *observer);
