// --format json: the whole result as one JSON document for scripts and build systems, and a
// failure as a document with its message. Every real is a decimal string with 40 significant
// digits, since values may lie beyond the range of a JSON number as parsers read it.
#pragma once

#include "output/error_report.h"
#include "output/printed_forms.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/real.h"

#include <string>

// --target: the error asked for, each degree tried with its error (or why it has no result)
// and the degree chosen.
struct degree_trial_text
{
    int degree = 0;
    bool ok = false;
    zil::String message; // when there is no result
    zil::real error;
    bool as_printed = false; // the error of the rounded polynomial, or the minimax error
    int denominator = -1;    // q's degree for a rational type; -1: a polynomial
};

struct degree_search_text
{
    bool present = false;
    zil::String target_text;
    zil::real target;
    int chosen = 0;
    int chosen_denominator = -1; // as in each trial
    zil::array<degree_trial_text> tried;
};

// --certify: the proven figures of the function as printed, as 40-digit decimals rounded
// outwards, or why they could not be proven and where.
struct certified_figures
{
    bool present = false; // asked for
    bool certified = false;
    std::string lower, upper, evaluation, total; // evaluation and total empty where unproven
    int cells = 0;
    std::string reason, where;
    // The proven upper bound and evaluation bound as values, and in the header's few digits
    // (rounded up), for a table of pieces that states the worst of them; where unproven, the
    // evaluation's value is the marker and its text empty.
    zil::real upper_value, evaluation_value;
    std::string upper_figure, evaluation_figure;
};

struct run_description
{
    zil::String version;
    zil::String command;
    zil::String f_text;
    zil::String g_text; // empty without a weight
    zil::String xmin_text, xmax_text;
    zil::real xmin, xmax;
    int degree = 0; // of the computed polynomial
    printed_polynomial printed;
    error_figures figures;
    zil::array<zil::real> reference;
    int iterations = 0;
    bool rounded = false; // --rounded: the coefficients were chosen in the type
    degree_search_text degree_search;
    // A rational result p / q: printed's coefficients are p's and these q's (the constant one
    // exactly 1); the document lists them as "numerator" and "denominator".
    bool rational = false;
    int denominator_degree = 0;
    zil::array<printed_number> denominator;
    certified_figures certified;
};

// The exact value of a number of the type as a C hexadecimal literal, 0x1.<hex digits>p<e>
// with the fewest digits; "inf" or "-inf" for the marker.
zil::String hex_literal(zil::real const &v);

// Both end in a newline.
std::string json_result(run_description const &run);
std::string json_failure(zil::String const &version, zil::String const &command,
                         const char *message);
// --calc with --format json: the expression's text and its value's 40 digits.
std::string json_calculation(zil::String const &version, zil::String const &command,
                             const char *expression, const char *value);
