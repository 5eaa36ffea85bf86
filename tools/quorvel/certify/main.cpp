// quorvel-certify: the tool with the proofs of its figures linked (Arb, as shared libraries),
// run by quorvel for --certify and --certificate.
#include "certify/certify_run.h"
#include "cli/command_line.h"
#include "cli/standard_output.h"
#include "engine/minimax.h"

#include <malloc.h>

int main(int argc, char **argv)
{
    // A heap for each of a few threads: the proof's cells, modelled on the workers, allocate
    // at every step of Arb, and one shared heap would leave them waiting on its lock.
    mallopt(M_ARENA_MAX, 8);
    hold_standard_descriptors();
    run_certifier = certify_run;
    minimax_engine engine;
    return finish_output(run_command_line(engine, argc, argv));
}
