// What the command line records for the approximation run.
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
    zil::String xmin_text = "-1";
    zil::String xmax_text = "1";
    int degree = 0; // 0: none given, the solver keeps its default
    output_type type = double_output;
    bool show_stats = false;
    bool show_progress = false;
    // No "Iteration: N" counter on standard error.
    bool quiet = false;
    // Where the result goes: empty (or "-") for standard output.
    zil::String output_path;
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
    bool json = false;     // --format json: a JSON document instead of the function
    zil::String plot_path; // --plot: where the SVG goes; empty for none
    zil::String command;   // the command line as typed, for the report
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
    // --target: the error the degree is chosen for; empty when none was given.
    zil::String target_error_text;
};
