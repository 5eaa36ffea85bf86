// --continuous: a piece's polynomial through values it shares with its neighbours at their
// common ends, so that the table's function has no step where one piece hands over to the
// next. The piece's variable is x - lo, so that its value at its lower end is its constant
// coefficient in any arithmetic; the next piece's constant coefficient is then the value
// this piece's code computes at its upper end, so that both give the same value there.
#pragma once

#include "engine/minimax.h"
#include "formats/output_type.h"
#include "output/json_result.h"
#include "run/run_settings.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

struct piece_join
{
    zil::real lo, hi;        // the piece in x, values of the type
    bool left = false;       // whether the value at lo is shared (every piece but the first)
    bool right = false;      // the same at hi (every piece but the last)
    zil::real at_lo, at_hi;  // the shared values, values of the type
};

struct joined_piece
{
    bool ok = false;
    zil::String message;
    zil::array<zil::real> coefficients; // of (x - lo)^k, values of the type
    zil::real computed, printed, printed_at; // printed_at in x - lo
    zil::polynomial<zil::real> exact;        // before rounding, in x - lo
    zil::array<zil::real> reference;         // the solve's reference points, in x - lo
    int iterations = 0;
    double ms = 0; // of the solve and the measurements
    zil::array<zil::real> peaks; // of the error as printed, in x - lo, for its proof
    certified_figures certified; // --certify: the proof of the coefficients as they stand
    // Points in x - lo where a proof found the error above the measured one: sampled beside
    // the grids by the next solve and measurement of the piece. With ok false, missed says
    // that the proof found such a point, the last of features.
    zil::array<zil::real> features;
    bool missed = false;
};

// The best polynomial of the settings' degree on the piece among those that take the shared
// values at its ends, its coefficients rounded to the type (the constant at_lo exactly), and
// the error of the exact polynomial measured as a single run measures it.
joined_piece join_piece(minimax_engine &engine, run_settings const &settings,
                        piece_join const &join, solve_observer *observer,
                        zil::array<zil::real> const &features = {});
// The piece with the error of its coefficients as they stand measured on [lo, hi].
joined_piece printed_error(minimax_engine &engine, run_settings const &settings,
                           zil::real const &lo, zil::real const &hi, joined_piece const &piece);

// --certify: the proof of the piece's coefficients as they stand, by Horner's rule in x - lo on
// [0, hi - lo]; ok false, with a message, where the proof puts the error above the measured
// one (missed, with the point in features, for a solve that samples it) or finds it unbounded.
joined_piece certified_join(minimax_engine &engine, run_settings const &settings,
                            zil::real const &lo, zil::real const &hi, joined_piece const &piece);

// Horner's rule in the type, as the printed code computes it: t = x - centre, then
// c[k] + t * (...), each operation rounded (no fused multiply-add).
zil::real value_in_type(zil::array<zil::real> const &coefficients, zil::real const &x,
                        zil::real const &centre, output_type const &type);
