// The approximation run in chosen terms: the terms the options (or the symmetry of f) choose,
// their fixed coefficients in the output type, the solve and the printed function.
#pragma once

#include "minimax.h"
#include "run_settings.h"
#include "term_choice.h"

// False for the ordinary run in all powers up to the degree; otherwise the terms, with any
// fault in the options ending the run through fatal_error.
bool choose_terms(run_settings const &settings, minimax_problem const &problem, term_choice *terms);

// Solves and prints, or ends the run with the failure. False, with nothing printed, when the
// terms were found rather than asked for and the solve failed: the ordinary run then says why.
bool run_in_terms(minimax_engine &engine, run_settings const &settings,
                  minimax_problem const &problem, term_choice const &terms,
                  solve_observer *observer);
