// A piecewise run: the range split into pieces (a number given, or as many as a target needs),
// each solved as a run of its own in its own variable x - centre, and printed as one function
// with a table of coefficients.
#pragma once

#include "engine/minimax.h"
#include "output/printed_pieces.h"
#include "run/run_result.h"
#include "run/run_settings.h"

#include "zil/base/string.h"

// The most pieces a table holds, and --split tries.
constexpr int max_pieces = 1 << 16;

// f's text with every x as (x + (centre)): the function of the piece's own variable.
zil::String shifted_text(zil::String const &text, zil::String const &centre);

// The run of --pieces or --split; xmin and xmax are the range as the run read it.
run_result approximate_pieces(minimax_engine &engine, run_settings const &settings,
                              zil::real const &xmin, zil::real const &xmax,
                              solve_observer *observer);

// The table of a piecewise run printed again with other output settings (the language, the
// name, JSON, the picture), checked as a run checks them.
run_result print_pieces_again(minimax_engine &engine, printed_pieces const &table,
                              run_settings const &settings);
