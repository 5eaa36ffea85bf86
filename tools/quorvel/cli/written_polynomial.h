// A polynomial someone wrote, read for --check: a C function in one of the forms quorvel prints
// (Horner's rule with or without fma, the shifted and the Chebyshev forms, odd or even terms,
// with their factors), or a list of coefficients of the powers of x, one literal per line,
// the constant first. Every literal is read as the type reads it, rounded once to nearest.
#pragma once

#include "formats/output_type.h"
#include "output/printed_forms.h"

#include "zil/base/array.h"
#include "zil/base/string.h"

#include <string>

struct written_polynomial
{
    bool ok = false;
    zil::String message; // why the text cannot be read, after its line where it has one
    printed_polynomial p;
    // Literals that are neither values of the type nor its own text for one (0.10000000000000001
    // in double): each is read as the nearest value, which these lines state.
    zil::array<zil::String> notes;
};

written_polynomial read_written(std::string const &text, output_type const &type);
