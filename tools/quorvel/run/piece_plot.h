// --plot of a piecewise run: every piece's weighted error, of its computed polynomial and as
// printed, on one picture over the whole range, each piece's curve apart from the next's and
// the ends between pieces marked.
#pragma once

#include "engine/minimax.h"
#include "output/printed_pieces.h"
#include "run/run_settings.h"

#include <string>

// The pieces' exact polynomials and reference points as the run left them in the table.
std::string pieces_plot(minimax_engine &engine, run_settings const &settings,
                        printed_pieces const &pieces);
