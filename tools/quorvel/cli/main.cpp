// quorvel: minimax polynomial approximations with the Remez exchange algorithm.
#include "command_line.h"
#include "minimax.h"
#include "standard_output.h"

int main(int argc, char **argv)
{
    hold_standard_descriptors();
    // The engine comes first: its workers wait idle while the command line is read.
    minimax_engine engine;
    return finish_output(run_command_line(engine, argc, argv));
}
