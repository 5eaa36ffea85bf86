// How good a result is, as the lines that follow the header comment: the weighted error of
// the computed polynomial, the error of the function as printed, a warning when evaluating it
// in the type can lose more than that, and how to reproduce it.
#pragma once

#include "output/printed_forms.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/real.h"

enum class error_kind { absolute, weighted, relative };

struct evaluation_bound
{
    print_form form = print_form::horner;
    // The largest running error bound of evaluation in the type, weighted like the error, over
    // the points where it was taken; the marker when a printed coefficient is not finite.
    zil::real value;
};

struct error_figures
{
    error_kind kind = error_kind::absolute;
    zil::real level;    // the levelled error of the last exchange
    zil::real computed; // the maximum weighted error of the computed polynomial
    zil::real printed;  // the same for the function as printed; the marker if not finite
    zil::real printed_at;
    evaluation_bound bound;      // of the form printed
    evaluation_bound best_bound; // the smallest over the three forms
    // Whether the bound exceeds the approximation error of the computed polynomial.
    bool warn() const;
};

// "error", "weighted error" or "relative error".
const char *error_name(error_kind kind);

// The figures in units of the type's epsilon (2^(1 - precision)), as "0.10753 DBL_EPSILON";
// empty where the type has no such constant in C or the error is not relative.
zil::String epsilon_units(zil::real const &e, output_type const &type, error_kind kind);

// A figure with five significant digits, or "not finite".
zil::String figure_text(zil::real const &e);

// The arguments as one shell command line: words that need it in single quotes.
zil::String quoted_command(int argc, char **argv);

// The lines without comment marks; the caller frames them for its language.
zil::array<zil::String> report_lines(error_figures const &figures, output_type const &type,
                                     zil::String const &version, zil::String const &command);
