// quorvel: minimax polynomial approximations with the Remez exchange algorithm.
#include "cli/command_line.h"
#include "engine/minimax.h"
#include "cli/standard_output.h"

#include <malloc.h>

int main(int argc, char **argv)
{
    // One heap for every thread: a worker's first allocation would otherwise set up a heap of
    // its own, some tens of microseconds in the middle of a phase that waits for it, and the
    // workers allocate too little to contend for a shared one.
    mallopt(M_ARENA_MAX, 1);
    hold_standard_descriptors();
    minimax_engine engine;
    return finish_output(run_command_line(engine, argc, argv));
}
