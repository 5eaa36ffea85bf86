// A piecewise function as printed: a table of small polynomials, each in its own variable
// x - centre, the code that finds the piece of x, and the header that states the worst error
// over all pieces. Written in C, GLSL or Rust, or as a JSON document.
#pragma once

#include "formats/output_type.h"
#include "formats/type_rounding.h"
#include "output/error_report.h"
#include "output/json_result.h"
#include "output/printed_forms.h"
#include "output/printed_language.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <cstdint>
#include <string>

struct printed_piece
{
    zil::real lo, hi;                   // the piece's ends in x; inner ends are values of the type
    zil::real centre;                   // a value of the type, near the middle
    zil::array<zil::real> coefficients; // of (x - centre)^k, k = 0..degree, values of the type
    zil::real computed;                 // the computed polynomial's largest weighted error
    zil::real printed;                  // the same for the coefficients as printed
    zil::real printed_at;               // where, in x
    // The literals of lo, centre and the coefficients, as write_literals leaves them; a
    // literal costs tens of microseconds, so a run writes each piece's where it solved it.
    zil::String lo_text, centre_text;
    zil::array<zil::String> coefficient_texts;
    // What --plot and --stats show beside: the computed polynomial and its reference points,
    // in x - centre, the exchange's iterations and the milliseconds of the piece's solves.
    zil::polynomial<zil::real> exact;
    zil::array<zil::real> reference;
    int iterations = 0;
    double ms = 0;
    // --certify: the proof of the piece's polynomial as printed on [lo - centre, hi - centre],
    // the variable t a value of the type there.
    certified_figures certified;
};

struct printed_pieces
{
    zil::String name;
    output_type type = double_output;
    target_language target;
    literal_style literals = literal_style::decimal;
    // How each piece is evaluated in t = x - centre: Horner's rule or Estrin's scheme, each
    // product and the sum that takes it fused with fma.
    print_form form = print_form::horner;
    bool fma = false;
    zil::String f_text, g_text; // g_text empty without a weight
    zil::String xmin_text, xmax_text;
    int degree = 0;
    error_kind kind = error_kind::absolute;
    zil::array<printed_piece> pieces;
    // The index is (x - base) * scale, both values of the type, then corrected against the
    // table of the pieces' lower ends, so that rounding never picks a neighbour.
    zil::real base, scale;
    // Pieces of unequal widths (--split where the error is): the range in cells of the
    // narrowest width, the index above a cell's, and here the piece that holds each cell;
    // empty where the pieces are the cells.
    zil::array<int> piece_of;
    zil::real xmin, xmax; // the range as the run read it
    zil::String version, command;
    zil::String target_text; // --split: the target reached; empty otherwise
    // --continuous: the pieces meet at their ends; free_printed is the worst error as printed
    // of the free pieces on the same ends, which the header sets beside the table's.
    bool continuous = false;
    zil::real free_printed;
};

// The piece's literals in the type (the text literal_text gives, before any suffix).
void write_literals(printed_piece *piece, output_type const &type, literal_style literals);

// The piece whose printed error is the largest.
int64_t worst_piece(printed_pieces const &p);
// The proofs of the pieces taken together (--certify): the pieces with the worst proven upper
// bound and evaluation bound (-1 for the latter where a piece has none), or the first piece
// that no proof bounds; the cells of all proofs, and the pieces whose t = x - centre the type
// rounds.
struct certified_pieces
{
    bool present = false;
    int64_t unproven = -1, upper = -1, evaluation = -1;
    int cells = 0;
    int64_t rounded_variable = 0, first_rounded = -1;
};
certified_pieces proofs_of(printed_pieces const &p);
// Whether the type computes t = x - centre exactly for every x of the piece that the type
// holds, so that a proof in t is one of the code as printed: x - centre always fits the type's
// digits (a centre of 0, or x within a factor 2 of it, and somewhat beyond). False where some
// x may round, or lies too near 0.
bool exact_variable(printed_piece const &piece, output_type const &type);
// The bytes of the tables the function holds: coefficients, centres and lower ends, and the
// piece of each cell where there is that table.
int64_t table_bytes(printed_pieces const &p);
// The function in its language, header first.
std::string pieces_code(printed_pieces const &p);
// The JSON document: the run, the worst error and every piece with its range, coefficients
// and errors.
std::string pieces_json(printed_pieces const &p);
