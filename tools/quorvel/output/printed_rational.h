// A rational result as printed: the numerator and denominator each by Horner's rule in one
// expression (in x * x where the powers of a side are all even, times x where all odd; in
// t = x - m for the shifted form), or each by Estrin's scheme in x as a polynomial prints it
// (the powers x2, x4 ... shared by both sides), then their quotient, through the language
// back ends of printed_language.h.
#pragma once

#include "output/printed_forms.h"
#include "output/printed_function.h"
#include "output/printed_language.h"

#include "zil/math/polynomial.h"

#include <cstdio>
#include <string>

// f's coefficients are the numerator's; `denominator` holds the denominator's, each a value
// of f's type, its constant coefficient exactly 1. `centre`: null for coefficients of powers of
// x, else m, a value of the type, for coefficients of powers of x - m.
void print_rational(FILE *out, printed_function const &f,
                    zil::polynomial<zil::real> const &denominator, target_language const &target,
                    zil::real const *centre = nullptr,
                    print_form form = print_form::horner);

// The same into a string.
std::string rational_code(printed_function const &f, zil::polynomial<zil::real> const &denominator,
                          target_language const &target, zil::real const *centre = nullptr,
                          print_form form = print_form::horner);
