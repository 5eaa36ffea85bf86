// What a run gives once the engine has solved its problem: the coefficients in the output type,
// the function in its printed form with its error figures, as code in the target language or as
// a JSON document, and with --plot the picture of the errors. The measurements run on the
// engine's workers.
#pragma once

#include "engine/minimax.h"
#include "output/json_result.h"
#include "output/term_layout.h"
#include "run/run_result.h"
#include "run/run_settings.h"

// Fails where a coefficient lies beyond the type, or beyond it in the form printed.
// terms: the chosen terms the result is printed in, or null for all powers up to its degree;
// search: what --target tried, which the result carries and the JSON document states; note: a
// line for the header where --rounded printed the minimax coefficients rounded to nearest
// (empty for none).
run_result report_result(minimax_engine &engine, minimax_problem const &problem,
                         minimax_result const &result, run_settings const &settings,
                         term_layout const *terms, degree_search_text const &search,
                         zil::String const &note = zil::String());

// What every JSON document of a run states whatever was solved: the version and command, f, g
// and the range, the printed function and its figures, --rounded. The solve's own fields
// (degree, reference, iterations, a rational's denominator) are the caller's.
run_description describe_run(minimax_problem const &problem, run_settings const &settings,
                             printed_polynomial const &printed, error_figures const &e);
