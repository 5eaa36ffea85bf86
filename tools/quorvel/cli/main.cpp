// quorvel: minimax polynomial approximations with the Remez exchange algorithm.
#include "command_line.h"
#include "minimax.h"
#include "standard_output.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    hold_standard_descriptors();
    minimax_engine engine;
    // exit rather than return: the engine's workers end with the process instead of being
    // woken, stopped and joined one by one first, which takes longer than ending them all.
    exit(finish_output(run_command_line(engine, argc, argv)));
}
