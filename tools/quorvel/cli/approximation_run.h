// The program's approximation run once the options are read: the run's own checks, the -o file,
// the counter while the engine works, then what the run gives on standard output or in the
// files, or its failure as the program's error.
#pragma once

#include "engine/minimax.h"
#include "run/run_result.h"
#include "run/run_settings.h"

#include "zil/base/string.h"

// What the front end does around a run: where its results go, and what the terminal shows
// while it works.
struct front_settings
{
    zil::String output_path;      // -o: empty (or "-") for standard output
    zil::String plot_path;        // --plot: where the SVG goes; empty for none
    zil::String certificate_path; // --certificate: where the Gappa script goes; empty for none
    zil::String check_path;       // --check: the file of the polynomial to check; empty for none
    bool show_stats = false;
    bool show_progress = false;
    bool quiet = false;      // no "Iteration: N" counter on standard error
    bool type_given = false; // --float, --double or --long-double
};

// The checks of the settings that come before the arguments are counted; a JSON run's
// standard output is diverted first. Ends the program through fatal_error on a fault.
void check_run_settings(run_settings const &settings);

// A run's failure as the program's error, after the parser's diagnostic where it has one.
void end_on_failure(run_result const &r);

// The run of settings that hold f and g; returns the exit status, or ends the program through
// fatal_error.
int run_approximation(minimax_engine &engine, run_settings const &settings,
                      front_settings const &front);
