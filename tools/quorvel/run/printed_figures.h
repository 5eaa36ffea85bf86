// What the function as printed achieves: its largest weighted error and where, the bound of
// its evaluation in the type, and the smallest such bound over the forms, measured on the
// engine's workers.
#pragma once

#include "engine/minimax.h"
#include "output/error_report.h"
#include "output/printed_forms.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <cstdint>

// Whether two expression texts are the same but for spaces and tabs: a weight that is f
// itself makes the error relative.
bool same_text(zil::String const &a, zil::String const &b);

// The result in a form, without its literals (make_bounded). Where the weight vanishes at a
// point other than 0 that the type holds exactly and `carry` is set, the polynomial is printed
// as the factors its zeros give times the quotient; `rounded`, when given, holds the literals
// of the powers of x that --rounded chose.
printed_polynomial printed_form(minimax_result const &result, print_form form,
                                output_type const &type, bool carry, minimax_problem const &problem,
                                zil::polynomial<zil::real> const *rounded = nullptr);

// |g(x)|, 1 without a weight; zero where g is not finite, which leaves the point out of the
// weighted figures.
zil::real weight_at(minimax_problem const &problem, zil::real const &x);

// The points where the evaluation bound is taken and the picture samples the error: enough to
// show every oscillation of a degree-n error, and the reference points. They are kept as they
// are made, the grid first, and `order` lists them all in increasing order.
struct sample_set
{
    zil::array<zil::real> x;
    zil::array<zil::real> weight; // |g(x)|, 1 without a weight; zero where g is zero or not finite
    zil::array<int64_t> order;
};

// Slices of the samples for the workers: a few per worker, so that uneven slices even out.
constexpr int sample_slices = 16;

// The figures of `printed`, the function as printed from `result`, whose literals `rounded`
// holds; `unlettered` is the printed function made without its literals, which are written
// here on the workers beside the sampling. `exact_best`: whether the smallest bound of the
// forms must be known (the JSON document states it); the text's warning needs it only where
// another form's bound can be below half the printed one's. *s receives the samples.
error_figures figures_of(minimax_engine &engine, minimax_problem const &problem,
                         minimax_result const &result, printed_polynomial const &printed,
                         zil::polynomial<zil::real> const &rounded, printed_polynomial *unlettered,
                         bool exact_best, sample_set *s);
