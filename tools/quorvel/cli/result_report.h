// What the run prints once the engine has solved the problem: the result in the chosen form
// with its error figures, as code or as a JSON document, and with --plot the error picture.
#pragma once

#include "minimax.h"
#include "run_settings.h"

// Ends the program through fatal_error when a figure cannot be computed or the plot cannot
// be written; nothing reaches the result output before both are done.
void report_result(minimax_problem const &problem, minimax_result const &result,
                   run_settings const &settings);
