// The program's main loop once the options are read: range and argument checks, the solver's
// iterations with their counter, and the final C function.
#pragma once

#include "remez_solver.h"
#include "run_settings.h"

// positional: the index in argv of the first positional argument.
int run_approximation(remez_solver &solver, run_settings const &settings, int argc, char **argv,
                      int positional);
