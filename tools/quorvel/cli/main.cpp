// quorvel: minimax polynomial approximations with the Remez exchange algorithm.
#include "command_line.h"
#include "minimax.h"

int main(int argc, char **argv)
{
    // The engine comes first: its workers wait idle while the command line is read.
    minimax_engine engine;
    return run_command_line(engine, argc, argv);
}
