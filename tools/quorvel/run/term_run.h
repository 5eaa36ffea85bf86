// The approximation run in chosen terms: the terms the options (or the symmetry of f) choose,
// their fixed coefficients in the output type, the solve and the layout it is printed in.
#pragma once

#include "engine/minimax.h"
#include "output/term_layout.h"
#include "run/run_result.h"
#include "run/run_settings.h"
#include "terms/chosen_terms.h"
#include "terms/term_choice.h"

// What the options, or the symmetry of f, choose for a solve at the problem's degree.
struct term_decision
{
    bool in_terms = false; // false: the ordinary run in all powers up to the degree
    term_choice terms;
    // A fault in the options (terms that cannot be, a fixed value that is no number of the
    // type) fails the run: ok false, with its message.
    run_result fault = run_passed();
};

term_decision choose_terms(minimax_engine &engine, run_settings const &settings,
                           minimax_problem const &problem);

// VALUE of --fix: a constant expression, rounded to the output type, in *value.
run_result fixed_value(zil::String const &text, output_type const &type, zil::real *value);

// The solve in the chosen terms. False, with the message in *result, when it fails; the caller
// then fails the run with that message, unless the terms were found rather than asked for
// (asked_for_terms), when the ordinary run says why instead.
bool solve_in_terms(minimax_engine &engine, minimax_problem const &problem,
                    term_choice const &terms, solve_observer *observer, chosen_result *result);
bool asked_for_terms(run_settings const &settings);

// The printed terms of a result: those fixed at 0 are no terms at all.
term_layout layout_of(term_choice const &terms);
