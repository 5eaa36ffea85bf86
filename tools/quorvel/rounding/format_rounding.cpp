/*
 * Turns a format list into the one machine format and the sets of powers that round_minimax takes,
 * or rounds directly when every coefficient is double-double. Both entry points scan the list the
 * same way. refuse_formats reports a clash, while round_in_formats ignores it, so the refusal must
 * be checked first.
 */
#include "rounding/format_rounding.h"

#include "rounding/rounded_solve.h"

using zil::real;

namespace rounding {

namespace {

// The one machine format of the list besides double-double; false where there are two.
bool searched_format(format_list const &formats, coefficient_format *format)
{
    bool found = false;
    for (coefficient_format f : formats.formats) {
        if (f == coefficient_format::double_double) continue;
        // Compared only once a format is found, since until then *format holds the caller's
        // starting value, not one from the list.
        if (found && f != *format) return false;
        *format = f;
        found = true;
    }
    if (!found) *format = coefficient_format::double_double;
    return true;
}

} // namespace

zil::String refuse_formats(format_list const &formats)
{
    coefficient_format format = coefficient_format::dbl;
    if (searched_format(formats, &format)) return zil::String();
    return zil::String("--rounded chooses the coefficients of one machine format beside dd: the "
                       "list names two");
}

rounded_result round_in_formats(minimax_problem const &problem, minimax_result const &minimax,
                                format_list const &formats)
{
    coefficient_format format = coefficient_format::dbl;
    searched_format(formats, &format);
    rounding_terms terms;
    int const degree = minimax.p.degree();
    for (int k = 0; k <= degree; k++) {
        // A double-double power goes into both sets: with degree 2 and only power 0 double-double,
        // continuous is {0} and free {0, 1, 2}, so the counts differ and the search runs.
        if (formats.of(k) == coefficient_format::double_double) terms.continuous_powers.push(k);
        terms.free_powers.push(k);
    }
    if (terms.continuous_powers.m_count == terms.free_powers.m_count) {
        // Nothing to search: the double-double coefficients as they round, measured as printed.
        rounded_result r;
        r.p.m_coefficients.resize(degree + 1);
        for (int k = 0; k <= degree; k++)
            r.p.m_coefficients[k] =
                round_to_format(minimax.p[k], coefficient_format::double_double);
        r.p.reduce_degree();
        // Measured on the rounded coefficients, so the error includes the cost of rounding.
        error_peak const peak = max_weighted_error(r.p, problem);
        r.ok = peak.ok;
        r.message = peak.message;
        r.error = peak.value;
        return r;
    }
    return round_minimax(problem, minimax, type_of(format), terms);
}

} // namespace rounding
