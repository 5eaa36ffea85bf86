// What a printed result says, before any language is chosen: the header lines, the name, the
// type and the coefficients as the values the printed literals stand for. The language back
// ends (printed_language.h) only give this description a syntax.
#pragma once

#include "formats/coefficient_format.h"
#include "formats/output_type.h"
#include "output/printed_forms.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <functional>

struct printed_function
{
    // The header comment, one entry per line, without any comment markers.
    zil::array<zil::String> header;
    zil::String name = "f";
    output_type type;
    // By increasing power: the value of the type nearest to each computed coefficient, or an
    // exact zero for a coefficient that is not printed. The last one is never zero.
    zil::polynomial<zil::real> coefficients;

    // The report of the result's errors, a second comment after the header; empty for none.
    zil::array<zil::String> report;
    // The form the body evaluates, with its coefficients; with none, Horner's rule over
    // `coefficients`.
    printed_polynomial form;

    int degree() const { return coefficients.degree(); }
};

// The classic header: the function (and weight) as typed, the range texts and the degree.
// weight is null when no weight was given.
zil::array<zil::String> result_header(const char *func, const char *weight, const char *xmin,
                                      const char *xmax, int degree);

// A coefficient the type cannot print as what was computed: beyond its range, or nonzero but
// below its normal range where the term's size makes the lost accuracy visible.
// Runs task(0) ... task(count - 1), on several threads or not, and returns when all have ended.
using parallel_runner = std::function<void(int count, std::function<void(int)> const &task)>;

struct unfit_coefficient
{
    int power = -1; // -1: every coefficient fits
    zil::real value;
    bool too_large = false;
    // max |p| over the range as sampled, which the losses are measured against.
    zil::real largest;
};

// The coefficients of p on [xmin, xmax] as `type` prints them, in *rounded (empty on entry). A
// coefficient whose term stays below the working precision against the polynomial's largest value
// over the range is rounding noise and becomes an exact zero; every other is rounded once to the
// type. The first coefficient that does not fit is returned. `run`, when given, runs the
// sampling of p over the range in slices on several threads. `formats`, when given and not
// empty, rounds each coefficient to its own format instead.
unfit_coefficient nearest_coefficients(zil::polynomial<zil::real> const &p, zil::real const &xmin,
                                       zil::real const &xmax, output_type const &type,
                                       zil::polynomial<zil::real> *rounded,
                                       parallel_runner const *run = nullptr,
                                       format_list const *formats = nullptr);

// Whether p's coefficient of x^k is rounding noise beside `largest` (its term stays below the
// working precision over the range), as nearest_coefficients decides it.
bool is_noise_term(zil::polynomial<zil::real> const &p, int k, zil::real const &xmin,
                   zil::real const &xmax, zil::real const &largest);
// max |p| over the range as nearest_coefficients samples it.
zil::real largest_over_range(zil::polynomial<zil::real> const &p, zil::real const &xmin,
                             zil::real const &xmax);

// The first coefficient of a shifted or Chebyshev form that does not fit its type, by index,
// judged as nearest_coefficients judges the monomial ones: beyond the range, or below the
// normal range where the error of its rounding, carried through its term (|T_k| <= 1 over the
// range, |x - m|^k at most the half width's power), reaches the type's rounding of `largest`.
unfit_coefficient unfit_in_form(printed_polynomial const &form, zil::real const &xmin,
                                zil::real const &xmax, zil::real const &largest);

// Whether c rounds to a finite normal number of the type (or is zero).
bool fits_normally(zil::real const &c, output_type const &type);

// The relative precision the 512-bit solve leaves in the monomial coefficients of a degree-n
// polynomial on [xmin, xmax], after the rounding of its linear systems, the change from the
// Chebyshev basis and the change of variable from [-1, 1] to the range.
zil::real working_precision(int degree, zil::real const &xmin, zil::real const &xmax);
