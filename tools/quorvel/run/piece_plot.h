// --plot of a piecewise run: every piece's weighted error, of its computed polynomial and as
// printed, on one picture over the whole range, each piece's curve apart from the next's and
// the ends between pieces marked.
#pragma once

#include "engine/minimax.h"
#include "output/printed_pieces.h"
#include "run/run_settings.h"

#include "zil/math/polynomial.h"

#include <string>
#include <vector>

// exact[i]: piece i's computed polynomial in x - centre; reference[i]: its reference points in
// the same variable (empty where the solve has none to show).
std::string pieces_plot(minimax_engine &engine, run_settings const &settings,
                        printed_pieces const &pieces,
                        std::vector<zil::polynomial<zil::real>> const &exact,
                        std::vector<zil::array<zil::real>> const &reference,
                        zil::real const &xmin, zil::real const &xmax);
