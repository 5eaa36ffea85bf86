// quorvel: minimax polynomial approximations with the Remez exchange algorithm.
#include "command_line.h"
#include "remez_solver.h"

int main(int argc, char **argv)
{
    // The solver comes first: its workers wait idle while the command line is read.
    remez_solver solver;
    return run_command_line(solver, argc, argv);
}
