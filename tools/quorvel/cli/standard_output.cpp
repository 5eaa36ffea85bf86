#include "cli/standard_output.h"

#include "cli/result_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void hold_standard_descriptors()
{
    // open returns the lowest free descriptor, so filling them in order fills the closed one.
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDONLY) != fd) return;
}

namespace {

// Flushes the stream; false when it or an earlier write to it failed, with the reason.
bool flushed(FILE *stream, int &reason)
{
    errno = 0;
    bool failed = fflush(stream) != 0;
    if (failed) reason = errno;
    return !(ferror(stream) || failed);
}

} // namespace

int finish_output(int status)
{
    // With --format json the result went to the original standard output, kept apart from
    // the stream now named stdout.
    int reason = 0;
    bool ok = flushed(stdout, reason);
    if (result_output() != stdout) ok = flushed(result_output(), reason) && ok;
    if (ok) return status;
    if (reason != 0)
        fprintf(stderr, "Error: cannot write to standard output: %s\n", strerror(reason));
    else
        fprintf(stderr, "Error: cannot write to standard output\n");
    return 1;
}
