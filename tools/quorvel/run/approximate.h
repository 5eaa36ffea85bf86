// One approximation run as a library call: settings in, a run_result out. Every fault of the
// settings, of the texts and of the solve is a failure in the result, with the message the tool
// prints; nothing is written to the terminal or to a file, and the process is never ended.
#pragma once

#include "engine/minimax.h"
#include "run/run_result.h"
#include "run/run_settings.h"

// The checks that need neither f nor g: the language, type and name go together, and the
// range is two constants, xmin below xmax.
run_result check_settings(run_settings const &settings);
// f, and g where one is given, parse.
run_result check_functions(run_settings const &settings);

// The whole run: both checks, in that order, then the solve at the degree (or, with --target,
// the search for the smallest degree that reaches the target), the rounding of --rounded, and
// the measurement of the function as printed, on the engine's workers. `observer`, when given,
// follows each solve.
run_result approximate(minimax_engine &engine, run_settings const &settings,
                       solve_observer *observer = nullptr);
