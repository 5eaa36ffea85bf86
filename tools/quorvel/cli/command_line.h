// The option loop: reads the command line in order, acts on each option as it arrives, and
// hands over to the calculator or the approximation run.
#pragma once

class minimax_engine;

// Returns the exit status of a normal end; errors end the program through fatal_error.
int run_command_line(minimax_engine &engine, int argc, char **argv);

// atoi's reading of a number (leading blanks, sign, digits, stop at anything else), clamped
// to the range of int instead of overflowing.
int read_int_clamped(const char *text);
