// The calculator's digits: the 40 nearest to the value of its expression.
#pragma once

#include "expression/expression.h"

// Writes the digits of `value`, the expression's value in real, into out (at least
// digits + 42 characters).
void write_calculator_digits(grammar::expression const &calc, zil::real const &value, char *out,
                             int digits);
