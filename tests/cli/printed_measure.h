// An independent measurement of a printed function with MPFR: the literals of the C output
// read as the compiler reads them (nearest value of the type), measured by the shared oracle
// of printed_error.h. Also the pieces of the report the tests compare with it.
#pragma once

#include "printed_error.h"

#include <string>
#include <vector>

namespace measure {

using mpfr_measure::function;

// The coefficient literals of a Horner function in the order printed (highest power first):
// each step u * x + c adds a power, and a step without "+ c" (a term left out) adds a zero.
std::vector<std::string> horner_literals(std::string const &c_code);

// The number that follows `label` in the text, such as a figure of the report; NaN if none.
double figure_after(std::string const &text, std::string const &label);

// max |p - f| / |g| over [xmin, xmax] for p with the given coefficients, highest power
// first, each read as a value of `precision` bits; g may be empty for absolute error.
double max_weighted_error(std::vector<std::string> const &coefficients, mpfr_prec_t precision,
                          function const &f, function const &g, double xmin, double xmax);

} // namespace measure
