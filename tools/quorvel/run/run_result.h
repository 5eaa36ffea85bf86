// What a run gives back: the printed result, or why there is none, as a value. Nothing of a run
// reaches the terminal or a file; the front end decides where each part goes.
#pragma once

#include "expression/expression.h"
#include "output/error_report.h"
#include "output/json_result.h"
#include "output/printed_forms.h"
#include "output/printed_pieces.h"

#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <string>

struct run_result
{
    bool ok = false;
    // On failure: the text after "Error: ".
    zil::String message;
    // Where the failure is a text that does not parse, the parser's line about it, which
    // comes before the message; empty otherwise.
    zil::String parser_line;
    // There too: the text that does not parse and the byte where it stops making sense, for
    // a diagnostic that points at it.
    zil::String parsed_text;
    size_t parse_position = 0;
    zil::String parse_fault; // the parser's own words for it, where it has them
    // A text that had to be constant (the calculator's) uses x.
    bool constant_needed = false;
    // --target: the target, each degree tried and the degree chosen (0 where none reaches the
    // target); present once the search has ended, whether the run then succeeds or not.
    degree_search_text search;
    // The error figures of the function as printed.
    error_figures figures;
    // What the run prints: the function in the target language, or the JSON document.
    std::string code;
    // --plot: the picture of the errors as an SVG document; empty without --plot.
    std::string plot;
    // Where a proof of the printed function shows its error above the stated maximum: the
    // point the solve missed, for another solve that samples it.
    bool missed = false;
    zil::real missed_at;
    // --certificate: the Gappa script of the printed code's evaluation.
    std::string certificate;
    // --certify: the proven figures (present), as the header and the document state them.
    certified_figures certified;
    // What a library caller reads beside the text: the function as printed (its form, with
    // the literals' values), the coefficients of the powers of x as the type holds them, the
    // computed polynomial in x (the rounded one with --rounded), its reference points and
    // the exchange's iterations.
    printed_polynomial printed;
    zil::polynomial<zil::real> coefficients;
    zil::polynomial<zil::real> computed;
    zil::array<zil::real> reference;
    int iterations = 0;
    // A piecewise run: the table as printed, each piece with its figures; no pieces otherwise.
    printed_pieces table;
};

run_result run_passed();
// The message as a format, as printf reads it.
run_result run_failed(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same after a text that does not parse: the parser's line comes first.
run_result run_parse_failed(grammar::parse_result const &parsed, zil::String const &text,
                            const char *format, ...) __attribute__((format(printf, 3, 4)));
