// What the run prints once the engine has solved the problem: the result in the chosen form
// with its error figures, as code or as a JSON document, and with --plot the error picture.
#pragma once

#include "output/json_result.h"
#include "engine/minimax.h"
#include "output/printed_function.h"
#include "cli/run_settings.h"
#include "output/term_layout.h"

#include <cstdio>

// Whether two expression texts are the same but for spaces and tabs: a weight that is f
// itself makes the error relative.
bool same_text(zil::String const &a, zil::String const &b);

// f holds the header, the name, the type and the rounded monomial coefficients; the report
// adds the form and the error lines and writes it, or the JSON document, to out. Ends the
// program through fatal_error when the plot cannot be written or a coefficient of the form
// lies beyond the type; nothing reaches out before that. The measurements run on the engine's
// workers.
// terms: the chosen terms the result is printed in, or null for the form of the settings;
// search: what --target tried, for the JSON document (its lines went to standard error).
void report_result(minimax_engine &engine, minimax_problem const &problem,
                   minimax_result const &result, run_settings const &settings, printed_function &f,
                   FILE *out, term_layout const *terms = nullptr,
                   degree_search_text const &search = {});
