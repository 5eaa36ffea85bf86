// What the command line records for the approximation run.
#pragma once

#include "output_type.h"

#include "zil/base/string.h"

struct run_settings
{
    zil::String xmin_text = "-1";
    zil::String xmax_text = "1";
    int degree = 0; // 0: none given, the solver keeps its default
    output_type type = double_output;
    bool show_stats = false;
    bool show_progress = false;
    // --rounded: coefficients exactly representable in the type.
    bool rounded = false;
    // --target: the error the degree is chosen for; empty when none was given.
    zil::String target_text;
};
