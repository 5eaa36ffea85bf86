// --rounded with a format per coefficient: the others, all of one machine format, chosen by the
// lattice search, and the double-double coefficients, whose rounding to nearest costs 2^-106 of
// their size, solved again around them as if continuous and rounded to nearest once chosen.
#pragma once

#include "engine/minimax.h"
#include "formats/coefficient_format.h"
#include "rounding/rounded_coefficients.h"

namespace rounding {

// Whether the formats leave one machine format for the searched coefficients of a polynomial of
// the degree (double-double ones aside); the error text otherwise.
zil::String refuse_formats(format_list const &formats);

rounded_result round_in_formats(minimax_problem const &problem, minimax_result const &minimax,
                                format_list const &formats);

} // namespace rounding
