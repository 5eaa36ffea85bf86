// The approximation run in chosen terms: the terms the options (or the symmetry of f) choose,
// their fixed coefficients in the output type, the solve and the layout it is printed in.
#pragma once

#include "terms/chosen_terms.h"
#include "engine/minimax.h"
#include "cli/run_settings.h"
#include "terms/term_choice.h"
#include "output/term_layout.h"

// False for the ordinary run in all powers up to the degree; otherwise the terms, with any
// fault in the options ending the run through fatal_error.
bool choose_terms(minimax_engine &engine, run_settings const &settings,
                  minimax_problem const &problem, term_choice *terms);

// The solve in the chosen terms. False, with the message in *result, when it fails; the caller
// then ends the run with that message, unless the terms were found rather than asked for
// (asked_for_terms), when the ordinary run says why instead.
bool solve_in_terms(minimax_engine &engine, minimax_problem const &problem,
                    term_choice const &terms, solve_observer *observer, chosen_result *result);
bool asked_for_terms(run_settings const &settings);

// The printed terms of a result: those fixed at 0 are no terms at all.
term_layout layout_of(term_choice const &terms);
