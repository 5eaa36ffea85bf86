// quorvel: minimax polynomial approximations with the Remez exchange algorithm.
#include "command_line.h"
#include "remez_solver.h"
#include "standard_output.h"

int main(int argc, char **argv)
{
    hold_standard_descriptors();
    // The solver comes first: its workers wait idle while the command line is read.
    remez_solver solver;
    return finish_output(run_command_line(solver, argc, argv));
}
