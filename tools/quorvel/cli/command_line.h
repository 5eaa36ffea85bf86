// The option loop: reads the command line in order, acts on each option as it arrives, and
// hands over to the calculator or the approximation run.
#pragma once

class minimax_engine;

// Returns the exit status of a normal end; errors end the program through fatal_error.
int run_command_line(minimax_engine &engine, int argc, char **argv);
