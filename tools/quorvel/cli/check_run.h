// --check FILE: the proven figures of a polynomial someone wrote (a function quorvel printed, or
// its coefficients one per line), for the usual f, g, range and type, beside the best of its
// degree, which is solved for the comparison.
#pragma once

#include "cli/approximation_run.h"

// What --check cannot take; ends the program through fatal_error on one of them.
void refuse_check_options(run_settings const &settings);

// The settings checked, f and g given. Returns the exit status, or ends the program through
// fatal_error.
int run_check(minimax_engine &engine, run_settings const &settings, front_settings const &front);
