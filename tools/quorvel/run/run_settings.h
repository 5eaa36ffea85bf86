// What an approximation run is asked to do: the function and its weight as texts, the range,
// the degree or the target error, the terms, and the printed result's type, language and form.
#pragma once

#include "formats/coefficient_format.h"
#include "formats/fixed_point.h"
#include "formats/output_type.h"
#include "output/printed_forms.h"
#include "output/printed_language.h"
#include "terms/term_choice.h"

#include "zil/base/string.h"

struct run_settings
{
    // f and the weight g as typed; `weighted` says whether g was given at all (an empty text
    // is a weight, one that does not parse).
    zil::String f_text;
    zil::String g_text;
    bool weighted = false;
    zil::String xmin_text = "-1";
    zil::String xmax_text = "1";
    int degree = 0; // 0: none given, the solver keeps its default
    // -d M/N: the degree of the denominator of a rational result; -1 for a polynomial.
    int denominator = -1;
    output_type type = double_output;
    zil::String name = "f";
    target_language target;
    // Whether --glsl-version was given, which only GLSL output can use.
    bool glsl_version_given = false;
    // --odd, --even or --terms; with none of them the terms are 0..degree, unless f is found
    // odd or even on a range symmetric about 0.
    enum class term_option { none, odd, even, list } terms = term_option::none;
    zil::array<int> term_powers; // --terms
    zil::array<fix_text> fixes;  // --fix, in command-line order; the last one of a power counts
    print_form form = print_form::horner;
    literal_style literals = literal_style::decimal; // --literals
    bool json = false;   // --format json: a JSON document instead of the function
    bool plot = false;   // --plot: the picture of the errors too
    bool plot_log = false; // --plot-scale log: the picture's errors by decades
    zil::String command; // the command line as typed, for the report
    // --rounded: coefficients exactly representable in the type.
    bool rounded = false;
    // --fma: products and the sums that take them as fused multiply-adds.
    bool fma = false;
    // --formats or --double-double: the format of each coefficient, which also sets the type of
    // the arithmetic; empty for the type's own.
    format_list formats;
    // --result d: a double-double function returns hi + lo rounded rather than the pair.
    bool pair_result = true;
    bool result_given = false;
    // --fixed: the fixed-point format of x, the coefficients and the result; none when absent.
    fixed_format fixed;
    // --certify: the proven figures of the function as printed, in the header and the JSON
    // document; --certificate also a Gappa script of its evaluation (certificate_script).
    bool certify = false;
    bool certificate = false;
    // --target: the error the degree is chosen for; empty when none was given.
    zil::String target_error_text;
    // --pieces: the range split into this many equal pieces, one polynomial in x - centre
    // each; 0 for one polynomial over the whole range. --split: as many pieces, by repeated
    // halving, as --target needs at the degree given.
    int pieces = 0;
    bool split = false;
    // --continuous: neighbouring pieces take the same value, in the type, at their common end.
    bool continuous = false;
};
