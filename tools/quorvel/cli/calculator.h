// --calc: evaluates one constant expression and prints it with 40 significant digits.
#pragma once

// Returns the exit status 0 after printing; errors end the program through fatal_error.
int run_calculator(const char *text);
