// One approximation run as a library call: settings in, a run_result out. Every fault of the
// settings, of the texts and of the solve is a failure in the result, with the message the tool
// prints; nothing is written to the terminal or to a file, and the process is never ended.
#pragma once

#include "engine/expression_function.h"
#include "engine/minimax.h"
#include "output/term_layout.h"
#include "run/run_result.h"
#include "run/run_settings.h"
#include "terms/term_choice.h"

// The checks that need neither f nor g: the language, type and name go together, and the
// range is two constants, xmin below xmax.
run_result check_settings(run_settings const &settings);
// --target's text: a constant, positive and finite, into *target.
run_result read_target(zil::String const &text, zil::real *target);
// f, and g where one is given, parse.
run_result check_functions(run_settings const &settings);

// What a successful run keeps of its solve, so that its result can be printed again in another
// language, form or name without solving again. f and g stay where the problem points to them:
// a kept run is neither copied nor moved.
struct kept_run
{
    kept_run() = default;
    kept_run(kept_run const &) = delete;
    kept_run &operator=(kept_run const &) = delete;

    bool present = false; // whether the run that filled it succeeded
    run_settings settings;
    expression_function f, g;
    minimax_problem problem; // at the degree solved
    minimax_result result;   // the rounded polynomial in place of the computed one with --rounded
    bool in_terms = false;
    term_layout layout;
    degree_search_text search;
    zil::String rounding_note; // the header's line where --rounded kept the nearest rounding
};

// The whole run: both checks, in that order, then the solve at the degree (or, with --target,
// the search for the smallest degree that reaches the target), the rounding of --rounded, and
// the measurement of the function as printed, on the engine's workers. `observer`, when given,
// follows each solve; where it asks to stop, the run fails with "cancelled". `kept`, when
// given, receives the solve of a run that succeeds.
run_result approximate(minimax_engine &engine, run_settings const &settings,
                       solve_observer *observer = nullptr, kept_run *kept = nullptr);

// The kept run printed with other output settings (language, form, name, JSON, plot; the
// function, range, type and terms stay the run's): checked as a run checks them, then measured
// and printed as the run would have printed it.
run_result print_again(minimax_engine &engine, kept_run const &kept, run_settings const &settings);
