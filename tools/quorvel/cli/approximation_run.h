// The program's main loop once the options are read: range and argument checks, the engine's
// solve with its counter, and the final C function.
#pragma once

#include "engine/minimax.h"
#include "cli/run_settings.h"

// positional: the index in argv of the first positional argument.
int run_approximation(minimax_engine &engine, run_settings const &settings, int argc, char **argv,
                      int positional);
