// --calc: evaluates one constant expression and prints it with 40 significant digits.
#pragma once

#include "zil/base/string.h"

// Returns the exit status 0 after printing; errors end the program through fatal_error.
// output_path as for -o: empty for standard output.
int run_calculator(const char *text, zil::String const &output_path);
