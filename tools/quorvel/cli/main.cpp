// quorvel: minimax polynomial approximations with the Remez exchange algorithm.
#include "command_line.h"
#include "minimax.h"
#include "standard_output.h"

int main(int argc, char **argv)
{
    hold_standard_descriptors();
    minimax_engine engine;
    return finish_output(run_command_line(engine, argc, argv));
}
